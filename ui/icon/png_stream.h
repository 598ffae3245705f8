// A PNG writer of our own for the icon's largest image, so that the .ico is
// byte for byte the same wherever it is made: no zlib, no options, one way
// to compress. The stream is a plain RGBA image of 8 bits a sample.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The image as a PNG file: width x height pixels of blue, green, red, alpha
// (the order of a 32-bit bitmap), top row first.
std::vector<std::uint8_t> EncodePng(const std::uint8_t* bgra, int width, int height);

// data as one final deflate block with the fixed Huffman codes, matches found
// by a bounded hash-chain search. The raw stream, without zlib's wrapper.
std::vector<std::uint8_t> Deflate(const std::uint8_t* data, std::size_t size);
