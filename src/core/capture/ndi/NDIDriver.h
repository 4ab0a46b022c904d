#pragma once

// The network-video interface between this program and an NDI driver: a shared library loaded at
// run time that finds sources on the network and receives from them. The driver exports one C
// function, HalvorenNDIDriverGet, returning its table of calls; every record here is plain C so a
// driver may be built apart from this program. Only the calls the captures and the discovery make
// are part of it.
//
// Ownership: source lists belong to the finder and stay valid until its next list call or its end.
// Every frame a capture call fills is lent by the driver and must be given back exactly once with
// the matching free call, from any thread, before its frame synchroniser is destroyed.

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define HALVOREN_NDI_DRIVER_VERSION 1u
#define HALVOREN_NDI_DRIVER_ENTRY "HalvorenNDIDriverGet"

// Four characters as they lie in memory, read as a little-endian 32-bit value.
#define HALVOREN_NDI_FOURCC(a, b, c, d) \
    ((uint32_t)(uint8_t)(a) | (uint32_t)(uint8_t)(b) << 8 | (uint32_t)(uint8_t)(c) << 16 | (uint32_t)(uint8_t)(d) << 24)

typedef struct HalvorenNDISource {
    const char* name; // the name shown to people and looked up
    const char* url;  // the address the driver connects to
} HalvorenNDISource;

// Colour formats a receiver is asked to deliver.
enum HalvorenNDIColorFormat {
    kHalvorenNDIColorRGBXOrRGBA = 2, // 8-bit 4:4:4
    kHalvorenNDIColorUYVYOrRGBA = 3, // 8-bit 4:2:2
    kHalvorenNDIColorFastest = 100,
    kHalvorenNDIColorBest = 101,     // 16-bit 4:2:2 where the source has more than 8 bits
};

enum HalvorenNDIBandwidth {
    kHalvorenNDIBandwidthLowest = 0,
    kHalvorenNDIBandwidthAudioOnly = 10,
    kHalvorenNDIBandwidthHighest = 100,
};

typedef struct HalvorenNDIReceiverSettings {
    HalvorenNDISource source;
    int32_t colorFormat;
    int32_t bandwidth;
    bool allowVideoFields;
    const char* name; // may be null
} HalvorenNDIReceiverSettings;

// One video frame. Layout of data by FourCC, rows of lineStride bytes:
// "UYVY", "BGRA", "BGRX", "RGBA", "RGBX": one packed plane of yres rows;
// "UYVA": the UYVY plane, then an alpha plane of yres rows of xres bytes;
// "I420", "YV12": the luma plane, then two chroma planes of (yres + 1) / 2 rows of lineStride / 2
//   bytes (Cb first for I420, Cr first for YV12);
// "NV12": the luma plane, then (yres + 1) / 2 rows of interleaved Cb, Cr;
// "P216": a plane of 16-bit luma, then yres rows of interleaved 16-bit Cb, Cr;
// "PA16": P216 followed by a plane of 16-bit alpha.
typedef struct HalvorenNDIVideoFrame {
    int32_t xres;
    int32_t yres;
    uint32_t fourCC;
    int32_t frameRateN;
    int32_t frameRateD;
    int64_t timestamp; // µs; the capture stamps its own clock here
    uint8_t* data;     // null while the source has sent no video
    int32_t lineStride;
} HalvorenNDIVideoFrame;

// Planar 32-bit float audio: channel c starts at data + c × channelStride bytes.
typedef struct HalvorenNDIAudioFrame {
    int32_t sampleRate;
    int32_t channels;
    int32_t samples;
    int64_t timestamp;
    float* data;
    int32_t channelStride;
} HalvorenNDIAudioFrame;

// Interleaved signed 16-bit audio; referenceLevel in dB is the level of full scale.
typedef struct HalvorenNDIAudioFrameInterleaved16 {
    int32_t sampleRate;
    int32_t channels;
    int32_t samples;
    int64_t timestamp;
    int32_t referenceLevel;
    int16_t* data; // channels × samples, allocated by the caller
} HalvorenNDIAudioFrameInterleaved16;

typedef struct HalvorenNDIDriverTable {
    uint32_t version;
    bool (*initialize)(void);
    void (*destroy)(void);

    void* (*findCreate)(void);
    // True when the list changed within the wait.
    bool (*findWaitForSources)(void* finder, uint32_t timeoutMs);
    const HalvorenNDISource* (*findGetCurrentSources)(void* finder, uint32_t* count);
    void (*findDestroy)(void* finder);

    void* (*receiverCreate)(const HalvorenNDIReceiverSettings* settings); // null on failure
    void (*receiverConnect)(void* receiver, const HalvorenNDISource* source); // null source: disconnect
    void (*receiverDestroy)(void* receiver);

    void* (*frameSyncCreate)(void* receiver);
    void (*frameSyncDestroy)(void* frameSync);
    // Fills the frame with the newest video (progressive); data stays null while none has come.
    void (*frameSyncCaptureVideo)(void* frameSync, HalvorenNDIVideoFrame* frame);
    void (*frameSyncFreeVideo)(void* frameSync, HalvorenNDIVideoFrame* frame);
    // With rate, channels and samples 0: the source's format without samples; otherwise exactly that many.
    void (*frameSyncCaptureAudio)(void* frameSync, HalvorenNDIAudioFrame* frame, int32_t sampleRate,
                                  int32_t channels, int32_t samples);
    void (*frameSyncFreeAudio)(void* frameSync, HalvorenNDIAudioFrame* frame);

    void (*audioToInterleaved16)(const HalvorenNDIAudioFrame* source, HalvorenNDIAudioFrameInterleaved16* target);
} HalvorenNDIDriverTable;

typedef const HalvorenNDIDriverTable* (*HalvorenNDIDriverEntry)(void);

#ifdef __cplusplus
}
#endif
