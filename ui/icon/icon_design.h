// The icon's design, drawn at any size: a clock face with a red record dot.
// make_icon writes it into the .ico; its tests compare what they decode with it.
#pragma once

#include <cstdint>
#include <vector>

// The design at size x size pixels: blue, green, red, alpha per pixel (not
// premultiplied), top row first. Pixels outside every shape are 0, 0, 0, 0.
std::vector<std::uint8_t> DrawDesign(int size);
