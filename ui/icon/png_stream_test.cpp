// The icon's PNG read back by a decoder of this test's own (a bitwise CRC, a
// plain Adler-32, an inflate of fixed-Huffman and stored blocks, the five row
// filters), so that a fault the writer makes consistently, such as a wrong
// CRC, bit order or length code, shows here as a failure to decode or as a
// wrong pixel, rather than passing a comparison of the writer with itself.
#include <gtest/gtest.h>

#include <bitset>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ui/icon/icon_design.h"
#include "ui/icon/png_stream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Bit-by-bit CRC-32 with the register starting at all ones and inverted at the end. PNG takes it
// over a chunk's type and body but not its length field, so callers start at the type and pass
// length + 4.
std::uint32_t Crc(const std::uint8_t* p, std::size_t n) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

// Taken over the uncompressed bytes. Both sums are reduced at every step, so neither can overflow.
// The single byte 0x90 makes a = 1 + 144 = 145 and b = 145, giving 0x00910091; empty data gives 1.
std::uint32_t Adler(const Bytes& data) {
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

// PNG and zlib store their numbers high byte first. The bytes are widened before the shift, as a
// promoted int holding 0x80 or more would be shifted into its sign bit. The caller makes sure that
// four bytes are there.
std::uint32_t Big32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The length and distance codes an inflate has met.
struct CodesSeen {
    // Indexed by symbol - 257, so bit 0 is symbol 257 and bit 28 is symbol 285.
    std::bitset<29> lengths;
    std::bitset<30> distances;
};

// Keeps one position counted in bits, so byte at_ / 8 and bit at_ % 8 are next. It holds a pointer
// to the data, not a copy, so the data must outlive it. A read that runs out returns false with
// its value half built, and callers give up there.
class BitReader {
public:
    BitReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    // With n = 0 it succeeds and yields 0, which codes without extra bits rely on. From the byte
    // 0x03, Bits(1) gives 1 and then Bits(2) gives 1: a final block with the fixed codes.
    bool Bits(int n, std::uint32_t& value) {  // n bits, the first read the lowest
        value = 0;
        for (int i = 0; i < n; ++i) {
            if (at_ >= size_ * 8) return false;
            value |= std::uint32_t{(data_[at_ / 8] >> (at_ % 8)) & 1u} << i;
            ++at_;
        }
        return true;
    }
    // Appends to code instead of clearing it, so FixedSymbol can lengthen a 7-bit code to 8 and
    // then 9 bits. The caller must set code to 0 before the first call.
    bool Code(int n, std::uint32_t& code) {  // n more bits of a Huffman code, the first read the highest
        for (int i = 0; i < n; ++i) {
            std::uint32_t bit;
            if (!Bits(1, bit)) return false;
            code = code << 1 | bit;
        }
        return true;
    }
    // A stored block's length starts on a byte boundary: position 3 moves to 8, while 8 stays
    // where it is.
    void ToByte() { at_ = (at_ + 7) / 8 * 8; }
    std::size_t BytesUsed() const { return (at_ + 7) / 8; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// A symbol of the fixed literal/length code, by the length of its code:
// 7 bits 0-23 for 256-279, 8 bits 48-191 for 0-143 and 192-199 for 280-287,
// 9 bits 400-511 for 144-255.
bool FixedSymbol(BitReader& bits, unsigned& symbol) {
    // No code is the beginning of a longer one, so testing the short ranges first settles the
    // symbol. The bits 110010000 read as 100, then 200, then 400: too high for the first two
    // steps, and 144 + (400 - 400) gives symbol 144.
    std::uint32_t code = 0;
    if (!bits.Code(7, code)) return false;
    if (code <= 23) return symbol = 256 + code, true;
    if (!bits.Code(1, code)) return false;
    if (code >= 48 && code <= 191) return symbol = code - 48, true;
    if (code >= 192 && code <= 199) return symbol = 280 + (code - 192), true;
    if (!bits.Code(1, code)) return false;
    return symbol = 144 + (code - 400), true;
}

// Raw deflate into out; used is the bytes the stream took, to its final byte.
bool Inflate(const std::uint8_t* data, std::size_t size, Bytes& out, std::size_t& used, std::string& error,
             CodesSeen* seen = nullptr) {
    // A length is its code's base plus the extra bits. Symbol 269 is code 12, with base 19 and 12
    // / 4 - 1 = 2 extra bits, so it covers 19 to 22.
    static const unsigned kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                             31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    // Distance code 10 has base 33 and 10 / 2 - 1 = 4 extra bits, so it covers 33 to 48.
    static const unsigned kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                               33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    // Code 28 stands for 258 alone and has no extra bits, though the formula would give it 6.
    auto length_extra = [](unsigned code) { return code < 8 || code == 28 ? 0 : static_cast<int>(code / 4 - 1); };
    auto distance_extra = [](unsigned code) { return code < 4 ? 0 : static_cast<int>(code / 2 - 1); };
    BitReader bits(data, size);
    out.clear();
    // The final flag is read at a block's start but tested after its end, so the last block is
    // decoded in full.
    for (std::uint32_t final_block = 0; !final_block;) {
        std::uint32_t type;
        if (!bits.Bits(1, final_block) || !bits.Bits(2, type)) return error = "cut short in a block header", false;
        if (type == 0) {
            bits.ToByte();
            std::uint32_t length, inverse, byte;
            if (!bits.Bits(16, length) || !bits.Bits(16, inverse)) return error = "cut short in a stored block", false;
            // A stored length of 5 must be followed by 0xFFFA.
            if ((length ^ 0xFFFF) != inverse) return error = "a stored block's length and its complement differ", false;
            for (std::uint32_t i = 0; i < length; ++i) {
                if (!bits.Bits(8, byte)) return error = "cut short in a stored block", false;
                out.push_back(static_cast<std::uint8_t>(byte));
            }
            continue;
        }
        if (type != 1) return error = "block type " + std::to_string(type) + ", not the fixed codes", false;
        for (;;) {
            unsigned symbol;
            if (!FixedSymbol(bits, symbol)) return error = "cut short in a symbol", false;
            if (symbol < 256) {
                out.push_back(static_cast<std::uint8_t>(symbol));
                continue;
            }
            if (symbol == 256) break;
            const unsigned lcode = symbol - 257;
            // Symbols 286 and 287 have fixed codes but no length, so they pass FixedSymbol and are
            // refused here.
            if (lcode >= 29) return error = "length symbol " + std::to_string(symbol), false;
            std::uint32_t extra, dcode = 0;
            if (!bits.Bits(length_extra(lcode), extra)) return error = "cut short in a length", false;
            const std::size_t length = kLengthBase[lcode] + extra;
            // A fixed distance code is five bits with the highest first, while the extra bits
            // after it come lowest first; hence Code here and Bits below.
            if (!bits.Code(5, dcode)) return error = "cut short in a distance", false;
            if (dcode >= 30) return error = "distance code " + std::to_string(dcode), false;
            if (!bits.Bits(distance_extra(dcode), extra)) return error = "cut short in a distance", false;
            const std::size_t distance = kDistanceBase[dcode] + extra;
            // A match may reach back no further than the output so far, nor past deflate's window
            // of 32768 bytes.
            if (distance > out.size() || distance > 32768)
                return error = "distance " + std::to_string(distance) + " reaches before the start", false;
            if (seen) {
                seen->lengths.set(lcode);
                seen->distances.set(dcode);
            }
            // Copied byte by byte because source and target may overlap: distance 1 with length
            // 258 repeats the last byte 258 times. As out grows, out.size() - distance moves along
            // with it.
            for (std::size_t i = 0; i < length; ++i) out.push_back(out[out.size() - distance]);
        }
    }
    // Set on success alone. A last byte used in part counts as used, so the caller finds the
    // Adler-32 straight after it.
    used = bits.BytesUsed();
    return true;
}

std::uint8_t Paeth(int a, int b, int c) {
    // Picks the neighbour nearest to a + b - c, where ties go to a, then b; another order would
    // decode some rows wrongly. With a = 10, b = 20, c = 15, p is 15 and the distances are 5, 5
    // and 0, so c is taken.
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// An 8-bit RGBA PNG into rgba, top row first; anything else is an error.
bool DecodePng(const Bytes& png, int& width, int& height, Bytes& rgba, std::string& error) {
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png.size() < 8 || !std::equal(kSignature, kSignature + 8, png.begin())) return error = "no signature", false;
    Bytes compressed;
    std::size_t at = 8;
    bool ended = false;
    // Ends at IEND. Without one, the walk reaches the end of the data and fails as a chunk cut
    // short.
    for (int index = 0; !ended; ++index) {
        // 12 bytes are the length, type and CRC around an empty body. at never passes png.size(),
        // so the subtraction cannot wrap.
        if (png.size() - at < 12) return error = "a chunk cut short at byte " + std::to_string(at), false;
        const std::uint32_t length = Big32(&png[at]);
        // Compared with what remains, since adding a huge length to at could overflow.
        if (png.size() - at - 12 < length) return error = "a chunk longer than the file", false;
        const std::string type(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                               png.begin() + static_cast<std::ptrdiff_t>(at + 8));
        const std::uint8_t* body = &png[at + 8];
        // Checked before the body is used, so damage to a header field is reported as a CRC error
        // and not as a bad size.
        if (Crc(&png[at + 4], length + 4) != Big32(body + length)) return error = type + "'s CRC is wrong", false;
        // Works both ways: the first chunk must be IHDR, and a later IHDR is refused too.
        if ((index == 0) != (type == "IHDR")) return error = "IHDR is not the first chunk", false;
        if (type == "IHDR") {
            if (length != 13) return error = "IHDR of " + std::to_string(length) + " bytes", false;
            width = static_cast<int>(Big32(body));
            height = static_cast<int>(Big32(body + 4));
            // A size of 2^31 or more turns negative in the cast and is refused here. The upper
            // bound keeps the row arithmetic below small.
            if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return error = "its size", false;
            const Bytes want = {8, 6, 0, 0, 0};
            if (!std::equal(want.begin(), want.end(), body + 8)) return error = "not 8-bit RGBA, deflate, no interlace", false;
        } else if (type == "IDAT") {
            // Several IDAT chunks make up one zlib stream and may be split anywhere, so they are
            // joined before inflating.
            compressed.insert(compressed.end(), body, body + length);
        } else if (type == "IEND") {
            ended = true;
        } else if (!(type[0] & 0x20)) {
            // Bit 0x20 of the first letter is lower case, which marks a chunk a decoder may skip.
            // An upper-case one, such as PLTE, must be understood, so it is an error.
            return error = "a critical chunk " + type, false;
        }
        at += 12 + length;
    }
    if (at != png.size()) return error = std::to_string(png.size() - at) + " bytes after IEND", false;

    if (compressed.size() < 6) return error = "no zlib stream", false;
    const unsigned cmf = compressed[0], flg = compressed[1];
    // The low four bits name deflate, the high four its window size, and the two bytes together
    // must divide by 31: 0x7801 is 30721 = 31 * 991. Flag 0x20 would announce a preset dictionary,
    // which is not handled.
    if ((cmf & 15) != 8 || (cmf >> 4) > 7 || (cmf * 256 + flg) % 31 != 0 || (flg & 0x20))
        return error = "a zlib header that is not deflate's", false;
    Bytes rows;
    std::size_t used = 0;
    if (!Inflate(compressed.data() + 2, compressed.size() - 2, rows, used, error)) return false;
    if (compressed.size() - 2 - used != 4) return error = "not four bytes of Adler-32 after the stream", false;
    if (Adler(rows) != Big32(&compressed[2 + used])) return error = "the Adler-32 is wrong", false;

    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    // A row is one filter byte and then its pixels: 5 x 3 pixels need 3 * 21 = 63 bytes.
    if (rows.size() != (stride + 1) * static_cast<std::size_t>(height))
        return error = std::to_string(rows.size()) + " bytes of rows", false;
    rgba.assign(stride * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t filter = rows[y * (stride + 1)];
        const std::uint8_t* in = &rows[y * (stride + 1) + 1];
        std::uint8_t* row = &rgba[y * stride];
        const std::uint8_t* above = y > 0 ? row - stride : nullptr;
        for (std::size_t i = 0; i < stride; ++i) {
            // Left, above and upper left come from rgba, already decoded, not from the filtered
            // bytes. Neighbours outside the image count as 0. The step of 4 pairs a sample with
            // the same channel of the pixel to its left.
            const int a = i >= 4 ? row[i - 4] : 0, b = above ? above[i] : 0, c = above && i >= 4 ? above[i - 4] : 0;
            int prior;
            switch (filter) {
                case 0: prior = 0; break;
                case 1: prior = a; break;
                case 2: prior = b; break;
                case 3: prior = (a + b) / 2; break;
                case 4: prior = Paeth(a, b, c); break;
                default: return error = "row " + std::to_string(y) + " has filter " + std::to_string(filter), false;
            }
            // Filters work modulo 256, so the cast is meant to wrap: 200 + 100 becomes 44.
            row[i] = static_cast<std::uint8_t>(in[i] + prior);
        }
    }
    return true;
}

Bytes ToRgba(const Bytes& bgra) {
    Bytes rgba(bgra);
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) std::swap(rgba[i], rgba[i + 2]);
    return rgba;
}

// The first pixel at which two RGBA images differ, as text; empty when none does.
std::string FirstDifference(const Bytes& have, const Bytes& want, int width) {
    // Sizes are compared first, so that the loop can index both images by one counter.
    if (have.size() != want.size()) return std::to_string(have.size()) + " bytes, not " + std::to_string(want.size());
    for (std::size_t i = 0; i < have.size(); ++i)
        if (have[i] != want[i]) {
            // In an image 5 wide, byte 21 is pixel 5, reported as 0,1 channel 1.
            const std::size_t pixel = i / 4;
            return "pixel " + std::to_string(pixel % width) + "," + std::to_string(pixel / width) + " channel " +
                   std::to_string(i % 4) + ": " + std::to_string(have[i]) + ", not " + std::to_string(want[i]);
        }
    return "";
}

// The .ico directory stores its numbers low byte first, unlike the PNG inside it.
std::uint32_t Little32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// The committed .ico's 256 x 256 entry is a PNG that decodes to the drawing
// exactly, and that Windows can take: 32 bits in its entry, nothing after
// its IEND, the chunk whose CRC every PNG shares at its end.
TEST(IconPng, TheLargestImageOfTheIconDecodesToTheDrawing) {
    std::ifstream in(APP_ICON_FILE, std::ios::binary);
    ASSERT_TRUE(in) << APP_ICON_FILE;
    const Bytes ico{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GE(ico.size(), 6u);
    // The count is at bytes 4 and 5 of a 6-byte header, followed by entries of 16 bytes. A width
    // or height byte of 0 means 256, which is what the search below looks for.
    const unsigned count = ico[4] | ico[5] << 8;
    ASSERT_GE(ico.size(), 6u + 16 * count);
    const std::uint8_t* entry = nullptr;
    for (unsigned i = 0; i < count; ++i)
        if (ico[6 + 16 * i] == 0 && ico[7 + 16 * i] == 0) entry = &ico[6 + 16 * i];
    ASSERT_NE(nullptr, entry) << "no 256 x 256 entry";
    EXPECT_EQ(1, entry[4] | entry[5] << 8) << "planes";
    EXPECT_EQ(32, entry[6] | entry[7] << 8) << "bits";
    const std::uint32_t bytes = Little32(entry + 8), offset = Little32(entry + 12);
    ASSERT_LE(offset, ico.size());
    ASSERT_LE(bytes, ico.size() - offset);
    // Cut to exactly the entry's bytes, so that DecodePng notices anything left after IEND.
    const Bytes png(ico.begin() + offset, ico.begin() + offset + bytes);

    ASSERT_GE(png.size(), 12u);
    const Bytes iend = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    EXPECT_TRUE(std::equal(iend.begin(), iend.end(), png.end() - 12));

    int width = 0, height = 0;
    Bytes rgba;
    std::string error;
    ASSERT_TRUE(DecodePng(png, width, height, rgba, error)) << error;
    EXPECT_EQ(256, width);
    EXPECT_EQ(256, height);
    EXPECT_EQ("", FirstDifference(rgba, ToRgba(DrawDesign(256)), width));
}

// Deflate read back over inputs that reach every length and distance code
// between them, the literals of both code lengths, runs past the longest
// match and the window, and nothing to match at all.
TEST(IconPng, DeflateReadsBackWhatItWasGiven) {
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::uint32_t seed = 12345;
    auto random_byte = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so a higher byte is taken.
        return static_cast<std::uint8_t>(seed >> 16);
    };
    Bytes every_byte;
    for (int i = 0; i < 512; ++i) every_byte.push_back(static_cast<std::uint8_t>(i));
    Bytes noise(50000);
    for (auto& b : noise) b = random_byte();
    // Copies of lengths near each length code's bounds from each distance
    // code's bounds, after a start of noise longer than the window.
    Bytes echoes(33000);
    // 33000 is more than the largest distance, 32768, so the first echo already has enough behind
    // it.
    for (auto& b : echoes) b = random_byte();
    static const unsigned kDistances[] = {1,    2,    3,    4,    5,    8,     9,     16,    17,    32,    33,
                                          64,   65,   128,  129,  256,  257,   512,   513,   1024,  1025,
                                          2048, 2049, 4096, 4097, 8192, 8193,  16384, 16385, 24577, 32768};
    static const unsigned kLengths[] = {3,  4,  5,  6,  7,  8,  9,  10,  12,  14,  16,  18,  22,  26,  30,
                                        34, 42, 50, 58, 66, 82, 98, 114, 130, 162, 194, 226, 257, 258};
    for (unsigned length : kLengths)
        for (unsigned distance : kDistances) {
            for (unsigned i = 0; i < length; ++i) echoes.push_back(echoes[echoes.size() - distance]);
            // Two fresh bytes part one echo from the next, so that matches seldom run on into each
            // other.
            echoes.push_back(random_byte());
            echoes.push_back(random_byte());
        }
    const struct {
        const char* name;
        Bytes data;
    } cases[] = {
        {"nothing", {}},
        {"one byte", {0x90}},
        {"every byte value twice", every_byte},
        {"a run of 70000 zeros", Bytes(70000, 0)},
        {"noise", noise},
        {"echoes", echoes},
    };
    // Shared by all cases and checked after the loop, since no single input has to meet every
    // code.
    CodesSeen seen;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // For the empty case the pointer may be null with size 0, and the result must still be a
        // complete stream.
        const Bytes stream = Deflate(c.data.data(), c.data.size());
        Bytes out;
        std::size_t used = 0;
        std::string error;
        ASSERT_TRUE(Inflate(stream.data(), stream.size(), out, used, error, &seen)) << error;
        // Bytes left over after the final block would be an error the decoded data cannot show.
        EXPECT_EQ(stream.size(), used);
        EXPECT_TRUE(out == c.data) << out.size() << " bytes back of " << c.data.size();
    }
    EXPECT_TRUE(seen.lengths.all()) << "length codes met: " << seen.lengths;
    EXPECT_TRUE(seen.distances.all()) << "distance codes met: " << seen.distances;
}

// The decoder above is what catches a writer's wrong checksum: it reads an
// odd little image back, and refuses it once a byte is damaged, by the check
// that covers that byte.
TEST(IconPng, TheDecoderTellsDamageByItsChecksums) {
    // Width and height differ, so swapping them would show.
    const int width = 5, height = 3;
    Bytes bgra;
    for (int i = 0; i < width * height; ++i)
        for (int k = 0; k < 4; ++k) bgra.push_back(static_cast<std::uint8_t>(i * 37 + k * 11 + (i % 3) * 90));
    const Bytes png = EncodePng(bgra.data(), width, height);
    int w = 0, h = 0;
    Bytes rgba;
    std::string error;
    ASSERT_TRUE(DecodePng(png, w, h, rgba, error)) << error;
    ASSERT_EQ(width, w);
    ASSERT_EQ(height, h);
    EXPECT_EQ("", FirstDifference(rgba, ToRgba(bgra), width));

    // The signature is 8 bytes and the IHDR chunk 12 + 13 = 25, so idat is where the next chunk's
    // length field starts. Counted from the end, IEND takes 12 bytes, IDAT's CRC 4 and the
    // Adler-32 4. This relies on a single IDAT directly after IHDR.
    const std::size_t idat = 8 + 25, adler = png.size() - 12 - 4 - 4;
    const struct {
        const char* name;
        std::size_t at;
        bool mend_crc;  // write IDAT's CRC anew, so that only the zlib stream's own check is left
        const char* error;
    } damage[] = {
        {"IHDR's height", 8 + 8 + 7, false, "IHDR's CRC is wrong"},
        {"a compressed byte", idat + 10, false, "IDAT's CRC is wrong"},
        {"the Adler-32", adler, true, "the Adler-32 is wrong"},
    };
    for (const auto& d : damage) {
        SCOPED_TRACE(d.name);
        Bytes bad = png;
        // One flipped bit is enough, as a CRC-32 detects any single-bit change.
        bad[d.at] ^= 0x01;
        if (d.mend_crc) {
            const std::size_t length = Big32(&bad[idat]);
            // Without a matching CRC the chunk check would refuse the file first, and the Adler-32
            // would never be compared.
            const std::uint32_t crc = Crc(&bad[idat + 4], length + 4);
            for (int k = 0; k < 4; ++k) bad[idat + 8 + length + k] = static_cast<std::uint8_t>(crc >> (24 - 8 * k));
        }
        EXPECT_FALSE(DecodePng(bad, w, h, rgba, error));
        // The exact text is compared, so a refusal by some other check does not pass.
        EXPECT_EQ(d.error, error);
    }
}

}  // namespace
