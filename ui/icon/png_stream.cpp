#include "ui/icon/png_stream.h"

#include <cstdlib>

namespace {

constexpr std::size_t kWindow = 32768;  // the farthest a match may reach back
constexpr std::size_t kMinMatch = 3;
constexpr std::size_t kMaxMatch = 258;
constexpr int kHashBits = 15;
// Candidates looked at per position: enough for the icon's flat colours and
// anti-aliased edges, and the search stays quick on any input.
constexpr int kChainLimit = 128;

constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t kDistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                             33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                             1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Deflate packs its fields from the least significant bit of each byte up;
// a Huffman code goes in from its most significant bit, so it is reversed
// before it is put.
class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    void Put(std::uint32_t value, int bits) {
        for (int i = 0; i < bits; ++i) PutBit((value >> i) & 1u);
    }
    void PutCode(std::uint32_t code, int bits) {
        for (int i = bits - 1; i >= 0; --i) PutBit((code >> i) & 1u);
    }
    void Flush() {
        if (count_ > 0) out_.push_back(static_cast<std::uint8_t>(byte_));
        byte_ = 0;
        count_ = 0;
    }

private:
    void PutBit(std::uint32_t bit) {
        byte_ |= bit << count_;
        if (++count_ == 8) Flush();
    }
    std::vector<std::uint8_t>& out_;
    std::uint32_t byte_ = 0;
    int count_ = 0;
};

// The fixed literal/length code: 0-143 in 8 bits from 00110000, 144-255 in 9
// from 110010000, 256-279 in 7 from 0, 280-287 in 8 from 11000000.
void PutSymbol(BitWriter& bits, unsigned symbol) {
    if (symbol < 144)
        bits.PutCode(0x30 + symbol, 8);
    else if (symbol < 256)
        bits.PutCode(0x190 + (symbol - 144), 9);
    else if (symbol < 280)
        bits.PutCode(symbol - 256, 7);
    else
        bits.PutCode(0xC0 + (symbol - 280), 8);
}

void PutMatch(BitWriter& bits, std::size_t length, std::size_t distance) {
    int code = 28;
    while (kLengthBase[code] > length) --code;
    PutSymbol(bits, 257 + static_cast<unsigned>(code));
    bits.Put(static_cast<std::uint32_t>(length - kLengthBase[code]), kLengthExtra[code]);
    code = 29;
    while (kDistanceBase[code] > distance) --code;
    bits.PutCode(static_cast<std::uint32_t>(code), 5);  // the fixed distance code: 5 bits
    bits.Put(static_cast<std::uint32_t>(distance - kDistanceBase[code]), kDistanceExtra[code]);
}

std::uint32_t Hash3(const std::uint8_t* p) {
    return ((static_cast<std::uint32_t>(p[0]) << 10) ^ (static_cast<std::uint32_t>(p[1]) << 5) ^ p[2]) &
           ((1u << kHashBits) - 1);
}

// A chain per hash of the three bytes at each position: head holds the last
// position with that hash, previous the one before each position.
struct MatchFinder {
    MatchFinder(const std::uint8_t* data, std::size_t size)
        : data(data), size(size), head(std::size_t{1} << kHashBits, -1), previous(size, -1) {}

    void Insert(std::size_t at) {
        if (at + kMinMatch > size) return;
        const std::uint32_t h = Hash3(data + at);
        previous[at] = head[h];
        head[h] = static_cast<std::int32_t>(at);
    }

    // The longest match for the bytes at `at` among the chain's first
    // candidates, the nearest one on a tie; 0 when none is kMinMatch long.
    std::size_t Longest(std::size_t at, std::size_t& distance) const {
        if (at + kMinMatch > size) return 0;
        const std::size_t limit = size - at < kMaxMatch ? size - at : kMaxMatch;
        std::size_t best = 0;
        std::int32_t candidate = head[Hash3(data + at)];
        for (int tries = 0; candidate >= 0 && tries < kChainLimit; ++tries) {
            const std::size_t from = static_cast<std::size_t>(candidate);
            if (at - from > kWindow) break;
            std::size_t length = 0;
            while (length < limit && data[from + length] == data[at + length]) ++length;
            if (length > best) {
                best = length;
                distance = at - from;
                if (best == limit) break;
            }
            candidate = previous[from];
        }
        return best >= kMinMatch ? best : 0;
    }

    const std::uint8_t* data;
    std::size_t size;
    std::vector<std::int32_t> head;
    std::vector<std::int32_t> previous;
};

// CRC-32 of the polynomial 0x04C11DB7, taken from the lowest bit (0xEDB88320
// reflected), a byte at a time.
struct CrcTable {
    std::uint32_t entry[256];
    CrcTable() {
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1u ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entry[n] = c;
        }
    }
};

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
    static const CrcTable table;
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) crc = table.entry[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::uint32_t Adler32(const std::vector<std::uint8_t>& data) {
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

void PutBig32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// A chunk: its data's length, its type, the data, and the CRC of type and data.
void PutChunk(std::vector<std::uint8_t>& out, const char type[5], const std::vector<std::uint8_t>& data) {
    PutBig32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typed = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBig32(out, Crc32(out.data() + typed, out.size() - typed));
}

// Each row goes with the filter (none, Sub, Up) whose bytes, taken as signed,
// add up to the least: small differences give long runs of zeros and near
// zeros, which compress best. The first of equal sums is taken.
std::vector<std::uint8_t> FilteredRows(const std::uint8_t* bgra, int width, int height) {
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> out;
    out.reserve((stride + 1) * static_cast<std::size_t>(height));
    std::vector<std::uint8_t> row(stride), above(stride, 0), candidate[3];
    for (auto& c : candidate) c.resize(stride);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* p = bgra + static_cast<std::size_t>(y) * stride;
        for (std::size_t x = 0; x < stride; x += 4) {
            row[x] = p[x + 2];
            row[x + 1] = p[x + 1];
            row[x + 2] = p[x];
            row[x + 3] = p[x + 3];
        }
        int chosen = 0;
        long best = -1;
        for (int filter = 0; filter < 3; ++filter) {
            long sum = 0;
            for (std::size_t i = 0; i < stride; ++i) {
                std::uint8_t prior = 0;
                if (filter == 1 && i >= 4) prior = row[i - 4];
                if (filter == 2) prior = above[i];
                const std::uint8_t value = static_cast<std::uint8_t>(row[i] - prior);
                candidate[filter][i] = value;
                sum += std::abs(static_cast<int>(static_cast<std::int8_t>(value)));
            }
            if (best < 0 || sum < best) {
                best = sum;
                chosen = filter;
            }
        }
        out.push_back(static_cast<std::uint8_t>(chosen));
        out.insert(out.end(), candidate[chosen].begin(), candidate[chosen].end());
        above = row;
    }
    return out;
}

}  // namespace

std::vector<std::uint8_t> Deflate(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> out;
    BitWriter bits(out);
    bits.Put(1, 1);  // BFINAL: the only block
    bits.Put(1, 2);  // BTYPE 01: the fixed Huffman codes
    MatchFinder finder(data, size);
    std::size_t at = 0;
    while (at < size) {
        std::size_t distance = 0;
        std::size_t length = finder.Longest(at, distance);
        finder.Insert(at);
        // One step of lazy matching: a longer match one byte on is worth the
        // literal before it.
        if (length > 0 && length < kMaxMatch) {
            std::size_t next_distance = 0;
            const std::size_t next = finder.Longest(at + 1, next_distance);
            if (next > length) {
                PutSymbol(bits, data[at]);
                ++at;
                finder.Insert(at);
                length = next;
                distance = next_distance;
            }
        }
        if (length == 0) {
            PutSymbol(bits, data[at]);
            ++at;
            continue;
        }
        for (std::size_t i = 1; i < length; ++i) finder.Insert(at + i);
        PutMatch(bits, length, distance);
        at += length;
    }
    PutSymbol(bits, 256);  // end of block
    bits.Flush();
    return out;
}

std::vector<std::uint8_t> EncodePng(const std::uint8_t* bgra, int width, int height) {
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> out(kSignature, kSignature + 8);

    std::vector<std::uint8_t> header;
    PutBig32(header, static_cast<std::uint32_t>(width));
    PutBig32(header, static_cast<std::uint32_t>(height));
    header.push_back(8);  // bits a sample
    header.push_back(6);  // colour type: truecolour with alpha
    header.push_back(0);  // compression: deflate
    header.push_back(0);  // filtering: the five adaptive filters
    header.push_back(0);  // no interlace
    PutChunk(out, "IHDR", header);

    // zlib's wrapper: deflate with a 32 KB window (0x78), no dictionary, the
    // check bits making 0x7801 a multiple of 31; the Adler-32 of the raw
    // data after the stream, most significant byte first.
    const std::vector<std::uint8_t> rows = FilteredRows(bgra, width, height);
    std::vector<std::uint8_t> compressed = {0x78, 0x01};
    const std::vector<std::uint8_t> deflated = Deflate(rows.data(), rows.size());
    compressed.insert(compressed.end(), deflated.begin(), deflated.end());
    PutBig32(compressed, Adler32(rows));
    PutChunk(out, "IDAT", compressed);

    PutChunk(out, "IEND", {});
    return out;
}
