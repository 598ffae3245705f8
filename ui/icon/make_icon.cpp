// make_icon: writes the program's icon from its text image, or checks that a
// committed .ico is still exactly that. The .ico holds the 32 x 32 16-colour
// image of the text, then the same design drawn at 16, 20, 24, 40, 48, 64 and
// 256 pixels in 32-bit colour with an alpha channel: the small and large
// icon sizes at 96, 120, 144 and 192 DPI, and Explorer's largest view.
//
//   make_icon IMAGE.txt OUT.ico            writes OUT.ico
//   make_icon --check IMAGE.txt ICON.ico   exit 0 when ICON.ico matches
//
// Exit codes: 0 written or matching; 1 --check found a difference; 2 a bad
// image, bad arguments, or a file that could not be read or written.
//
// The text image is the source we review; the other sizes are drawn from the
// shapes it is made of (DrawDesign), so that none is a blurred enlargement.
// The .ico is what the resource compiler reads. Every field is written byte by byte, little-endian, so the
// output does not depend on the host's struct layout or byte order.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

// A drawn image: header, 32-bit rows, then its mask.
constexpr std::size_t drawn_mask_stride(int size) { return (static_cast<std::size_t>(size) + 31) / 32 * 4; }
constexpr std::size_t drawn_bytes(int size) {
    return kHeaderBytes + static_cast<std::size_t>(size) * size * 4 + drawn_mask_stride(size) * size;
}
constexpr std::size_t drawn_offset(int index) {
    std::size_t offset = kTextImageEnd;
    for (int i = 0; i < index; ++i) offset += drawn_bytes(kDrawnSizes[i]);
    return offset;
}
constexpr std::size_t kFileBytes = drawn_offset(kDrawnCount);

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

// The design the text image is drawn to, in its own 32-pixel units: a clock
// face (a black rim round a white dial, grey marks at 12, 3, 6 and 9, the
// hands at 9 o'clock) and a record dot at the lower right (a black rim round
// red, with a white glint). Later shapes paint over earlier ones; outside
// them all is transparent. Everything is on whole units, so the geometry is
// exact in integers and the drawing the same on every host.
struct Shape {
    bool disc;              // a disc at (x0, y0) with radius r, else the rectangle x0..x1, y0..y1
    int x0, y0, x1, y1, r;
    Rgb colour;
};
constexpr Rgb kBlack = {0x00, 0x00, 0x00}, kWhite = {0xFF, 0xFF, 0xFF}, kGrey = {0x80, 0x80, 0x80},
              kRed = {0xFF, 0x00, 0x00};
constexpr Shape kDesign[] = {
    {true, 15, 15, 0, 0, 15, kBlack},   {true, 15, 15, 0, 0, 12, kWhite},
    {false, 14, 4, 16, 6, 0, kGrey},    {false, 4, 14, 6, 16, 0, kGrey},
    {false, 24, 14, 26, 16, 0, kGrey},  {false, 14, 24, 16, 26, 0, kGrey},
    {false, 14, 7, 16, 16, 0, kBlack},  {false, 8, 14, 16, 16, 0, kBlack},
    {true, 24, 24, 0, 0, 8, kBlack},    {true, 24, 24, 0, 0, 5, kRed},
    {true, 21, 21, 0, 0, 1, kWhite},
};
constexpr int kDesignUnits = 32;
constexpr int kSamples = 8;  // per pixel and axis

// The colour of the last shape under a point, in units scaled by scale (a
// sample's position times scale is its place in design units); null when no
// shape is there.
const Rgb* colour_at(std::int64_t px, std::int64_t py, std::int64_t scale) {
    const Rgb* found = nullptr;
    for (const Shape& s : kDesign) {
        bool inside;
        if (s.disc) {
            std::int64_t dx = px - s.x0 * scale, dy = py - s.y0 * scale, r = s.r * scale;
            inside = dx * dx + dy * dy < r * r;
        } else {
            inside = px > s.x0 * scale && px < s.x1 * scale && py > s.y0 * scale && py < s.y1 * scale;
        }
        if (inside) found = &s.colour;
    }
    return found;
}

// One size of the design: blue, green, red, alpha per pixel, top row first.
// Each pixel is the average of kSamples x kSamples points; its alpha is the
// share of them that a shape covers, its colour their average.
std::vector<std::uint8_t> draw_design(int size) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 4);
    // A sample at (2 * (x * kSamples + i) + 1) / (2 * size * kSamples) of the
    // image's width; in design units scaled by 2 * size * kSamples it lies at
    // that numerator times kDesignUnits.
    const std::int64_t scale = 2 * static_cast<std::int64_t>(size) * kSamples;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            unsigned covered = 0, r = 0, g = 0, b = 0;
            for (int j = 0; j < kSamples; ++j)
                for (int i = 0; i < kSamples; ++i) {
                    std::int64_t px = (2 * (static_cast<std::int64_t>(x) * kSamples + i) + 1) * kDesignUnits;
                    std::int64_t py = (2 * (static_cast<std::int64_t>(y) * kSamples + j) + 1) * kDesignUnits;
                    if (const Rgb* c = colour_at(px, py, scale)) {
                        ++covered;
                        r += c->r;
                        g += c->g;
                        b += c->b;
                    }
                }
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * size + x) * 4];
            if (covered == 0) continue;  // transparent black
            p[0] = static_cast<std::uint8_t>((b + covered / 2) / covered);
            p[1] = static_cast<std::uint8_t>((g + covered / 2) / covered);
            p[2] = static_cast<std::uint8_t>((r + covered / 2) / covered);
            p[3] = static_cast<std::uint8_t>((covered * 255 + kSamples * kSamples / 2) / (kSamples * kSamples));
        }
    return pixels;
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

// A drawn size: 32-bit rows bottom first, then the mask (1 where nothing is
// drawn), for systems that still look at it.
void put_drawn(std::vector<std::uint8_t>& out, int size) {
    const std::vector<std::uint8_t> pixels = draw_design(size);
    const std::size_t stride = drawn_mask_stride(size);
    put_header(out, size, 32, drawn_bytes(size) - kHeaderBytes);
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

std::vector<std::uint8_t> encode(const Image& image) {
    std::vector<std::uint8_t> out;
    out.reserve(kFileBytes);

    // ICONDIR: reserved, type 1 (icon), the number of images.
    put16(out, 0);
    put16(out, 1);
    put16(out, kImageCount);
    // ICONDIRENTRY: the text image first, 16 colours, then the drawn sizes.
    put_entry(out, kSize, 16, 4, kTextImageEnd - kImageOffset, kImageOffset);
    for (int i = 0; i < kDrawnCount; ++i)
        put_entry(out, kDrawnSizes[i], 0, 32, drawn_bytes(kDrawnSizes[i]), drawn_offset(i));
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
    for (int size : kDrawnSizes) put_drawn(out, size);
    return out;
}

// Names the region of the file a byte belongs to, down to the pixels and the
// text line they come from, so that a mismatch can be found in the image.
std::string region_of(std::size_t offset, const Image& image, const std::string& image_name) {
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
    for (int i = 0; i < kDrawnCount; ++i)
        if (offset < drawn_offset(i + 1)) {
            const int size = kDrawnSizes[i];
            const std::size_t at = offset - drawn_offset(i);
            const std::string name = "the drawn " + std::to_string(size) + " x " + std::to_string(size) + " image, ";
            if (at < kHeaderBytes) return name + "bitmap header";
            const std::size_t colour_bytes = static_cast<std::size_t>(size) * size * 4;
            if (at < kHeaderBytes + colour_bytes)
                return name + "colour bitmap row " + std::to_string(size - (at - kHeaderBytes) / (size * 4)) +
                       " from the top";
            return name + "transparency mask";
        }
    return "past the end";
}

int check(const std::string& image_name, const Image& image, const std::vector<std::uint8_t>& want,
          const std::string& icon_name) {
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
                     region_of(first, image, image_name).c_str(), static_cast<std::uint8_t>(have[first]), want[first]);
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
    std::vector<std::uint8_t> bytes = encode(image);
    if (checking) return check(image_name, image, bytes, icon_name);

    std::ofstream out(icon_name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot be written\n", icon_name.c_str());
        return 2;
    }
    return 0;
}
