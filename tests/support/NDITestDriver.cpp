// A network-video driver for tests, loaded by path as a vendor's runtime would be (never linked
// in). Its sources are whatever the test announces through the HalvorenNDITest* functions; each
// sends flat frames of the FourCC, size, line stride and rate set for it, and a 1 kHz tone in planar
// float. It lends every frame from its own allocation and counts what comes back, so a test can see
// that each lent frame is returned exactly once.
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "capture/ndi/NDIDriver.h"

namespace {

// A source with no entry in videoSettings sends these defaults, so announcing a name is enough to
// get 64x36 UYVY at 30/1 with a 128-byte stride.
struct VideoSetting {
    uint32_t fourCC = HALVOREN_NDI_FOURCC('U', 'Y', 'V', 'Y');
    int xres = 64;
    int yres = 36;
    int lineStride = 0; // 0: the FourCC's own
    int rateN = 30;
    int rateD = 1;
    bool sending = true;
};

// Nothing converts between the two halves: the Y'CbCr formats take the first and the RGB ones the
// second, so whoever sets a colour must keep them in agreement.
struct Colour {
    uint8_t y = 81, cb = 90, cr = 240;   // 8-bit limited Y'CbCr
    uint8_t r = 255, g = 0, b = 0;       // the same colour in RGB
};

// The generation this finder last read. It starts one behind the global count, so the first
// FindWait returns at once even when no source is announced.
struct Finder {
    uint64_t seen = 0;
};

// Holds just the name, which each video capture looks up again, so a reconnect or a new setting
// shows in the next frame.
struct Receiver {
    std::string source;
};

// Borrows the receiver, which must live as long as captures go on. The position counts samples per
// channel and carries the tone's phase from one request to the next.
struct FrameSync {
    Receiver* receiver;
    int64_t audioPosition = 0;
};

// Guards the variables below, and also the finder's, receiver's and frame sync's fields while the
// calls use them. It is not recursive, so MakeFrame, Lend and Return rely on their caller holding
// it.
std::mutex mutex;
std::condition_variable changed;
uint64_t generation = 1;
std::vector<std::pair<std::string, std::string>> sources;
// Its pointers lead into the strings of sources, so a list handed out holds only until the next
// FindSources, by any finder, or the next HalvorenNDITestSetSources.
std::vector<HalvorenNDISource> published;
std::map<std::string, VideoSetting> videoSettings;
Colour colour;
bool failReceivers = false;
int audioChannels = 2;
int audioRate = 48000;
int64_t initializeCount = 0;
int64_t lastAudioSamples = 0;
int64_t lentVideo = 0, returnedVideo = 0, lentAudio = 0, returnedAudio = 0, badReturns = 0;
// Addresses lent and not yet returned; membership is what tells a first return from a repeated or
// foreign one.
std::set<const void*> outstanding;
std::vector<std::string> receiverColourFormats;

// Bytes per line of the first plane. An odd width is rounded up to a whole chroma pair: 5 pixels
// give half = 3, so 12 bytes in UYVY or P216 and 6 in I420, while BGRA needs 20.
int DefaultStride(uint32_t fourCC, int xres)
{
    const int half = (xres + 1) / 2;
    switch (fourCC) {
    case HALVOREN_NDI_FOURCC('U', 'Y', 'V', 'Y'):
    case HALVOREN_NDI_FOURCC('U', 'Y', 'V', 'A'):
    case HALVOREN_NDI_FOURCC('P', '2', '1', '6'):
    case HALVOREN_NDI_FOURCC('P', 'A', '1', '6'):
        return half * 4;
    case HALVOREN_NDI_FOURCC('I', '4', '2', '0'):
    case HALVOREN_NDI_FOURCC('Y', 'V', '1', '2'):
    case HALVOREN_NDI_FOURCC('N', 'V', '1', '2'):
        return half * 2;
    default:
        return xres * 4;
    }
}

// Bytes of a frame and its contents, by the layouts of NDIDriver.h.
uint8_t* MakeFrame(uint32_t fourCC, int xres, int yres, int stride)
{
    const int half = (xres + 1) / 2;
    const int halfRows = (yres + 1) / 2;
    // This is the first plane alone; the cases add the rest. At 64x36, I420 with stride 64 takes
    // 2304 + 32 * 18 * 2 = 3456 bytes, and P216 with stride 128 takes 4608 * 2 = 9216.
    size_t bytes = size_t(stride) * yres;
    switch (fourCC) {
    case HALVOREN_NDI_FOURCC('U', 'Y', 'V', 'A'):
        bytes += size_t(xres) * yres;
        break;
    case HALVOREN_NDI_FOURCC('I', '4', '2', '0'):
    case HALVOREN_NDI_FOURCC('Y', 'V', '1', '2'):
        bytes += size_t(stride / 2) * halfRows * 2;
        break;
    case HALVOREN_NDI_FOURCC('N', 'V', '1', '2'):
        bytes += size_t(stride) * halfRows;
        break;
    case HALVOREN_NDI_FOURCC('P', '2', '1', '6'):
        bytes *= 2;
        break;
    case HALVOREN_NDI_FOURCC('P', 'A', '1', '6'):
        bytes *= 3;
        break;
    default:
        break;
    }
    auto* data = static_cast<uint8_t*>(std::malloc(bytes));
    std::memset(data, 0xA5, bytes); // padding that must never be read as picture
    const Colour c = colour;
    auto put16 = [](uint8_t* at, uint16_t value) { std::memcpy(at, &value, 2); };
    for (int y = 0; y < yres; ++y) {
        uint8_t* row = data + size_t(stride) * y;
        switch (fourCC) {
        case HALVOREN_NDI_FOURCC('U', 'Y', 'V', 'Y'):
        case HALVOREN_NDI_FOURCC('U', 'Y', 'V', 'A'):
            // Each group of four bytes covers two pixels, so an odd width still writes a whole
            // last group; the stride must have room for it.
            for (int x = 0; x < half; ++x)
                row[4 * x] = c.cb, row[4 * x + 1] = c.y, row[4 * x + 2] = c.cr, row[4 * x + 3] = c.y;
            break;
        case HALVOREN_NDI_FOURCC('B', 'G', 'R', 'A'):
        case HALVOREN_NDI_FOURCC('B', 'G', 'R', 'X'):
            for (int x = 0; x < xres; ++x)
                row[4 * x] = c.b, row[4 * x + 1] = c.g, row[4 * x + 2] = c.r, row[4 * x + 3] = 255;
            break;
        case HALVOREN_NDI_FOURCC('R', 'G', 'B', 'A'):
        case HALVOREN_NDI_FOURCC('R', 'G', 'B', 'X'):
            for (int x = 0; x < xres; ++x)
                row[4 * x] = c.r, row[4 * x + 1] = c.g, row[4 * x + 2] = c.b, row[4 * x + 3] = 255;
            break;
        case HALVOREN_NDI_FOURCC('P', '2', '1', '6'):
        case HALVOREN_NDI_FOURCC('P', 'A', '1', '6'):
            // The 8-bit value goes into the high byte of the 16-bit sample: 81 becomes 20736.
            for (int x = 0; x < xres; ++x)
                put16(row + 2 * x, uint16_t(c.y << 8));
            break;
        default: // the planar 8-bit formats: luma
            std::memset(row, c.y, size_t(xres));
            break;
        }
    }
    // The later planes start after the full stride of every row, padding included, not after the
    // visible width.
    uint8_t* after = data + size_t(stride) * yres;
    switch (fourCC) {
    case HALVOREN_NDI_FOURCC('I', '4', '2', '0'):
    case HALVOREN_NDI_FOURCC('Y', 'V', '1', '2'): {
        // YV12 stores Cr before Cb. For plane 0 the comparison below picks cb in I420 and cr in
        // YV12, and for plane 1 the reverse.
        const bool crFirst = fourCC == HALVOREN_NDI_FOURCC('Y', 'V', '1', '2');
        for (int plane = 0; plane < 2; ++plane)
            for (int y = 0; y < halfRows; ++y)
                std::memset(after + size_t(stride / 2) * (size_t(plane) * halfRows + y),
                            (plane == 0) != crFirst ? c.cb : c.cr, size_t(half));
        break;
    }
    case HALVOREN_NDI_FOURCC('N', 'V', '1', '2'):
        for (int y = 0; y < halfRows; ++y)
            for (int x = 0; x < half; ++x)
                after[size_t(stride) * y + 2 * x] = c.cb, after[size_t(stride) * y + 2 * x + 1] = c.cr;
        break;
    case HALVOREN_NDI_FOURCC('P', '2', '1', '6'):
    case HALVOREN_NDI_FOURCC('P', 'A', '1', '6'):
        // Chroma here is halved across but not down, so it has yres rows; each Cb, Cr pair takes
        // four bytes and serves two pixels.
        for (int y = 0; y < yres; ++y)
            for (int x = 0; x < half; ++x) {
                put16(after + size_t(stride) * y + 4 * x, uint16_t(c.cb << 8));
                put16(after + size_t(stride) * y + 4 * x + 2, uint16_t(c.cr << 8));
            }
        break;
    default:
        break;
    }
    return data;
}

void Lend(const void* data, int64_t& counter)
{
    outstanding.insert(data);
    ++counter;
}

// Null is ignored because a source that is not sending yields a frame without data. An address
// that is not outstanding is counted as bad and left alone, so a second return never reaches
// free().
void Return(void* data, int64_t& counter)
{
    if (!data)
        return;
    if (outstanding.erase(data) == 0) {
        ++badReturns;
        return;
    }
    ++counter;
    std::free(data);
}

bool Initialize()
{
    std::lock_guard lock(mutex);
    ++initializeCount;
    return true;
}

// Leaves all state in place, so the counts can still be read, and lent frames still returned,
// after the driver was shut down.
void Destroy() {}

void* FindCreate()
{
    return new Finder;
}

// True as soon as the sources were set again since this finder's last FindSources, false on
// timeout. It does not mark the change as seen, so it keeps returning true until FindSources is
// called.
bool FindWait(void* finder, uint32_t timeoutMs)
{
    auto* f = static_cast<Finder*>(finder);
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [f] { return generation != f->seen; });
}

const HalvorenNDISource* FindSources(void* finder, uint32_t* count)
{
    auto* f = static_cast<Finder*>(finder);
    std::lock_guard lock(mutex);
    // Taken under the same lock as the copy of the list, so a change made afterwards still wakes
    // the next FindWait.
    f->seen = generation;
    published.clear();
    for (const auto& [name, url] : sources)
        published.push_back({name.c_str(), url.c_str()});
    *count = uint32_t(published.size());
    return published.data();
}

void FindDestroy(void* finder)
{
    delete static_cast<Finder*>(finder);
}

void* ReceiverCreate(const HalvorenNDIReceiverSettings* settings)
{
    std::lock_guard lock(mutex);
    receiverColourFormats.push_back(std::to_string(settings->colorFormat) + "/" + std::to_string(settings->bandwidth));
    if (failReceivers)
        return nullptr;
    // The name is copied, so the caller's settings may go away after the call; a missing name
    // becomes the empty one.
    return new Receiver{settings->source.name ? settings->source.name : ""};
}

// A null source or name stores the empty name, which CaptureVideo looks up like any other.
void ReceiverConnect(void* receiver, const HalvorenNDISource* source)
{
    std::lock_guard lock(mutex);
    static_cast<Receiver*>(receiver)->source = source && source->name ? source->name : "";
}

void ReceiverDestroy(void* receiver)
{
    delete static_cast<Receiver*>(receiver);
}

void* FrameSyncCreate(void* receiver)
{
    return new FrameSync{static_cast<Receiver*>(receiver)};
}

void FrameSyncDestroy(void* frameSync)
{
    delete static_cast<FrameSync*>(frameSync);
}

// Makes a new frame on every call without pacing: the rate is reported, not kept. The data stays
// the driver's and must come back through FreeVideo.
void CaptureVideo(void* frameSync, HalvorenNDIVideoFrame* frame)
{
    auto* sync = static_cast<FrameSync*>(frameSync);
    std::lock_guard lock(mutex);
    *frame = {};
    const auto it = videoSettings.find(sync->receiver->source);
    const VideoSetting setting = it == videoSettings.end() ? VideoSetting{} : it->second;
    if (!setting.sending)
        return;
    frame->xres = setting.xres;
    frame->yres = setting.yres;
    frame->fourCC = setting.fourCC;
    frame->frameRateN = setting.rateN;
    frame->frameRateD = setting.rateD;
    // A stride that was set must be at least the default one, since MakeFrame writes whole rows
    // and, for I420 and YV12, chroma rows of half that stride.
    frame->lineStride = setting.lineStride ? setting.lineStride : DefaultStride(setting.fourCC, setting.xres);
    frame->data = MakeFrame(setting.fourCC, setting.xres, setting.yres, frame->lineStride);
    Lend(frame->data, lentVideo);
}

void FreeVideo(void*, HalvorenNDIVideoFrame* frame)
{
    std::lock_guard lock(mutex);
    Return(frame->data, returnedVideo);
}

void CaptureAudio(void* frameSync, HalvorenNDIAudioFrame* frame, int32_t sampleRate, int32_t channels,
                  int32_t samples)
{
    auto* sync = static_cast<FrameSync*>(frameSync);
    std::lock_guard lock(mutex);
    *frame = {};
    // All zeros only asks for the source's format: nothing is lent, and neither the tone's
    // position nor lastAudioSamples changes.
    if (sampleRate == 0 && channels == 0 && samples == 0) {
        frame->sampleRate = audioRate;
        frame->channels = audioChannels;
        return;
    }
    frame->sampleRate = sampleRate;
    frame->channels = channels;
    frame->samples = samples;
    lastAudioSamples = samples;
    frame->channelStride = samples * 4;
    // The extra four bytes keep the allocation from being empty when no samples are asked for, so
    // there is still a block to lend and count back.
    frame->data = static_cast<float*>(std::malloc(size_t(channels) * size_t(samples) * 4 + 4));
    // Every channel carries the same tone with a peak of 0.25. At 48000 Hz a period is 48 samples,
    // with the peak at sample 12.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            frame->data[size_t(c) * samples + i] =
                float(0.25 * std::sin(2 * M_PI * 1000.0 * double(sync->audioPosition + i) / sampleRate));
    sync->audioPosition += samples;
    Lend(frame->data, lentAudio);
}

void FreeAudio(void*, HalvorenNDIAudioFrame* frame)
{
    std::lock_guard lock(mutex);
    Return(frame->data, returnedAudio);
}

// Reference level 20 dB maps float 1.0 to full scale; each dB less scales down.
void ToInterleaved16(const HalvorenNDIAudioFrame* source, HalvorenNDIAudioFrameInterleaved16* target)
{
    target->sampleRate = source->sampleRate;
    target->channels = source->channels;
    target->samples = source->samples;
    target->timestamp = source->timestamp;
    // The caller sets the reference level and provides room for samples * channels values. At
    // level 20 the tone's peak of 0.25 becomes 8192; at level 0 the scale is a tenth and it
    // becomes 819.
    const double scale = 32767.0 * std::pow(10.0, (target->referenceLevel - 20) / 20.0);
    for (int i = 0; i < source->samples; ++i)
        for (int c = 0; c < source->channels; ++c) {
            // The channel stride is in bytes, hence the step through a byte pointer.
            const float* plane = reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(source->data) +
                                                                size_t(c) * source->channelStride);
            // Clamped before the cast, which could not hold a larger value: 1.5 at level 20 would
            // be about 49151 and becomes 32767.
            const double value = std::clamp(std::round(plane[i] * scale), -32768.0, 32767.0);
            target->data[size_t(i) * source->channels + c] = int16_t(value);
        }
}

// Filled by position, so the order must follow the table's declaration. Several entries share a
// signature, such as the destroy functions, and swapping them would still compile.
const HalvorenNDIDriverTable kTable = {
    HALVOREN_NDI_DRIVER_VERSION, Initialize, Destroy, FindCreate, FindWait, FindSources, FindDestroy,
    ReceiverCreate, ReceiverConnect, ReceiverDestroy, FrameSyncCreate, FrameSyncDestroy, CaptureVideo, FreeVideo,
    CaptureAudio, FreeAudio, ToInterleaved16,
};

} // namespace

extern "C" {

// C linkage and default visibility let a loader find this by its plain name. The table is static
// and stays valid while the library is loaded.
__attribute__((visibility("default"))) const HalvorenNDIDriverTable* HalvorenNDIDriverGet()
{
    return &kTable;
}

// Test controls: the sources on the "network" (names and URLs), a source's video, the colour every
// frame carries, receivers that cannot be made, and the counts of what was lent and returned.
__attribute__((visibility("default"))) void HalvorenNDITestSetSources(const char* const* names,
                                                                      const char* const* urls, int count)
{
    {
        std::lock_guard lock(mutex);
        sources.clear();
        for (int i = 0; i < count; ++i)
            sources.emplace_back(names[i], urls[i]);
        // Raised even when the new list equals the old one, so every call wakes the waiting
        // finders. The lock is released before the notification so that they can take it.
        ++generation;
    }
    changed.notify_all();
}

__attribute__((visibility("default"))) void HalvorenNDITestSetVideo(const char* source, uint32_t fourCC, int xres,
                                                                    int yres, int lineStride, int rateN, int rateD,
                                                                    bool sending)
{
    std::lock_guard lock(mutex);
    // Replaces the source's whole setting. The name need not be announced yet, and frames already
    // lent do not change.
    videoSettings[source] = {fourCC, xres, yres, lineStride, rateN, rateD, sending};
}

__attribute__((visibility("default"))) void HalvorenNDITestSetColour(uint8_t y, uint8_t cb, uint8_t cr, uint8_t r,
                                                                     uint8_t g, uint8_t b)
{
    std::lock_guard lock(mutex);
    colour = {y, cb, cr, r, g, b};
}

__attribute__((visibility("default"))) void HalvorenNDITestFailReceivers(bool fail)
{
    std::lock_guard lock(mutex);
    // Affects later ReceiverCreate calls only; existing receivers go on working.
    failReceivers = fail;
}

// lent video, returned video, lent audio, returned audio, bad returns, initialisations, frames out,
// samples of the last audio request
__attribute__((visibility("default"))) void HalvorenNDITestCounts(int64_t counts[8])
{
    // One lock for all values, so frames lent minus frames returned equals frames out. Nothing
    // resets the counters, so a test that follows another in the same process has to compare
    // differences.
    std::lock_guard lock(mutex);
    const int64_t values[8] = {lentVideo,  returnedVideo,   lentAudio,
                               returnedAudio, badReturns, initializeCount,
                               int64_t(outstanding.size()), lastAudioSamples};
    std::copy(values, values + 8, counts);
}

}
