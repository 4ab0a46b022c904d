#pragma once

#include <cstddef>
#include <cstdint>

// The records an editing application's plug-in and this reader exchange through shared memory.
// Byte for byte as both sides lay them out (little-endian, IEEE floats); every field written by the
// other process is outside input and is checked before use (TessalineSyncSharedMemory.h).
namespace TessalineSync {

using PixelFormat = uint32_t;     // four characters as they lie in memory, read little-endian
using AudioSampleFormat = uint8_t; // 1 s16, 2 s32, 3 f32 interleaved; 4, 5, 6 the same planar

constexpr PixelFormat MakePixelFormat(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

constexpr PixelFormat kPixelFormatBGRA = MakePixelFormat('B', 'G', 'R', 'A');
constexpr PixelFormat kPixelFormatUYVY = MakePixelFormat('U', 'Y', 'V', 'Y');
constexpr PixelFormat kPixelFormatV210 = MakePixelFormat('V', '2', '1', '0');
constexpr PixelFormat kPixelFormatP210 = MakePixelFormat('P', '2', '1', '0');
constexpr PixelFormat kPixelFormatRX30 = MakePixelFormat('R', 'X', '3', '0');

// Result codes of the channel layer.
enum Result : int {
    kSuccess = 0,
    kOpenFailed = -121,
    kCreateFailed = -122,
    kBufferMismatch = -123,
    kBeingWritten = -124,
    kTimedOut = -125,
    kNothingNewer = -126,
    kAlreadyOpen = -127,
    kMapFailed = -128,
    // A header whose payload cannot lie in its channel; the record is dropped.
    kBadHeader = -129,
};

// The first 16 bytes of every record.
struct Header {
    uint8_t marker;
    uint8_t writing;
    uint8_t reserved[6];
    int64_t stamp;
};

struct StreamMetadata {
    Header header;
    int32_t contentID;
    uint8_t hasVideo;
    uint8_t reserved0[3];
    int32_t height;
    int32_t width;
    PixelFormat pixelFormat;
    float frameRate;
    uint8_t reserved1[4];
    uint8_t primaries;
    uint8_t transfer;
    uint8_t matrix;
    uint8_t fullRange;
    uint8_t hasAudio;
    uint8_t reserved2[3];
    int32_t sampleRate;
    uint8_t channelCount;
    uint8_t reserved3[79];
};

struct StreamControlParams {
    Header header;
    uint8_t hasVideo;
    uint8_t reserved0[3];
    int32_t height;
    int32_t width;
    PixelFormat pixelFormat;
    float frameRate;
    int32_t reserved1;
    uint8_t primaries;
    uint8_t transfer;
    uint8_t matrix;
    uint8_t fullRange;
    uint8_t hasAudio;
    uint8_t reserved2[3];
    int32_t sampleRate;
    uint8_t channelCount;
    uint8_t reserved3[3];
    uint8_t channelLabels[6];
    uint8_t reserved4[70];
};

struct VideoFrameMetadata {
    Header header;
    float time;
    float startTime;
    int32_t height; // negative: bottom row first
    int32_t width;
    int32_t rowBytes;
    PixelFormat pixelFormat;
    float frameRate;
    uint8_t reserved0[4];
    uint8_t primaries;
    uint8_t transfer;
    uint8_t matrix;
    uint8_t fullRange;
    uint8_t hasHDRMetadata;
    uint8_t reserved1[3];
    float hdrMetadata[12];
    uint8_t playbackMode;
    uint8_t reserved2[155];
};

struct AudioSegmentMetadata {
    Header header;
    float time;
    uint8_t reserved0[4];
    int32_t sampleRate;
    int32_t frameCount;
    uint8_t channelCount;
    AudioSampleFormat sampleFormat;
    uint8_t reserved1[70];
    uint8_t playbackMode; // where the video header has it
    uint8_t reserved2[27];
};

// The reader's copies: a header and the buffer its payload went to (null until set; owned by
// whoever holds the copy).
struct VideoFrame {
    VideoFrameMetadata metadata;
    unsigned char* data;
};

struct AudioSegment {
    AudioSegmentMetadata metadata;
    unsigned char* data;
};

static_assert(sizeof(Header) == 16);
static_assert(offsetof(StreamMetadata, contentID) == 0x10 && offsetof(StreamMetadata, height) == 0x18);
static_assert(offsetof(StreamMetadata, pixelFormat) == 0x20 && offsetof(StreamMetadata, primaries) == 0x2C);
static_assert(offsetof(StreamMetadata, hasAudio) == 0x30 && offsetof(StreamMetadata, sampleRate) == 0x34);
static_assert(offsetof(StreamMetadata, channelCount) == 0x38 && sizeof(StreamMetadata) == 136);
static_assert(offsetof(StreamControlParams, hasVideo) == 0x10 && offsetof(StreamControlParams, height) == 0x14);
static_assert(offsetof(StreamControlParams, frameRate) == 0x20 && offsetof(StreamControlParams, primaries) == 0x28);
static_assert(offsetof(StreamControlParams, hasAudio) == 0x2C && offsetof(StreamControlParams, sampleRate) == 0x30);
static_assert(offsetof(StreamControlParams, channelLabels) == 0x38 && sizeof(StreamControlParams) == 136);
static_assert(offsetof(VideoFrameMetadata, height) == 0x18 && offsetof(VideoFrameMetadata, rowBytes) == 0x20);
static_assert(offsetof(VideoFrameMetadata, frameRate) == 0x28 && offsetof(VideoFrameMetadata, primaries) == 0x30);
static_assert(offsetof(VideoFrameMetadata, hdrMetadata) == 0x38 && offsetof(VideoFrameMetadata, playbackMode) == 0x68);
static_assert(sizeof(VideoFrameMetadata) == 264);
static_assert(offsetof(AudioSegmentMetadata, sampleRate) == 0x18 && offsetof(AudioSegmentMetadata, channelCount) == 0x20);
static_assert(offsetof(AudioSegmentMetadata, sampleFormat) == 0x21 && sizeof(AudioSegmentMetadata) == 136);
static_assert(offsetof(AudioSegmentMetadata, playbackMode) == 0x68);

// The bytes of a header the reader copies (the rest of the padded size is never read).
constexpr size_t kStreamMetadataBytes = 136;
constexpr size_t kControlBytes = 136;
constexpr size_t kVideoHeaderBytes = 260;
constexpr size_t kAudioHeaderBytes = 132;
// Where the payload starts in its channel.
constexpr size_t kVideoPayloadOffset = 264;
constexpr size_t kAudioPayloadOffset = 136;

constexpr size_t kMetadataChannelSize = 1024;
constexpr size_t kControlChannelSize = 1024;
constexpr size_t kVideoChannelSize = 104857600;
constexpr size_t kAudioChannelSize = 10485760;

} // namespace TessalineSync
