#include "ui/icon/icon_design.h"

#include <cstddef>

namespace {

struct Rgb {
    std::uint8_t r, g, b;
};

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

}  // namespace

// Each pixel is the average of kSamples x kSamples points; its alpha is the
// share of them that a shape covers, its colour their average.
std::vector<std::uint8_t> DrawDesign(int size) {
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
