// make_icon: writes the program's icon from its text image, or checks that a
// committed .ico is still exactly that. The .ico holds the 32 x 32 16-colour
// image of the text, then the same design drawn at 16, 20, 24, 40, 48, 64 and
// 256 pixels in 32-bit colour with an alpha channel: the small and large
// icon sizes at 96, 120, 144 and 192 DPI, and Explorer's largest view. The
// 256 one is a PNG stream, as Windows from Vista on takes it (and as small:
// its bitmap alone would be 270 KB of the exe); the others are bitmaps,
// which every Windows reads.
//
//   make_icon IMAGE.txt OUT.ico            writes OUT.ico
//   make_icon --check IMAGE.txt ICON.ico   exit 0 when ICON.ico matches
//
// Exit codes: 0 written or matching; 1 --check found a difference; 2 a bad
// image, bad arguments, or a file that could not be read or written.
//
// The text image is the source we review; the other sizes are drawn from the
// shapes it is made of (DrawDesign), so that none is a blurred enlargement.
// The .ico is what the resource compiler reads. Every field is written byte by
// byte, little-endian (the PNG's own fields big-endian), so the output does not
// depend on the host's struct layout or byte order, and the PNG's compression
// is our own (png_stream.cpp), so it does not depend on a library's version.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "ui/icon/icon_design.h"
#include "ui/icon/png_stream.h"

namespace {

constexpr int kSize = 32;
constexpr int kTransparent = -1;

struct Rgb {
    std::uint8_t r, g, b;
};

// The 16 standard VGA colours, indexed by the image's characters 0-9, A-F.
constexpr Rgb kPalette[16] = {
    {0x00, 0x00, 0x00}, {0x80, 0x00, 0x00}, {0x00, 0x80, 0x00}, {0x80, 0x80, 0x00},
    {0x00, 0x00, 0x80}, {0x80, 0x00, 0x80}, {0x00, 0x80, 0x80}, {0xC0, 0xC0, 0xC0},
    {0x80, 0x80, 0x80}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0xFF, 0xFF, 0x00},
    {0x00, 0x00, 0xFF}, {0xFF, 0x00, 0xFF}, {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF},
};

// Where everything lies in the file. Bitmap rows are padded to 4 bytes.
constexpr std::size_t kDirBytes = 6;
constexpr std::size_t kEntryBytes = 16;
// The drawn sizes, in the order they follow the 32 x 32 image.
constexpr int kDrawnSizes[] = {16, 20, 24, 40, 48, 64, 256};
constexpr int kDrawnCount = sizeof kDrawnSizes / sizeof kDrawnSizes[0];
// From this size on a drawn image is stored as PNG.
constexpr int kPngFrom = 256;
constexpr std::size_t kImageCount = 1 + kDrawnCount;
constexpr std::size_t kHeaderBytes = 40;
constexpr std::size_t kPaletteBytes = 16 * 4;
constexpr std::size_t kXorStride = (kSize * 4 + 31) / 32 * 4;
constexpr std::size_t kAndStride = (kSize * 1 + 31) / 32 * 4;
constexpr std::size_t kXorBytes = kXorStride * kSize;
constexpr std::size_t kAndBytes = kAndStride * kSize;
constexpr std::size_t kImageOffset = kDirBytes + kEntryBytes * kImageCount;
constexpr std::size_t kPaletteOffset = kImageOffset + kHeaderBytes;
constexpr std::size_t kXorOffset = kPaletteOffset + kPaletteBytes;
constexpr std::size_t kAndOffset = kXorOffset + kXorBytes;
constexpr std::size_t kTextImageEnd = kAndOffset + kAndBytes;

// A drawn bitmap: header, 32-bit rows, then its mask.
constexpr std::size_t drawn_mask_stride(int size) { return (static_cast<std::size_t>(size) + 31) / 32 * 4; }
constexpr std::size_t drawn_bitmap_bytes(int size) {
    return kHeaderBytes + static_cast<std::size_t>(size) * size * 4 + drawn_mask_stride(size) * size;
}
// A PNG's parts before its compressed data: the signature, the IHDR chunk,
// then the IDAT chunk's length and type. Its IEND chunk takes the last 12.
constexpr std::size_t kPngHeadBytes = 8 + 25 + 8;
constexpr std::size_t kPngTailBytes = 4 + 12;  // IDAT's CRC, IEND

// The drawn sizes as they go into the file, each after the one before.
struct Drawn {
    int size;
    bool png;
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
};

struct Image {
    int pixel[kSize][kSize];  // palette index or kTransparent; [row][column], top row first
    int line[kSize];          // the text line each row came from, for messages
};

bool read_file(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Printable as itself, anything else as its byte value: the file may hold
// a tab, a stray carriage return or a UTF-8 sequence.
std::string describe(unsigned char c) {
    if (c >= 0x20 && c < 0x7F) return std::string("character '") + static_cast<char>(c) + "'";
    char buf[16];
    std::snprintf(buf, sizeof buf, "byte 0x%02X", c);
    return buf;
}

int palette_index(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c == '.') return kTransparent;
    return -2;
}

std::string where(const std::string& name, int line, std::size_t column) {
    return name + ":" + std::to_string(line) + ":" + std::to_string(column) + ": ";
}

// Reads the text image; on a fault, sets error to one message naming the
// line and column of the first one.
bool parse(const std::string& name, const std::string& text, Image& image, std::string& error) {
    int rows = 0;
    int line = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string row = text.substr(start, end - start);
        start = end + 1;
        ++line;
        if (!row.empty() && row.back() == '\r') row.pop_back();  // a checkout with CRLF endings
        if (!row.empty() && row[0] == '#') continue;
        if (rows == kSize) {
            error = where(name, line, 1) + "a row of pixels after the 32nd; the image is 32 rows high";
            return false;
        }
        std::size_t width = row.size() < static_cast<std::size_t>(kSize) ? row.size() : kSize;
        for (std::size_t x = 0; x < width; ++x) {
            int index = palette_index(static_cast<unsigned char>(row[x]));
            if (index == -2) {
                error = where(name, line, x + 1) + "unknown " +
                        describe(static_cast<unsigned char>(row[x])) +
                        "; a pixel is 0-9 or A-F for a colour, '.' for transparent";
                return false;
            }
            image.pixel[rows][x] = index;
        }
        if (row.size() < static_cast<std::size_t>(kSize)) {
            error = where(name, line, row.size() + 1) + "the row ends after " + std::to_string(row.size()) +
                    " pixels; rows are 32 pixels wide";
            return false;
        }
        if (row.size() > static_cast<std::size_t>(kSize)) {
            error = where(name, line, kSize + 1) + "the row goes on past 32 pixels";
            return false;
        }
        image.line[rows] = line;
        ++rows;
    }
    if (rows < kSize) {
        error = where(name, line + 1, 1) + "the image ends after " + std::to_string(rows) +
                " rows of pixels; it needs 32";
        return false;
    }
    return true;
}

void put8(std::vector<std::uint8_t>& out, unsigned v) { out.push_back(static_cast<std::uint8_t>(v & 0xFF)); }
void put16(std::vector<std::uint8_t>& out, unsigned v) {
    put8(out, v);
    put8(out, v >> 8);
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

void put_entry(std::vector<std::uint8_t>& out, int size, unsigned colours, unsigned bits, std::size_t bytes,
               std::size_t offset) {
    put8(out, size >= 256 ? 0 : static_cast<unsigned>(size));  // 0 stands for 256
    put8(out, size >= 256 ? 0 : static_cast<unsigned>(size));
    put8(out, colours);
    put8(out, 0);
    put16(out, 1);  // planes
    put16(out, bits);
    put32(out, static_cast<std::uint32_t>(bytes));
    put32(out, static_cast<std::uint32_t>(offset));
}

void put_header(std::vector<std::uint8_t>& out, int size, unsigned bits, std::size_t bitmap_bytes) {
    // BITMAPINFOHEADER: the height counts the colour bitmap and the mask.
    put32(out, kHeaderBytes);
    put32(out, static_cast<std::uint32_t>(size));
    put32(out, static_cast<std::uint32_t>(size) * 2);
    put16(out, 1);
    put16(out, bits);
    put32(out, 0);  // BI_RGB
    put32(out, static_cast<std::uint32_t>(bitmap_bytes));
    for (int i = 0; i < 4; ++i) put32(out, 0);  // resolution, colours used and important
}

// A drawn size as a bitmap: 32-bit rows bottom first, then the mask (1 where
// nothing is drawn), for systems that still look at it.
void put_drawn_bitmap(std::vector<std::uint8_t>& out, int size, const std::vector<std::uint8_t>& pixels) {
    const std::size_t stride = drawn_mask_stride(size);
    put_header(out, size, 32, drawn_bitmap_bytes(size) - kHeaderBytes);
    for (int y = size - 1; y >= 0; --y)
        out.insert(out.end(), pixels.begin() + static_cast<std::ptrdiff_t>(y) * size * 4,
                   pixels.begin() + static_cast<std::ptrdiff_t>(y + 1) * size * 4);
    for (int y = size - 1; y >= 0; --y) {
        std::size_t row_start = out.size();
        for (int x = 0; x < size; x += 8) {
            unsigned bits = 0;
            for (int i = 0; i < 8 && x + i < size; ++i)
                if (pixels[(static_cast<std::size_t>(y) * size + x + i) * 4 + 3] == 0) bits |= 0x80u >> i;
            put8(out, bits);
        }
        while (out.size() - row_start < stride) put8(out, 0);
    }
}

std::vector<Drawn> draw_all() {
    std::vector<Drawn> drawn;
    std::size_t offset = kTextImageEnd;
    for (int size : kDrawnSizes) {
        Drawn d{size, size >= kPngFrom, offset, {}};
        const std::vector<std::uint8_t> pixels = DrawDesign(size);
        if (d.png)
            d.bytes = EncodePng(pixels.data(), size, size);
        else
            put_drawn_bitmap(d.bytes, size, pixels);
        offset += d.bytes.size();
        drawn.push_back(std::move(d));
    }
    return drawn;
}

std::vector<std::uint8_t> encode(const Image& image, const std::vector<Drawn>& drawn) {
    std::vector<std::uint8_t> out;
    out.reserve(drawn.back().offset + drawn.back().bytes.size());

    // ICONDIR: reserved, type 1 (icon), the number of images.
    put16(out, 0);
    put16(out, 1);
    put16(out, kImageCount);
    // ICONDIRENTRY: the text image first, 16 colours, then the drawn sizes.
    put_entry(out, kSize, 16, 4, kTextImageEnd - kImageOffset, kImageOffset);
    // A PNG's entry says 32 bits too: what the image holds once decoded.
    for (const Drawn& d : drawn) put_entry(out, d.size, 0, 32, d.bytes.size(), d.offset);
    put_header(out, kSize, 4, kXorBytes + kAndBytes);
    // RGBQUAD palette
    for (const Rgb& c : kPalette) {
        put8(out, c.b);
        put8(out, c.g);
        put8(out, c.r);
        put8(out, 0);
    }
    // Colour bitmap, bottom row first, two pixels a byte, left pixel in the
    // high nibble. Transparent pixels take colour 0 so the mask alone decides.
    for (int y = kSize - 1; y >= 0; --y) {
        std::size_t row_start = out.size();
        for (int x = 0; x < kSize; x += 2) {
            int hi = image.pixel[y][x] == kTransparent ? 0 : image.pixel[y][x];
            int lo = image.pixel[y][x + 1] == kTransparent ? 0 : image.pixel[y][x + 1];
            put8(out, static_cast<unsigned>(hi << 4 | lo));
        }
        while (out.size() - row_start < kXorStride) put8(out, 0);
    }
    // Mask, bottom row first, leftmost pixel in the high bit; 1 is transparent.
    for (int y = kSize - 1; y >= 0; --y) {
        std::size_t row_start = out.size();
        for (int x = 0; x < kSize; x += 8) {
            unsigned bits = 0;
            for (int i = 0; i < 8; ++i)
                if (image.pixel[y][x + i] == kTransparent) bits |= 0x80u >> i;
            put8(out, bits);
        }
        while (out.size() - row_start < kAndStride) put8(out, 0);
    }
    for (const Drawn& d : drawn) out.insert(out.end(), d.bytes.begin(), d.bytes.end());
    return out;
}

// Names the region of the file a byte belongs to, down to the pixels and the
// text line they come from, so that a mismatch can be found in the image.
std::string region_of(std::size_t offset, const Image& image, const std::string& image_name,
                      const std::vector<Drawn>& drawn) {
    auto pixels = [&](std::size_t stride, std::size_t per_byte, std::size_t base, const char* what) {
        std::size_t stored_row = (offset - base) / stride;
        std::size_t first = (offset - base) % stride * per_byte;
        int row = kSize - 1 - static_cast<int>(stored_row);
        if (first >= static_cast<std::size_t>(kSize)) return std::string(what) + ", row padding";
        return std::string(what) + ", " + image_name + " line " + std::to_string(image.line[row]) + " columns " +
               std::to_string(first + 1) + "-" + std::to_string(first + per_byte);
    };
    if (offset < kDirBytes) return "icon directory";
    if (offset < kImageOffset) return "directory entry " + std::to_string((offset - kDirBytes) / kEntryBytes);
    if (offset < kPaletteOffset) return "bitmap header";
    if (offset < kXorOffset) return "palette entry " + std::to_string((offset - kPaletteOffset) / 4);
    if (offset < kAndOffset) return pixels(kXorStride, 2, kXorOffset, "colour bitmap");
    if (offset < kTextImageEnd) return pixels(kAndStride, 8, kAndOffset, "transparency mask");
    for (const Drawn& d : drawn)
        if (offset < d.offset + d.bytes.size()) {
            const int size = d.size;
            const std::size_t at = offset - d.offset;
            const std::string name = "the drawn " + std::to_string(size) + " x " + std::to_string(size) + " image, ";
            if (d.png) {
                if (at < 8) return name + "PNG signature";
                if (at < 33) return name + "PNG header chunk";
                if (at < kPngHeadBytes) return name + "PNG data chunk's length and type";
                if (at < d.bytes.size() - kPngTailBytes) return name + "compressed pixels";
                if (at < d.bytes.size() - 12) return name + "PNG data chunk's CRC";
                return name + "PNG end chunk";
            }
            if (at < kHeaderBytes) return name + "bitmap header";
            const std::size_t colour_bytes = static_cast<std::size_t>(size) * size * 4;
            if (at < kHeaderBytes + colour_bytes)
                return name + "colour bitmap row " + std::to_string(size - (at - kHeaderBytes) / (size * 4)) +
                       " from the top";
            return name + "transparency mask";
        }
    return "past the end";
}

int check(const std::string& image_name, const Image& image, const std::vector<Drawn>& drawn,
          const std::vector<std::uint8_t>& want, const std::string& icon_name) {
    std::string have;
    if (!read_file(icon_name, have)) {
        std::fprintf(stderr, "%s: cannot be read, so it does not match %s\n", icon_name.c_str(), image_name.c_str());
        return 1;
    }
    bool differs = false;
    if (have.size() != want.size()) {
        std::fprintf(stderr, "%s: %zu bytes, but %s gives %zu\n", icon_name.c_str(), have.size(), image_name.c_str(),
                     want.size());
        differs = true;
    }
    std::size_t common = have.size() < want.size() ? have.size() : want.size();
    std::size_t count = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < common; ++i) {
        if (static_cast<std::uint8_t>(have[i]) != want[i]) {
            if (count == 0) first = i;
            ++count;
        }
    }
    if (count > 0) {
        std::fprintf(stderr, "%s: differs from what %s gives in %zu byte%s; the first is byte %zu (%s): 0x%02X, not 0x%02X\n",
                     icon_name.c_str(), image_name.c_str(), count, count == 1 ? "" : "s", first,
                     region_of(first, image, image_name, drawn).c_str(), static_cast<std::uint8_t>(have[first]), want[first]);
        differs = true;
    }
    if (differs) {
        std::fprintf(stderr, "rebuild it: cmake --build --preset native --target icon\n");
        return 1;
    }
    return 0;
}

int usage() {
    std::fprintf(stderr,
                 "usage: make_icon IMAGE.txt OUT.ico\n"
                 "       make_icon --check IMAGE.txt ICON.ico\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool checking = argc == 4 && std::string(argv[1]) == "--check";
    if (!checking && (argc != 3 || std::string(argv[1]).rfind("--", 0) == 0)) return usage();
    std::string image_name = argv[checking ? 2 : 1];
    std::string icon_name = argv[checking ? 3 : 2];

    std::string text;
    if (!read_file(image_name, text)) {
        std::fprintf(stderr, "%s: cannot be read\n", image_name.c_str());
        return 2;
    }
    Image image{};
    std::string error;
    if (!parse(image_name, text, image, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    const std::vector<Drawn> drawn = draw_all();
    std::vector<std::uint8_t> bytes = encode(image, drawn);
    if (checking) return check(image_name, image, drawn, bytes, icon_name);

    std::ofstream out(icon_name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot be written\n", icon_name.c_str());
        return 2;
    }
    return 0;
}
