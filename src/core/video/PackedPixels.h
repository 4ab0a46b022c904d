#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Halvoren {

class ThreadPool;

// Packed 10- and 12-bit layouts of video I/O cards to and from planes of 16-bit samples (value in
// the low bits), both directions in one place so capture and playout, the CPU converter and the
// editor input agree bit for bit.
//
// Every call honours the packed side's row bytes (rows may carry padding) and touches neither
// packed bytes past a row's last pixel group nor plane samples past the width: a partial last group
// is read through a zero-filled copy and written back only as far as the row reaches. Packing leaves
// a row's padding after its last group untouched. A call returns false, doing nothing, when the
// size is not positive or the row bytes are too few for the width.
//
// Rows are split into bands that run on the pool (the calling thread takes one band and waits for
// the rest); without a pool the calling thread does every row. Bands write disjoint rows.
namespace PackedPixels {

enum class RGB10Layout {
    // 'r210': big-endian word, two top bits empty, red 29-20, green 19-10, blue 9-0.
    kR210,
    // 'R10b': big-endian word, two low bits empty, red 31-22, green 21-12, blue 11-2.
    kR10b,
    // 'R10l': the same fields in a little-endian word.
    kR10l,
};

enum class RGB12Layout {
    // Eight pixels in nine 32-bit words; each three words are one 96-bit number holding eight
    // 12-bit values from the least significant end (R, G, B of pixel 0, then pixel 1, ...).
    kR12B, // words big-endian
    kR12L, // words little-endian
};

// Three planes of 16-bit samples with strides in samples: Y, Cb, Cr for v210 (chroma of half
// width, rounded up), R, G, B for the RGB layouts.
struct Planes16 {
    std::array<uint16_t*, 3> planes{};
    std::array<int, 3> strides{};
};
struct ConstPlanes16 {
    std::array<const uint16_t*, 3> planes{};
    std::array<int, 3> strides{};
};

// Row bytes the cards use for frames of their own making.
size_t V210RowBytes(int width);  // 48-pixel blocks of 128 bytes
size_t RGB10RowBytes(int width); // 64-pixel blocks of 256 bytes
size_t RGB12RowBytes(int width); // whole 8-pixel groups of 36 bytes
// Fewest row bytes that hold a row of the width.
size_t V210MinRowBytes(int width);
size_t RGB10MinRowBytes(int width);
size_t RGB12MinRowBytes(int width);

bool UnpackV210(const uint8_t* source, size_t rowBytes, int width, int height, const Planes16& target,
                ThreadPool* pool);
bool PackV210(const ConstPlanes16& source, uint8_t* target, size_t rowBytes, int width, int height,
              ThreadPool* pool);
bool UnpackRGB10(RGB10Layout layout, const uint8_t* source, size_t rowBytes, int width, int height,
                 const Planes16& target, ThreadPool* pool);
bool PackRGB10(RGB10Layout layout, const ConstPlanes16& source, uint8_t* target, size_t rowBytes, int width,
               int height, ThreadPool* pool);
bool UnpackRGB12(RGB12Layout layout, const uint8_t* source, size_t rowBytes, int width, int height,
                 const Planes16& target, ThreadPool* pool);
bool PackRGB12(RGB12Layout layout, const ConstPlanes16& source, uint8_t* target, size_t rowBytes, int width,
               int height, ThreadPool* pool);

// One word or group, for callers that handle single pixels.
void UnpackRGB10Word(RGB10Layout layout, const uint8_t* bytes, uint16_t& red, uint16_t& green, uint16_t& blue);
void PackRGB10Word(RGB10Layout layout, uint16_t red, uint16_t green, uint16_t blue, uint8_t* bytes);
// Twelve bytes to eight 12-bit values and back.
void UnpackRGB12Words(RGB12Layout layout, const uint8_t* bytes, uint16_t* values);
void PackRGB12Words(RGB12Layout layout, const uint16_t* values, uint8_t* bytes);

} // namespace PackedPixels
} // namespace Halvoren
