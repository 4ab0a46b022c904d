#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Halvoren::Test {

// The bytes the plug-in process writes as a payload, so that the reader's copy can be checked.
inline uint8_t EditorPatternByte(size_t index, int seed)
{
    return uint8_t(index * 31u + size_t(seed) * 7u + (index >> 8));
}

inline void FillEditorPattern(unsigned char* target, size_t bytes, int seed)
{
    // Each 64 KiB block is the first one plus its block offset: filling by blocks keeps 100 MB cheap.
    constexpr size_t kBlock = 65536;
    const size_t first = bytes < kBlock ? bytes : kBlock;
    for (size_t i = 0; i < first; ++i)
        target[i] = EditorPatternByte(i, seed);
    for (size_t done = first; done < bytes; done += kBlock) {
        const size_t count = bytes - done < kBlock ? bytes - done : kBlock;
        for (size_t i = 0; i < count; ++i)
            target[done + i] = uint8_t(target[i] + uint8_t(done >> 8));
    }
}

// Bytes a row of the formats the plug-in writes (V210 padded to 128 bytes); 0 for others.
inline int EditorRowBytes(uint32_t fourcc, int width)
{
    auto is = [fourcc](const char* text) {
        uint32_t code = 0;
        std::memcpy(&code, text, 4);
        return code == fourcc;
    };
    if (is("BGRA") || is("RX30"))
        return width * 4;
    if (is("UYVY"))
        return (width + 1) / 2 * 4;
    if (is("V210"))
        return (width + 47) / 48 * 128;
    // Both planes in one payload: |height| rows of luma, then as many of CbCr, each 2 × width bytes.
    if (is("P210"))
        return width * 4;
    return 0;
}

} // namespace Halvoren::Test
