/*
 * Converts images between packed 10-bit and 12-bit rows (v210, and RGB in several word layouts)
 * and three planes of 16-bit samples. The image functions check their arguments with Valid, then
 * pass a row routine to ForEachRow, which spreads the rows over a ThreadPool when one is given and
 * returns once all are done. Rows do not depend on each other, so the bands need no locking.
 * Samples keep their 10-bit or 12-bit value in the low bits; nothing is scaled. The word functions
 * at the end give the same conversions for a single RGB word or word triple.
 */
#include "video/PackedPixels.h"

#include "threading/ThreadPool.h"

#include <algorithm>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace Halvoren::PackedPixels {

namespace {

// Copied with memcpy because a packed row need not be aligned to four bytes. The word comes out in
// the host's byte order; the decoders swap the big-endian layouts and take the others as they are,
// which relies on a little-endian host.
uint32_t Load32(const uint8_t* bytes)
{
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    return word;
}

void Store32(uint8_t* bytes, uint32_t word)
{
    std::memcpy(bytes, &word, 4);
}

// Rows [0, height) in bands: the pool runs all but the first, the caller runs the first and waits.
void RunRows(int height, ThreadPool* pool, const std::function<void(int, int)>& rows)
{
    // hardware_concurrency may return 0, which the clamp turns into 1, and the upper bound gives
    // every band at least one row. Valid has already ensured that height is at least 1, as clamp
    // needs its limits in order.
    const int bands = pool ? std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, height) : 1;
    if (bands == 1) {
        rows(0, height);
        return;
    }
    const int perBand = height / bands;
    const int extra = height % bands;
    std::vector<std::shared_ptr<ThreadPool::Task>> tasks;
    tasks.reserve(bands - 1);
    // The first `extra` bands take one row more. With 10 rows in 4 bands, perBand is 2 and extra
    // is 2: the caller runs rows 0 to 2, and the pool gets 3 to 5, 6 to 7 and 8 to 9.
    int first = perBand + (extra > 0 ? 1 : 0);
    for (int band = 1; band < bands; ++band) {
        const int end = first + perBand + (band < extra ? 1 : 0);
        tasks.push_back(pool->Enqueue([&rows, first, end] { rows(first, end); }));
        first = end;
    }
    rows(0, perBand + (extra > 0 ? 1 : 0));
    // The tasks refer to `rows` and write to the caller's memory, so none may outlast this call.
    // Wait does not run other queued work, so a call made from inside a task of the same pool
    // needs another worker free to run the bands.
    for (const auto& task : tasks)
        task->Wait();
}

// body(packed row, plane 0 row, plane 1 row, plane 2 row) for every row, in bands on the pool.
template <typename Packed, typename Sample, typename Body>
void ForEachRow(Packed* packed, size_t rowBytes, const std::array<Sample*, 3>& planes, const std::array<int, 3>& strides,
                int height, ThreadPool* pool, const Body& body)
{
    // rowBytes counts bytes while the strides count 16-bit samples. The row number is widened
    // before it is multiplied, so offsets in large images do not overflow an int.
    RunRows(height, pool, [&](int first, int end) {
        for (int row = first; row < end; ++row)
            body(packed + size_t(row) * rowBytes, planes[0] + size_t(row) * strides[0],
                 planes[1] + size_t(row) * strides[1], planes[2] + size_t(row) * strides[2]);
    });
}

// Strides are checked in samples: plane 0 needs the full width, planes 1 and 2 need chromaWidth,
// for which the RGB callers pass the width. Negative strides fail the test, so images stored
// bottom-up are refused. The size of the memory behind the pointers cannot be checked and stays
// the caller's duty.
bool Valid(const void* packed, size_t rowBytes, size_t minRowBytes, int width, int height,
           const std::array<const uint16_t*, 3>& planes, const std::array<int, 3>& strides, int chromaWidth)
{
    if (!packed || width <= 0 || height <= 0 || rowBytes < minRowBytes)
        return false;
    for (int p = 0; p < 3; ++p) {
        if (!planes[p] || strides[p] < (p == 0 ? width : chromaWidth))
            return false;
    }
    return true;
}

// An array of plain pointers does not convert to an array of pointers to const by itself; this
// lets Valid serve both directions.
std::array<const uint16_t*, 3> Const(const std::array<uint16_t*, 3>& planes)
{
    return {planes[0], planes[1], planes[2]};
}

// v210

void DecodeV210Group(const uint8_t* bytes, uint16_t* y, uint16_t* cb, uint16_t* cr)
{
    // Sixteen bytes carry six pixels as twelve 10-bit fields, three to a word from bit 0 up,
    // running Cb Y Cr Y across the words. Bits 30 and 31 are ignored. For example, w0 = 0x20010200
    // gives Cb 0x200, Y 0x040 and Cr 0x200.
    const uint32_t w0 = Load32(bytes), w1 = Load32(bytes + 4), w2 = Load32(bytes + 8), w3 = Load32(bytes + 12);
    cb[0] = w0 & 0x3FF;
    y[0] = (w0 >> 10) & 0x3FF;
    cr[0] = (w0 >> 20) & 0x3FF;
    y[1] = w1 & 0x3FF;
    cb[1] = (w1 >> 10) & 0x3FF;
    y[2] = (w1 >> 20) & 0x3FF;
    cr[1] = w2 & 0x3FF;
    y[3] = (w2 >> 10) & 0x3FF;
    cb[2] = (w2 >> 20) & 0x3FF;
    y[4] = w3 & 0x3FF;
    cr[2] = (w3 >> 10) & 0x3FF;
    y[5] = (w3 >> 20) & 0x3FF;
}

void EncodeV210Group(const uint16_t* y, const uint16_t* cb, const uint16_t* cr, uint8_t* bytes)
{
    // Masking keeps an oversized sample from spilling into its neighbour's field. It wraps rather
    // than clamps: 1024 is written as 0.
    constexpr uint32_t m = 0x3FF;
    Store32(bytes, (cb[0] & m) | (y[0] & m) << 10 | (cr[0] & m) << 20);
    Store32(bytes + 4, (y[1] & m) | (cb[1] & m) << 10 | (y[2] & m) << 20);
    Store32(bytes + 8, (cr[1] & m) | (y[3] & m) << 10 | (cb[2] & m) << 20);
    Store32(bytes + 12, (y[4] & m) | (cr[2] & m) << 10 | (y[5] & m) << 20);
}

// v210 groups with SSSE3: a group's four words give three vectors of fields (bits 0, 10 and 20 of
// each word), and byte shuffles put the fields in plane order. Each group stores eight luma and four
// chroma samples, so these run only while that stays inside the row; the caller finishes the row.
#if defined(__x86_64__) || defined(__i386__)
#define HALVOREN_PACKED_PIXELS_SSSE3 1

__attribute__((target("ssse3"))) int UnpackV210GroupsSSSE3(const uint8_t* bytes, int width, uint16_t* y,
                                                           uint16_t* cb, uint16_t* cr)
{
    const __m128i mask = _mm_set1_epi32(0x3FF);
    // A = fields 0 and 1 of words 0-3, B = field 2 twice; Y = A4 A1 B1 A6 A3 B3, C = A0 A5 B2 | B0 A2 A7.
    const __m128i yFromA = _mm_setr_epi8(8, 9, 2, 3, -1, -1, 12, 13, 6, 7, -1, -1, -1, -1, -1, -1);
    // An index of -1 makes the shuffle write a zero byte, so the two partial results fill each
    // other's gaps when they are ORed.
    const __m128i yFromB = _mm_setr_epi8(-1, -1, -1, -1, 2, 3, -1, -1, -1, -1, 6, 7, -1, -1, -1, -1);
    const __m128i cFromA = _mm_setr_epi8(0, 1, 10, 11, -1, -1, -1, -1, 4, 5, 14, 15, -1, -1, -1, -1);
    const __m128i cFromB = _mm_setr_epi8(-1, -1, -1, -1, 4, 5, 0, 1, -1, -1, -1, -1, -1, -1, -1, -1);
    int group = 0;
    // The two luma samples stored beyond a group's six are overwritten by the next group or by the
    // caller's plain code. At width 1920 the last group taken is 318 (1908 + 8 = 1916), as 319
    // would need 1922; that leaves one of the 320 groups to the caller.
    for (; 6 * group + 8 <= width; ++group) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * group));
        const __m128i f0 = _mm_and_si128(v, mask);
        const __m128i f1 = _mm_and_si128(_mm_srli_epi32(v, 10), mask);
        const __m128i f2 = _mm_and_si128(_mm_srli_epi32(v, 20), mask);
        // The pack saturates to signed 16 bits, which cannot alter fields of at most 1023.
        const __m128i a = _mm_packs_epi32(f0, f1);
        const __m128i b = _mm_packs_epi32(f2, f2);
        const __m128i luma = _mm_or_si128(_mm_shuffle_epi8(a, yFromA), _mm_shuffle_epi8(b, yFromB));
        const __m128i chroma = _mm_or_si128(_mm_shuffle_epi8(a, cFromA), _mm_shuffle_epi8(b, cFromB));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(y + 6 * group), luma);
        // The fourth sample stored here is really Cr0. The loop bound guarantees that the row has
        // a further chroma sample at that place, and whoever handles the next group writes the
        // right value over it.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(cb + 3 * group), chroma);
        // Shifting by 6 bytes drops the three Cb samples and brings Cr0 to Cr2 to the front.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(cr + 3 * group), _mm_srli_si128(chroma, 6));
    }
    return group;
}

__attribute__((target("ssse3"))) int PackV210GroupsSSSE3(const uint16_t* y, const uint16_t* cb, const uint16_t* cr,
                                                         int width, uint8_t* bytes)
{
    // Applied before the samples are placed, so oversized ones wrap exactly as in EncodeV210Group.
    const __m128i mask = _mm_set1_epi16(0x3FF);
    // C = Cb0-3 Cr0-3; fields of words 0-3: f0 = Cb0 Y1 Cr1 Y4, f1 = Y0 Cb1 Y3 Cr2, f2 = Cr0 Y2 Cb2 Y5.
    const __m128i f0FromY = _mm_setr_epi8(-1, -1, -1, -1, 2, 3, -1, -1, -1, -1, -1, -1, 8, 9, -1, -1);
    const __m128i f0FromC = _mm_setr_epi8(0, 1, -1, -1, -1, -1, -1, -1, 10, 11, -1, -1, -1, -1, -1, -1);
    const __m128i f1FromY = _mm_setr_epi8(0, 1, -1, -1, -1, -1, -1, -1, 6, 7, -1, -1, -1, -1, -1, -1);
    const __m128i f1FromC = _mm_setr_epi8(-1, -1, -1, -1, 2, 3, -1, -1, -1, -1, -1, -1, 12, 13, -1, -1);
    const __m128i f2FromY = _mm_setr_epi8(-1, -1, -1, -1, 4, 5, -1, -1, -1, -1, -1, -1, 10, 11, -1, -1);
    const __m128i f2FromC = _mm_setr_epi8(8, 9, -1, -1, -1, -1, -1, -1, 4, 5, -1, -1, -1, -1, -1, -1);
    int group = 0;
    // Here the bound protects the loads: eight luma and four chroma samples are read, though only
    // six and three are used. The store is exactly one 16-byte group.
    for (; 6 * group + 8 <= width; ++group) {
        const __m128i luma = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y + 6 * group)), mask);
        const __m128i chroma = _mm_and_si128(
            _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb + 3 * group)),
                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr + 3 * group))),
            mask);
        const __m128i f0 = _mm_or_si128(_mm_shuffle_epi8(luma, f0FromY), _mm_shuffle_epi8(chroma, f0FromC));
        const __m128i f1 = _mm_or_si128(_mm_shuffle_epi8(luma, f1FromY), _mm_shuffle_epi8(chroma, f1FromC));
        const __m128i f2 = _mm_or_si128(_mm_shuffle_epi8(luma, f2FromY), _mm_shuffle_epi8(chroma, f2FromC));
        // Each field sits alone in the low half of its 32-bit word, so the shifts move it to bits
        // 10 and 20 without meeting another.
        const __m128i words = _mm_or_si128(f0, _mm_or_si128(_mm_slli_epi32(f1, 10), _mm_slli_epi32(f2, 20)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 16 * group), words);
    }
    return group;
}

bool HasSSSE3()
{
    // The processor is asked once; initialisation of a local static is thread-safe, which matters
    // because several bands may arrive here together.
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

// RGB 10-bit

void DecodeRGB10(RGB10Layout layout, uint32_t word, uint16_t& r, uint16_t& g, uint16_t& b)
{
    // kR210 is big-endian with red from bit 20, leaving the top two bits unused. The other two
    // layouts start red at bit 22 and leave the bottom two unused, differing only in byte order.
    // Full red alone is 0x3FF00000 in kR210 and 0xFFC00000 in the others, before any swap.
    switch (layout) {
    case RGB10Layout::kR210:
        word = __builtin_bswap32(word);
        r = (word >> 20) & 0x3FF;
        g = (word >> 10) & 0x3FF;
        b = word & 0x3FF;
        return;
    case RGB10Layout::kR10b:
        word = __builtin_bswap32(word);
        break;
    case RGB10Layout::kR10l:
        break;
    }
    r = (word >> 22) & 0x3FF;
    g = (word >> 12) & 0x3FF;
    b = (word >> 2) & 0x3FF;
}

uint32_t EncodeRGB10(RGB10Layout layout, uint32_t r, uint32_t g, uint32_t b)
{
    // Bits above the tenth are cut off so they cannot reach the next colour; the two unused bits
    // of the word are written as zero.
    r &= 0x3FF;
    g &= 0x3FF;
    b &= 0x3FF;
    switch (layout) {
    case RGB10Layout::kR210:
        return __builtin_bswap32(r << 20 | g << 10 | b);
    case RGB10Layout::kR10b:
        return __builtin_bswap32(r << 22 | g << 12 | b << 2);
    case RGB10Layout::kR10l:
        break;
    }
    return r << 22 | g << 12 | b << 2;
}

// With the layout as a template argument, the switch inside DecodeRGB10 can be resolved at compile
// time instead of for every pixel.
template <RGB10Layout layout>
void UnpackRGB10Row(const uint8_t* row, int width, uint16_t* r, uint16_t* g, uint16_t* b)
{
    for (int x = 0; x < width; ++x)
        DecodeRGB10(layout, Load32(row + 4 * x), r[x], g[x], b[x]);
}

template <RGB10Layout layout>
void PackRGB10Row(const uint16_t* r, const uint16_t* g, const uint16_t* b, int width, uint8_t* row)
{
    for (int x = 0; x < width; ++x)
        Store32(row + 4 * x, EncodeRGB10(layout, r[x], g[x], b[x]));
}

// RGB 12-bit: three words are one 96-bit number of eight values.

using U128 = unsigned __int128;

// Only the byte order differs between the two 12-bit layouts, so after this swap both share the
// same arithmetic.
uint32_t LoadWord(RGB12Layout layout, const uint8_t* bytes)
{
    const uint32_t word = Load32(bytes);
    return layout == RGB12Layout::kR12B ? __builtin_bswap32(word) : word;
}

void StoreWord(RGB12Layout layout, uint8_t* bytes, uint32_t word)
{
    Store32(bytes, layout == RGB12Layout::kR12B ? __builtin_bswap32(word) : word);
}

// Value k lies in bits 12k to 12k + 11 of the 96-bit number, with the first word lowest. Value 2
// takes bits 24 to 35, so its low 8 bits end word 0 and its high 4 bits begin word 1. Joining the
// words first means such values need no special case.
template <RGB12Layout layout>
void DecodeTriple(const uint8_t* bytes, uint16_t* values)
{
    const U128 n = U128(LoadWord(layout, bytes)) | U128(LoadWord(layout, bytes + 4)) << 32 |
                   U128(LoadWord(layout, bytes + 8)) << 64;
    for (int k = 0; k < 8; ++k)
        values[k] = static_cast<uint16_t>(n >> (12 * k)) & 0xFFF;
}

template <RGB12Layout layout>
void EncodeTriple(const uint16_t* values, uint8_t* bytes)
{
    U128 n = 0;
    // The mask must come before the shift, or bits above the twelfth would be ORed into value k +
    // 1.
    for (int k = 0; k < 8; ++k)
        n |= U128(values[k] & 0xFFF) << (12 * k);
    StoreWord(layout, bytes, static_cast<uint32_t>(n));
    StoreWord(layout, bytes + 4, static_cast<uint32_t>(n >> 32));
    StoreWord(layout, bytes + 8, static_cast<uint32_t>(n >> 64));
}

// Eight pixels of three 12-bit values make 288 bits, which is 36 bytes or three triples. Pixels do
// not line up with triples: pixel 2 has red and green in the first and blue in the second. So all
// 24 values are decoded before they are dealt out to the planes.
template <RGB12Layout layout>
void UnpackRGB12Row(const uint8_t* row, size_t rowBytes, int width, uint16_t* r, uint16_t* g, uint16_t* b)
{
    uint16_t values[24];
    const int full = width / 8;
    for (int group = 0; group < full; ++group) {
        const uint8_t* bytes = row + 36 * group;
        for (int t = 0; t < 3; ++t)
            DecodeTriple<layout>(bytes + 12 * t, values + 8 * t);
        for (int p = 0; p < 8; ++p) {
            r[8 * group + p] = values[3 * p];
            g[8 * group + p] = values[3 * p + 1];
            b[8 * group + p] = values[3 * p + 2];
        }
    }
    const int rest = width - 8 * full;
    if (rest == 0)
        return;
    uint8_t bytes[36] = {};
    // The row may end before the group's 36 bytes do, so only what it holds is copied and the rest
    // stays zero. At width 10 with the smallest row of 48 bytes, 12 bytes are copied, enough for
    // the six values needed. Valid has ensured that the subtraction does not wrap.
    std::memcpy(bytes, row + 36 * full, std::min<size_t>(36, rowBytes - 36 * size_t(full)));
    for (int t = 0; t < 3; ++t)
        DecodeTriple<layout>(bytes + 12 * t, values + 8 * t);
    for (int p = 0; p < rest; ++p) {
        r[8 * full + p] = values[3 * p];
        g[8 * full + p] = values[3 * p + 1];
        b[8 * full + p] = values[3 * p + 2];
    }
}

template <RGB12Layout layout>
void PackRGB12Row(const uint16_t* r, const uint16_t* g, const uint16_t* b, int width, uint8_t* row)
{
    uint16_t values[24];
    const int full = width / 8;
    for (int group = 0; group < full; ++group) {
        for (int p = 0; p < 8; ++p) {
            values[3 * p] = r[8 * group + p];
            values[3 * p + 1] = g[8 * group + p];
            values[3 * p + 2] = b[8 * group + p];
        }
        for (int t = 0; t < 3; ++t)
            EncodeTriple<layout>(values + 8 * t, row + 36 * group + 12 * t);
    }
    const int rest = width - 8 * full;
    if (rest == 0)
        return;
    // Clears what the last full group left behind, so the unused values of a triple are written as
    // zeros.
    std::fill(std::begin(values), std::end(values), uint16_t(0));
    for (int p = 0; p < rest; ++p) {
        values[3 * p] = r[8 * full + p];
        values[3 * p + 1] = g[8 * full + p];
        values[3 * p + 2] = b[8 * full + p];
    }
    // Only the word triples that hold the group's values; the rest of the row is padding.
    const int triples = (3 * rest + 7) / 8;
    // Three leftover pixels are 9 values, so (9 + 7) / 8 = 2 triples, or 24 bytes.
    // RGB12MinRowBytes uses the same rounding, which keeps these writes inside the shortest row
    // that Valid accepts.
    for (int t = 0; t < triples; ++t)
        EncodeTriple<layout>(values + 8 * t, row + 36 * full + 12 * t);
}

} // namespace

// Rows are rounded up to blocks of 48 pixels in 128 bytes. Width 1280 needs 27 blocks, 3456 bytes,
// while V210MinRowBytes asks for only 3424.
size_t V210RowBytes(int width)
{
    return width > 0 ? (size_t(width) + 47) / 48 * 128 : 0;
}

// Rounds up to blocks of 64 pixels in 256 bytes: width 1000 gives 16 blocks, 4096 bytes, against
// 4000 bytes of actual pixels.
size_t RGB10RowBytes(int width)
{
    return width > 0 ? (size_t(width) + 63) / 64 * 256 : 0;
}

size_t RGB12RowBytes(int width)
{
    return width > 0 ? (size_t(width) + 7) / 8 * 36 : 0;
}

// The least a row must hold, counted in whole 16-byte groups, because a partial group is still
// read and written in full.
size_t V210MinRowBytes(int width)
{
    return width > 0 ? (size_t(width) + 5) / 6 * 16 : 0;
}

size_t RGB10MinRowBytes(int width)
{
    return width > 0 ? size_t(width) * 4 : 0;
}

size_t RGB12MinRowBytes(int width)
{
    if (width <= 0)
        return 0;
    // A partial group needs the 12-byte word triples that hold its values.
    const size_t rest = size_t(width) % 8;
    // Width 10 gives 36 bytes for the full group and one triple for the other two pixels, 48 in
    // all; RGB12RowBytes rounds to whole groups and gives 72.
    return size_t(width) / 8 * 36 + (rest * 3 + 7) / 8 * 12;
}

bool UnpackV210(const uint8_t* source, size_t rowBytes, int width, int height, const Planes16& target,
                ThreadPool* pool)
{
    // Rounded up, as the last pixel of an odd width still has its own chroma pair.
    const int chromaWidth = (width + 1) / 2;
    if (!Valid(source, rowBytes, V210MinRowBytes(width), width, height, Const(target.planes), target.strides,
               chromaWidth))
        return false;
    const int full = width / 6;
    ForEachRow(source, rowBytes, target.planes, target.strides, height, pool,
               [&](const uint8_t* bytes, uint16_t* y, uint16_t* cb, uint16_t* cr) {
                   int group = 0;
#ifdef HALVOREN_PACKED_PIXELS_SSSE3
                   if (HasSSSE3())
                       group = UnpackV210GroupsSSSE3(bytes, width, y, cb, cr);
#endif
                   // Carries on from the group where the vector code stopped, or does all full
                   // groups when that code did not run.
                   for (; group < full; ++group)
                       DecodeV210Group(bytes + 16 * group, y + 6 * group, cb + 3 * group, cr + 3 * group);
                   const int rest = width - 6 * full;
                   if (rest == 0)
                       return;
                   uint16_t ly[6], lcb[3], lcr[3];
                   // Decoded into locals because the planes may have no room for six samples. With
                   // a width of 8, two luma samples and one of each chroma are copied; with five
                   // pixels left over, three of each chroma are.
                   DecodeV210Group(bytes + 16 * full, ly, lcb, lcr);
                   std::copy_n(ly, rest, y + 6 * full);
                   std::copy_n(lcb, (rest + 1) / 2, cb + 3 * full);
                   std::copy_n(lcr, (rest + 1) / 2, cr + 3 * full);
               });
    return true;
}

bool PackV210(const ConstPlanes16& source, uint8_t* target, size_t rowBytes, int width, int height,
              ThreadPool* pool)
{
    const int chromaWidth = (width + 1) / 2;
    if (!Valid(target, rowBytes, V210MinRowBytes(width), width, height, source.planes, source.strides,
               chromaWidth))
        return false;
    // Each row is written up to the end of its last group only; bytes between there and rowBytes
    // keep what they held.
    const int full = width / 6;
    ForEachRow(target, rowBytes, source.planes, source.strides, height, pool,
               [&](uint8_t* bytes, const uint16_t* y, const uint16_t* cb, const uint16_t* cr) {
                   int group = 0;
#ifdef HALVOREN_PACKED_PIXELS_SSSE3
                   if (HasSSSE3())
                       group = PackV210GroupsSSSE3(y, cb, cr, width, bytes);
#endif
                   for (; group < full; ++group)
                       EncodeV210Group(y + 6 * group, cb + 3 * group, cr + 3 * group, bytes + 16 * group);
                   const int rest = width - 6 * full;
                   if (rest == 0)
                       return;
                   // The missing samples of a partial group are written as zeros.
                   uint16_t ly[6] = {}, lcb[3] = {}, lcr[3] = {};
                   std::copy_n(y + 6 * full, rest, ly);
                   std::copy_n(cb + 3 * full, (rest + 1) / 2, lcb);
                   std::copy_n(cr + 3 * full, (rest + 1) / 2, lcr);
                   EncodeV210Group(ly, lcb, lcr, bytes + 16 * full);
               });
    return true;
}

bool UnpackRGB10(RGB10Layout layout, const uint8_t* source, size_t rowBytes, int width, int height,
                 const Planes16& target, ThreadPool* pool)
{
    if (!Valid(source, rowBytes, RGB10MinRowBytes(width), width, height, Const(target.planes), target.strides,
               width))
        return false;
    ForEachRow(source, rowBytes, target.planes, target.strides, height, pool,
               [&](const uint8_t* bytes, uint16_t* r, uint16_t* g, uint16_t* b) {
                   // The layout is chosen once per row, outside the pixel loop. RGB has no reduced
                   // planes, so all three are filled to the full width.
                   switch (layout) {
                   case RGB10Layout::kR210:
                       UnpackRGB10Row<RGB10Layout::kR210>(bytes, width, r, g, b);
                       break;
                   case RGB10Layout::kR10b:
                       UnpackRGB10Row<RGB10Layout::kR10b>(bytes, width, r, g, b);
                       break;
                   case RGB10Layout::kR10l:
                       UnpackRGB10Row<RGB10Layout::kR10l>(bytes, width, r, g, b);
                       break;
                   }
               });
    return true;
}

bool PackRGB10(RGB10Layout layout, const ConstPlanes16& source, uint8_t* target, size_t rowBytes, int width,
               int height, ThreadPool* pool)
{
    if (!Valid(target, rowBytes, RGB10MinRowBytes(width), width, height, source.planes, source.strides, width))
        return false;
    ForEachRow(target, rowBytes, source.planes, source.strides, height, pool,
               [&](uint8_t* bytes, const uint16_t* r, const uint16_t* g, const uint16_t* b) {
                   switch (layout) {
                   case RGB10Layout::kR210:
                       PackRGB10Row<RGB10Layout::kR210>(r, g, b, width, bytes);
                       break;
                   case RGB10Layout::kR10b:
                       PackRGB10Row<RGB10Layout::kR10b>(r, g, b, width, bytes);
                       break;
                   case RGB10Layout::kR10l:
                       PackRGB10Row<RGB10Layout::kR10l>(r, g, b, width, bytes);
                       break;
                   }
               });
    return true;
}

bool UnpackRGB12(RGB12Layout layout, const uint8_t* source, size_t rowBytes, int width, int height,
                 const Planes16& target, ThreadPool* pool)
{
    if (!Valid(source, rowBytes, RGB12MinRowBytes(width), width, height, Const(target.planes), target.strides,
               width))
        return false;
    ForEachRow(source, rowBytes, target.planes, target.strides, height, pool,
               [&](const uint8_t* bytes, uint16_t* r, uint16_t* g, uint16_t* b) {
                   // Unpacking needs rowBytes to know how much of a partial last group may be
                   // read; PackRGB12 works out its last triples from the width alone.
                   if (layout == RGB12Layout::kR12B)
                       UnpackRGB12Row<RGB12Layout::kR12B>(bytes, rowBytes, width, r, g, b);
                   else
                       UnpackRGB12Row<RGB12Layout::kR12L>(bytes, rowBytes, width, r, g, b);
               });
    return true;
}

bool PackRGB12(RGB12Layout layout, const ConstPlanes16& source, uint8_t* target, size_t rowBytes, int width,
               int height, ThreadPool* pool)
{
    if (!Valid(target, rowBytes, RGB12MinRowBytes(width), width, height, source.planes, source.strides, width))
        return false;
    ForEachRow(target, rowBytes, source.planes, source.strides, height, pool,
               [&](uint8_t* bytes, const uint16_t* r, const uint16_t* g, const uint16_t* b) {
                   if (layout == RGB12Layout::kR12B)
                       PackRGB12Row<RGB12Layout::kR12B>(r, g, b, width, bytes);
                   else
                       PackRGB12Row<RGB12Layout::kR12L>(r, g, b, width, bytes);
               });
    return true;
}

// One pixel from four readable bytes, with the same result as UnpackRGB10 gives for it. Nothing is
// checked here.
void UnpackRGB10Word(RGB10Layout layout, const uint8_t* bytes, uint16_t& red, uint16_t& green, uint16_t& blue)
{
    DecodeRGB10(layout, Load32(bytes), red, green, blue);
}

void PackRGB10Word(RGB10Layout layout, uint16_t red, uint16_t green, uint16_t blue, uint8_t* bytes)
{
    Store32(bytes, EncodeRGB10(layout, red, green, blue));
}

// Reads 12 bytes and writes eight values in stored order, not sorted by colour. As eight values
// are two pixels and two thirds of a third, a whole group of eight pixels takes three calls, 12
// bytes and 8 values apart.
void UnpackRGB12Words(RGB12Layout layout, const uint8_t* bytes, uint16_t* values)
{
    if (layout == RGB12Layout::kR12B)
        DecodeTriple<RGB12Layout::kR12B>(bytes, values);
    else
        DecodeTriple<RGB12Layout::kR12L>(bytes, values);
}

// Reads all eight values and writes all 12 bytes, so a caller with fewer values must fill up the
// array first.
void PackRGB12Words(RGB12Layout layout, const uint16_t* values, uint8_t* bytes)
{
    if (layout == RGB12Layout::kR12B)
        EncodeTriple<RGB12Layout::kR12B>(values, bytes);
    else
        EncodeTriple<RGB12Layout::kR12L>(values, bytes);
}

} // namespace Halvoren::PackedPixels
