// A video I/O card driver for tests, loaded by path like any driver (never linked): cards made on
// request through the control of LoopbackCardControl.h, whose outputs feed the inputs they are
// linked to. Not thread-hot: one mutex guards the driver's state; callbacks into the card code are
// made without it.

#include "LoopbackCardControl.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

using namespace Halvoren;
using Halvoren::Loopback::CardSpec;
using Halvoren::Loopback::FrameMetadata;
using Halvoren::Loopback::InputFrame;
using Halvoren::Loopback::ScheduledFrame;

namespace {

// One video mode the cards know. The frame rate is scale divided by duration, so 60000 / 1001
// gives about 59.94 frames a second, and the interlaced Hi50 counts whole frames at 25000 / 1000 =
// 25.
struct ModeInfo {
    BMDDisplayMode code;
    long width;
    long height;
    int64_t duration;
    int64_t scale;
    uint32_t flags;
};

// Single bits, so a mode can carry more than one colour space: 4k23 has k709 | k2020 = 4 | 8 = 12,
// which GetFlags returns as it is.
constexpr uint32_t k601 = 1 << 1, k709 = 1 << 2, k2020 = 1 << 3;
// ModeIterator hands these out in table order. EnableVideoInput refuses a mode that is not listed,
// and Card::Deliver drops a frame when it would have to announce one. Keep hp50 in the table:
// DoesSupportVideoMode names it as the fallback.
const ModeInfo kModes[] = {
    {FourCC("ntsc"), 720, 486, 1001, 30000, k601},   {FourCC("pal "), 720, 576, 1000, 25000, k601},
    {FourCC("Hp25"), 1920, 1080, 1000, 25000, k709}, {FourCC("Hp50"), 1920, 1080, 1000, 50000, k709},
    {FourCC("Hp59"), 1920, 1080, 1001, 60000, k709}, {FourCC("Hi50"), 1920, 1080, 1000, 25000, k709},
    {FourCC("hp50"), 1280, 720, 1000, 50000, k709},  {FourCC("hp59"), 1280, 720, 1001, 60000, k709},
    {FourCC("hp60"), 1280, 720, 1000, 60000, k709},  {FourCC("4k23"), 3840, 2160, 1001, 24000, k709 | k2020},
    {FourCC("8k23"), 7680, 4320, 1001, 24000, k2020}, {FourCC("4d25"), 4096, 2160, 1000, 25000, k2020},
};

// The result points into the static table, so nobody frees it; null means the mode is unknown.
const ModeInfo* FindMode(BMDDisplayMode code)
{
    for (const auto& mode : kModes)
        if (mode.code == code)
            return &mode;
    return nullptr;
}

// Card::Deliver compares these flags rather than the pixel formats, so formats of one family count
// as the same signal. ARGB and BGRA at 8 bits give equal flags and no format change, while 8-bit
// and 10-bit YUV differ in depth and give one. Formats not listed give 0 and so compare equal to
// each other.
uint32_t DetectedFlags(BMDPixelFormat format)
{
    switch (format) {
    case bmdFormat8BitARGB:
    case bmdFormat8BitBGRA:
        return bmdDetectedVideoInputRGB444 | bmdDetectedVideoInput8BitDepth;
    case bmdFormat10BitRGB:
    case bmdFormat10BitRGBX:
    case bmdFormat10BitRGBXLE:
        return bmdDetectedVideoInputRGB444 | bmdDetectedVideoInput10BitDepth;
    case bmdFormat12BitRGB:
    case bmdFormat12BitRGBLE:
        return bmdDetectedVideoInputRGB444 | bmdDetectedVideoInput12BitDepth;
    case bmdFormat8BitYUV:
        return bmdDetectedVideoInputYCbCr422 | bmdDetectedVideoInput8BitDepth;
    case bmdFormat10BitYUV:
        return bmdDetectedVideoInputYCbCr422 | bmdDetectedVideoInput10BitDepth;
    default:
        return 0;
    }
}

// Reference counting of the driver's own objects.
template <typename Base>
class Counted : public Base {
public:
    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override
    {
        // The count left is taken from the atomic decrement itself. Reading refs_ a second time
        // could touch an object that another thread's Release has just deleted.
        const uint32_t left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    // Starts at one: whoever calls new owns the first reference and either hands it to the caller,
    // as ModeIterator::Next does, or releases it, as Card::Deliver does after its callbacks.
    std::atomic<uint32_t> refs_{1};
};

class DisplayMode final : public Counted<IDeckLinkDisplayMode> {
public:
    explicit DisplayMode(const ModeInfo& info) : info_(info) {}
    // The comma expression clears the out pointer first and then yields the error, so a caller
    // that ignores the result still finds null. The other small objects of the driver use the same
    // form.
    HRESULT QueryInterface(REFIID, void** out) override { return *out = nullptr, E_NOINTERFACE; }
    BMDDisplayMode GetDisplayMode() override { return info_.code; }
    long GetWidth() override { return info_.width; }
    long GetHeight() override { return info_.height; }
    HRESULT GetFrameRate(BMDTimeValue* duration, BMDTimeScale* scale) override
    {
        *duration = info_.duration;
        *scale = info_.scale;
        return S_OK;
    }
    uint32_t GetFlags() override { return info_.flags; }

private:
    ModeInfo info_;
};

class ModeIterator final : public Counted<IDeckLinkDisplayModeIterator> {
public:
    HRESULT QueryInterface(REFIID, void** out) override { return *out = nullptr, E_NOINTERFACE; }
    // Each call makes a new DisplayMode whose only reference goes to the caller. Past the last
    // table entry the result is S_FALSE with a null mode, and it stays so on further calls.
    HRESULT Next(IDeckLinkDisplayMode** mode) override
    {
        if (index_ >= std::size(kModes)) {
            *mode = nullptr;
            return S_FALSE;
        }
        *mode = new DisplayMode(kModes[index_++]);
        return S_OK;
    }

private:
    size_t index_ = 0;
};

class VideoInputFrame final : public Counted<IDeckLinkVideoInputFrame>, public IDeckLinkVideoFrameMetadataExtensions {
public:
    explicit VideoInputFrame(InputFrame frame) : frame_(std::move(frame)) {}
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        *out = nullptr;
        // The metadata interface exists only for frames that carry metadata, so a card without
        // colour metadata looks to the reader like a frame lacking the extension, not like one
        // with empty values.
        if (iid == IID_IDeckLinkVideoFrameMetadataExtensions && frame_.hasMetadata) {
            *out = static_cast<IDeckLinkVideoFrameMetadataExtensions*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    // Both bases declare AddRef and Release. These overrides send both to the one count in
    // Counted, so a reference taken through the metadata interface also keeps the picture alive.
    uint32_t AddRef() override { return Counted::AddRef(); }
    uint32_t Release() override { return Counted::Release(); }
    long GetWidth() override { return frame_.width; }
    long GetHeight() override { return frame_.height; }
    long GetRowBytes() override { return frame_.rowBytes; }
    BMDPixelFormat GetPixelFormat() override { return frame_.format; }
    BMDFrameFlags GetFlags() override { return frame_.flags; }
    // The pointer leads into the frame's own storage and is good only while the caller holds a
    // reference on the frame.
    HRESULT GetBytes(void** buffer) override
    {
        *buffer = frame_.bytes.data();
        return S_OK;
    }
    HRESULT GetTimecode(uint32_t, void**) override { return E_NOTIMPL; }
    HRESULT GetAncillaryData(void**) override { return E_NOTIMPL; }

    HRESULT GetInt(BMDDeckLinkFrameMetadataID id, int64_t* value) override
    {
        // The colour space is answered for any frame, but the transfer function only when eotf is
        // set; that optional is what marks a frame as HDR.
        if (id == bmdDeckLinkFrameMetadataColorspace)
            return *value = frame_.metadata.colorSpace, S_OK;
        if (id == bmdDeckLinkFrameMetadataHDRElectroOpticalTransferFunc && frame_.metadata.eotf)
            return *value = *frame_.metadata.eotf, S_OK;
        return E_INVALIDARG;
    }
    HRESULT GetFloat(BMDDeckLinkFrameMetadataID id, double* value) override
    {
        // Position i here is position i of FrameMetadata::hdr, for example 8 for the maximum
        // mastering luminance and 10 for the maximum content light level. ScheduleVideoFrame fills
        // the array from a list in the same order, so the two lists must change together.
        static const BMDDeckLinkFrameMetadataID ids[12] = {
            bmdDeckLinkFrameMetadataHDRDisplayPrimariesRedX,        bmdDeckLinkFrameMetadataHDRDisplayPrimariesRedY,
            bmdDeckLinkFrameMetadataHDRDisplayPrimariesGreenX,      bmdDeckLinkFrameMetadataHDRDisplayPrimariesGreenY,
            bmdDeckLinkFrameMetadataHDRDisplayPrimariesBlueX,       bmdDeckLinkFrameMetadataHDRDisplayPrimariesBlueY,
            bmdDeckLinkFrameMetadataHDRWhitePointX,                 bmdDeckLinkFrameMetadataHDRWhitePointY,
            bmdDeckLinkFrameMetadataHDRMaxDisplayMasteringLuminance, bmdDeckLinkFrameMetadataHDRMinDisplayMasteringLuminance,
            bmdDeckLinkFrameMetadataHDRMaximumContentLightLevel,     bmdDeckLinkFrameMetadataHDRMaximumFrameAverageLightLevel};
        // Without a transfer function the hdr array holds only its zero defaults, so the values
        // are refused instead of being handed out as measurements.
        if (!frame_.metadata.eotf)
            return E_INVALIDARG;
        for (int i = 0; i < 12; ++i)
            if (ids[i] == id)
                return *value = frame_.metadata.hdr[i], S_OK;
        return E_INVALIDARG;
    }
    HRESULT GetFlag(BMDDeckLinkFrameMetadataID, bool*) override { return E_INVALIDARG; }
    HRESULT GetString(BMDDeckLinkFrameMetadataID, std::string*) override { return E_INVALIDARG; }
    HRESULT GetBytes(BMDDeckLinkFrameMetadataID, void*, uint32_t*) override { return E_INVALIDARG; }

private:
    InputFrame frame_;
};

class AudioPacket final : public Counted<IDeckLinkAudioInputPacket> {
public:
    // The packet owns its bytes, so they outlive the InputFrame they came from. frames counts one
    // sample for every channel: 480 frames of 2 channels at 16 bits are 480 * 2 * 2 = 1920 bytes.
    AudioPacket(std::vector<uint8_t> bytes, long frames) : bytes_(std::move(bytes)), frames_(frames) {}
    HRESULT QueryInterface(REFIID, void** out) override { return *out = nullptr, E_NOINTERFACE; }
    long GetSampleFrameCount() override { return frames_; }
    HRESULT GetBytes(void** buffer) override
    {
        *buffer = bytes_.data();
        return S_OK;
    }

private:
    std::vector<uint8_t> bytes_;
    long frames_;
};

class Card;

// Objects handed out for a card's interfaces share the card's life.
template <typename Interface>
class Facet : public Interface {
public:
    explicit Facet(Card& card) : card_(card) {}
    HRESULT QueryInterface(REFIID iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

protected:
    // A plain reference without a count. AddRef and Release go to the card, so holding any one
    // interface keeps the card and its other interfaces alive, and the facets, which the card
    // owns, form no reference cycle with it.
    Card& card_;
};

class Input;
class Output;
class Configuration;
class Status;
class Attributes;
class Notification;
class EDID;

struct Driver;
Driver& TheDriver();

class Card final : public IDeckLink {
public:
    Card(int index, const CardSpec& spec);
    ~Card() override;

    HRESULT QueryInterface(REFIID iid, void** out) override;
    uint32_t AddRef() override { return ++refs_; }
    // The output thread must be joined before the count reaches zero, because destroying a
    // joinable std::thread ends the program. RemoveCard joins it, and the driver gives up its own
    // reference only later, in Reset.
    uint32_t Release() override
    {
        const uint32_t left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT GetModelName(std::string* name) override { return *name = spec.model, S_OK; }
    HRESULT GetDisplayName(std::string* name) override { return *name = spec.name, S_OK; }

    // A call's injected result (0 when none), counting the call.
    HRESULT Call(const std::string& name)
    {
        // Takes the card's mutex itself, so the facets must use Call before they lock; the mutex
        // is not recursive and would deadlock. The count rises for failing calls too: after
        // FailCall on "StartStreams", the next StartStreams returns the injected result, leaves
        // streaming unchanged and still adds one to CallCount.
        std::lock_guard lock(mutex);
        ++calls[name];
        const auto found = failures.find(name);
        return found != failures.end() ? found->second : S_OK;
    }
    void Notify();
    // Takes the frame by value: a test's frame is copied, the playout's own is moved in.
    bool Deliver(InputFrame frame);
    void OutputThread();

    // The position in Driver::cards. RemoveCard empties that slot without closing the gap, so the
    // indices of the other cards do not shift.
    const int index;
    const CardSpec spec;
    // The first reference belongs to the driver: it is held by the cards list, then by the removed
    // map, and released in Reset.
    std::atomic<uint32_t> refs_{1};
    std::mutex mutex;
    std::map<std::string, int> calls;
    std::map<std::string, HRESULT> failures;
    // Written by both ConfigurationFacet and EDIDFacet, so an EDID value can be read back through
    // the configuration's GetInt under the same id.
    std::map<uint32_t, int64_t> configuration;
    std::map<uint32_t, int64_t> status;
    // A set, so subscribing the same callback twice still gives one notification and one entry to
    // remove.
    std::set<IDeckLinkNotificationCallback*> subscribers;

    // Input, under mutex.
    IDeckLinkInputCallback* inputCallback = nullptr;
    BMDDisplayMode inputMode = 0;
    BMDPixelFormat inputFormat = 0;
    uint32_t inputFlags = 0;
    bool videoInputEnabled = false;
    // Bits per sample, 16 or 32.
    uint32_t audioType = 16;
    // Zero means audio input is off, and Deliver then passes a null packet. EnableAudioInput
    // refuses a count of zero, so the meaning is unambiguous.
    uint32_t audioChannels = 0;
    bool streaming = false;
    int delivered = 0;
    std::mutex deliverMutex; // one delivery at a time, as a card's input thread
    // A delivery in flight and its thread: stopping the input waits for it (from another thread), as a
    // card's SDK does, so the callback object may go once the stop returns.
    bool delivering = false;
    // Has a meaning only while delivering is true; it is not cleared afterwards.
    std::thread::id deliveringThread;
    std::condition_variable deliveryDone;
    // Call with the card's mutex held through lock; the wait gives it up so that the running
    // delivery can finish and report itself done. A callback that stops the input from inside its
    // own delivery is let through at once, since it would otherwise wait for itself.
    void WaitForDelivery(std::unique_lock<std::mutex>& lock)
    {
        deliveryDone.wait(lock, [this] { return !delivering || deliveringThread == std::this_thread::get_id(); });
    }

    // Output, under mutex.
    BMDDisplayMode outputMode = 0;
    bool videoOutputEnabled = false;
    uint32_t outputChannels = 0;
    bool playing = false;
    std::chrono::steady_clock::time_point playbackStart;
    // Negative means the stream follows the clock; zero is already a fixed time. OutputThread also
    // looks at it: with a fixed time it hands frames on without waiting for their display time.
    int64_t fixedStreamTime = -1;
    std::vector<ScheduledFrame> scheduled;
    std::deque<std::pair<int64_t, InputFrame>> pending; // display time in µs, frame
    std::vector<int16_t> audioFifo;                     // interleaved, outputChannels each
    // The index of the receiving card, or -1 for none. It is looked up again for each frame, so
    // once the receiving card is removed the frames still play out but reach nobody.
    int linkedInput = -1;
    // Wakes the output thread for a new frame, a changed playout hold or the stop of the thread.
    std::condition_variable outputCondition;
    bool holdScheduling = false;
    bool holdPlayout = false;
    int schedulesWaiting = 0;
    std::condition_variable holdCondition;
    bool stopThread = false;
    std::thread outputThread;
    // Counts frames as they leave pending for playout, whether or not an input is linked.
    int displayed = 0;

    // The interfaces handed out, living as long as the card.
    std::unique_ptr<struct Facets> facets;
};

struct Driver {
    // Guards the lists, the discovery callback and the install count. No code here holds this
    // mutex and a card's mutex together, which rules out a deadlock between the two; keep it that
    // way when adding calls.
    std::mutex mutex;
    std::vector<Card*> cards; // by index, null once removed
    std::map<int, Card*> removed; // by index, each holding the reference the cards list held, until Reset
    IDeckLinkDeviceNotificationCallback* discovery = nullptr;
    int installs = 0;

    // Returns a bare pointer without adding a reference. It stays good after a RemoveCard, since
    // the driver keeps its reference on the card until Reset.
    Card* Get(int index)
    {
        std::lock_guard lock(mutex);
        return index >= 0 && size_t(index) < cards.size() ? cards[size_t(index)] : nullptr;
    }
    // Present or removed.
    Card* Known(int index)
    {
        // Get locks and unlocks the mutex by itself, so it has to run before the lock below is
        // taken.
        if (Card* card = Get(index))
            return card;
        std::lock_guard lock(mutex);
        const auto found = removed.find(index);
        return found != removed.end() ? found->second : nullptr;
    }
};

Driver& TheDriver()
{
    static Driver driver;
    return driver;
}

class Input : public IDeckLinkInput {};
class Output : public IDeckLinkOutput {};

template <typename Interface>
HRESULT Facet<Interface>::QueryInterface(REFIID iid, void** out)
{
    // Any interface of a card can be asked for any other, because the card answers for all of
    // them.
    return card_.QueryInterface(iid, out);
}
template <typename Interface>
uint32_t Facet<Interface>::AddRef()
{
    return card_.AddRef();
}
template <typename Interface>
uint32_t Facet<Interface>::Release()
{
    return card_.Release();
}

class InputFacet final : public Facet<Input> {
public:
    using Facet::Facet;
    HRESULT GetDisplayMode(BMDDisplayMode mode, IDeckLinkDisplayMode** result) override
    {
        const ModeInfo* info = FindMode(mode);
        *result = info ? new DisplayMode(*info) : nullptr;
        return info ? S_OK : E_INVALIDARG;
    }
    HRESULT GetDisplayModeIterator(IDeckLinkDisplayModeIterator** iterator) override
    {
        *iterator = new ModeIterator;
        return S_OK;
    }
    HRESULT EnableVideoInput(BMDDisplayMode mode, BMDPixelFormat format, uint32_t flags) override
    {
        // The injected failure comes before any check or change, so a failed call leaves the input
        // as it was.
        if (const HRESULT r = card_.Call("EnableVideoInput"); r != S_OK)
            return r;
        if (!FindMode(mode))
            return E_INVALIDARG;
        std::lock_guard lock(card_.mutex);
        card_.inputMode = mode;
        card_.inputFormat = format;
        card_.inputFlags = flags;
        card_.videoInputEnabled = true;
        // The mode and format become readable through StatusFacet only from here on; until the
        // first enable, those ids answer E_INVALIDARG.
        card_.status[bmdDeckLinkStatusCurrentVideoInputMode] = mode;
        card_.status[bmdDeckLinkStatusCurrentVideoInputPixelFormat] = format;
        return S_OK;
    }
    HRESULT DisableVideoInput() override
    {
        std::lock_guard lock(card_.mutex);
        card_.videoInputEnabled = false;
        return S_OK;
    }
    HRESULT EnableAudioInput(uint32_t rate, uint32_t type, uint32_t channels) override
    {
        if (const HRESULT r = card_.Call("EnableAudioInput"); r != S_OK)
            return r;
        // The combinations accepted are 48 kHz, 16 or 32 bits, and 2, 8 or 16 channels.
        // OutputThread relies on the type being one of the two when it picks 4 or 2 bytes a
        // sample.
        if (rate != 48000 || (type != 16 && type != 32) || (channels != 2 && channels != 8 && channels != 16))
            return E_INVALIDARG;
        std::lock_guard lock(card_.mutex);
        card_.audioType = type;
        card_.audioChannels = channels;
        return S_OK;
    }
    HRESULT DisableAudioInput() override
    {
        std::lock_guard lock(card_.mutex);
        card_.audioChannels = 0;
        return S_OK;
    }
    HRESULT StartStreams() override
    {
        if (const HRESULT r = card_.Call("StartStreams"); r != S_OK)
            return r;
        std::lock_guard lock(card_.mutex);
        if (!card_.videoInputEnabled)
            return E_FAIL;
        card_.streaming = true;
        return S_OK;
    }
    HRESULT StopStreams() override
    {
        std::unique_lock lock(card_.mutex);
        // Cleared before the wait: a delivery that has not begun now finds streaming false and
        // gives up, and one that has begun is waited for. After the return no callback is running
        // on another thread.
        card_.streaming = false;
        card_.WaitForDelivery(lock);
        return S_OK;
    }
    HRESULT FlushStreams() override { return S_OK; }
    HRESULT SetCallback(IDeckLinkInputCallback* callback) override
    {
        if (const HRESULT r = card_.Call("SetCallback"); r != S_OK)
            return r;
        std::unique_lock lock(card_.mutex);
        // The pointer is stored without a reference, so the caller must keep the object alive
        // until it has set another callback or null. The wait below ensures the old callback is no
        // longer in use by another thread by then.
        card_.inputCallback = callback;
        card_.WaitForDelivery(lock);
        return S_OK;
    }
};

class OutputFacet final : public Facet<Output> {
public:
    using Facet::Facet;
    HRESULT DoesSupportVideoMode(BMDVideoConnection, BMDDisplayMode mode, BMDPixelFormat, uint32_t, uint32_t,
                                 BMDDisplayMode* actual, bool* supported) override
    {
        // An unknown mode is not an error: the call returns S_OK with supported false and names
        // hp50 as the mode that would be used.
        const bool known = FindMode(mode) != nullptr;
        *supported = known;
        *actual = known ? mode : FourCC("hp50");
        return S_OK;
    }
    HRESULT GetDisplayMode(BMDDisplayMode mode, IDeckLinkDisplayMode** result) override
    {
        const ModeInfo* info = FindMode(mode);
        *result = info ? new DisplayMode(*info) : nullptr;
        return info ? S_OK : E_INVALIDARG;
    }
    HRESULT GetDisplayModeIterator(IDeckLinkDisplayModeIterator** iterator) override
    {
        *iterator = new ModeIterator;
        return S_OK;
    }
    HRESULT EnableVideoOutput(BMDDisplayMode mode, uint32_t) override
    {
        if (const HRESULT r = card_.Call("EnableVideoOutput"); r != S_OK)
            return r;
        std::lock_guard lock(card_.mutex);
        // Stamped on each frame as it is scheduled, so a new mode applies to frames scheduled from
        // now on and not to those already pending.
        card_.outputMode = mode;
        card_.videoOutputEnabled = true;
        card_.status[bmdDeckLinkStatusCurrentVideoOutputMode] = mode;
        return S_OK;
    }
    HRESULT DisableVideoOutput() override
    {
        std::lock_guard lock(card_.mutex);
        card_.videoOutputEnabled = false;
        return S_OK;
    }
    HRESULT EnableAudioOutput(uint32_t rate, uint32_t type, uint32_t channels, uint32_t) override
    {
        if (const HRESULT r = card_.Call("EnableAudioOutput"); r != S_OK)
            return r;
        // Unlike the input, the output takes 16-bit samples only, because audioFifo stores int16_t
        // values.
        if (rate != 48000 || type != 16 || (channels != 2 && channels != 8 && channels != 16))
            return E_INVALIDARG;
        std::lock_guard lock(card_.mutex);
        card_.outputChannels = channels;
        // Samples left over were interleaved for the former channel count and would be split
        // wrongly under the new one: 16 values are 8 stereo frames but only 2 frames of 8
        // channels.
        card_.audioFifo.clear();
        return S_OK;
    }
    HRESULT DisableAudioOutput() override
    {
        std::lock_guard lock(card_.mutex);
        card_.outputChannels = 0;
        return S_OK;
    }
    HRESULT SetScheduledFrameCompletionCallback(IDeckLinkVideoOutputCallback*) override { return S_OK; }
    HRESULT SetAudioCallback(IDeckLinkAudioOutputCallback*) override { return S_OK; }
    HRESULT ScheduleVideoFrame(IDeckLinkVideoFrame* frame, BMDTimeValue time, BMDTimeValue duration,
                               BMDTimeScale scale) override
    {
        if (const HRESULT r = card_.Call("ScheduleVideoFrame"); r != S_OK)
            return r;
        {
            std::unique_lock lock(card_.mutex);
            // Raised even when nothing is held, but the mutex is given up only if the wait really
            // blocks, so SchedulesWaiting sees just the calls that are held back. Because the wait
            // releases the mutex, HoldScheduling can get in to lift the hold.
            ++card_.schedulesWaiting;
            card_.holdCondition.wait(lock, [this] { return !card_.holdScheduling; });
            --card_.schedulesWaiting;
        }
        // The picture and metadata are copied before the lock is taken, so a large frame does not
        // block the output thread or the control. The copy also makes the driver independent of
        // the caller's frame once this returns.
        InputFrame copy;
        copy.format = frame->GetPixelFormat();
        copy.width = frame->GetWidth();
        copy.height = frame->GetHeight();
        copy.rowBytes = frame->GetRowBytes();
        void* bytes = nullptr;
        frame->GetBytes(&bytes);
        // Rows are copied with their padding, rowBytes * height in all: 7680 bytes a row at 1080
        // rows are 8,294,400 bytes.
        copy.bytes.assign(static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + copy.rowBytes * copy.height);
        IDeckLinkVideoFrameMetadataExtensions* metadata = nullptr;
        if (frame->QueryInterface(IID_IDeckLinkVideoFrameMetadataExtensions, reinterpret_cast<void**>(&metadata)) == S_OK) {
            metadata->GetInt(bmdDeckLinkFrameMetadataColorspace, &copy.metadata.colorSpace);
            // The frame's flag decides whether it is HDR. With the flag set, eotf is filled even
            // with 0, and the receiving side then answers the twelve HDR values too.
            if (frame->GetFlags() & bmdFrameContainsHDRMetadata) {
                int64_t eotf = 0;
                metadata->GetInt(bmdDeckLinkFrameMetadataHDRElectroOpticalTransferFunc, &eotf);
                copy.metadata.eotf = eotf;
                const BMDDeckLinkFrameMetadataID ids[12] = {
                    bmdDeckLinkFrameMetadataHDRDisplayPrimariesRedX, bmdDeckLinkFrameMetadataHDRDisplayPrimariesRedY,
                    bmdDeckLinkFrameMetadataHDRDisplayPrimariesGreenX, bmdDeckLinkFrameMetadataHDRDisplayPrimariesGreenY,
                    bmdDeckLinkFrameMetadataHDRDisplayPrimariesBlueX, bmdDeckLinkFrameMetadataHDRDisplayPrimariesBlueY,
                    bmdDeckLinkFrameMetadataHDRWhitePointX, bmdDeckLinkFrameMetadataHDRWhitePointY,
                    bmdDeckLinkFrameMetadataHDRMaxDisplayMasteringLuminance,
                    bmdDeckLinkFrameMetadataHDRMinDisplayMasteringLuminance,
                    bmdDeckLinkFrameMetadataHDRMaximumContentLightLevel,
                    bmdDeckLinkFrameMetadataHDRMaximumFrameAverageLightLevel};
                for (int i = 0; i < 12; ++i)
                    metadata->GetFloat(ids[i], &copy.metadata.hdr[i]);
            }
            // Gives back the reference that QueryInterface added on success.
            metadata->Release();
        }
        std::lock_guard lock(card_.mutex);
        copy.mode = card_.outputMode;
        // Taken from the sending card's spec; Deliver then also asks the receiving card's.
        // Metadata arrives only if both cards carry it.
        copy.hasMetadata = card_.spec.colorMetadata;
        // A record for the tests, apart from pending: stopping playback empties pending but leaves
        // this history.
        card_.scheduled.push_back({time, duration, scale, copy.format});
        // Converts to microseconds, rounding down: time 2002 at scale 60000 gives 2002 * 1000000 /
        // 60000 = 33366. A scale of zero or less would make the division meaningless, so the time
        // is then taken as it stands.
        const int64_t displayMicros = scale > 0 ? time * 1000000 / scale : time;
        card_.pending.emplace_back(displayMicros, std::move(copy));
        card_.outputCondition.notify_all();
        return S_OK;
    }
    HRESULT ScheduleAudioSamples(void* buffer, uint32_t frames, BMDTimeValue, BMDTimeScale, uint32_t* written) override
    {
        std::lock_guard lock(card_.mutex);
        if (card_.outputChannels == 0)
            return E_FAIL;
        const auto* samples = static_cast<const int16_t*>(buffer);
        // Appends frames * outputChannels values, so 480 stereo frames add 960. The time arguments
        // are not used: the samples leave with the next frame that plays out.
        card_.audioFifo.insert(card_.audioFifo.end(), samples, samples + size_t(frames) * card_.outputChannels);
        if (written)
            *written = frames;
        return S_OK;
    }
    HRESULT StartScheduledPlayback(BMDTimeValue, BMDTimeScale, double) override
    {
        if (const HRESULT r = card_.Call("StartScheduledPlayback"); r != S_OK)
            return r;
        std::lock_guard lock(card_.mutex);
        if (!card_.videoOutputEnabled)
            return E_FAIL;
        card_.playing = true;
        // Display times count from this moment, so a frame with display time 33366 is due about 33
        // ms from now. The start time passed in is not used.
        card_.playbackStart = std::chrono::steady_clock::now();
        return S_OK;
    }
    HRESULT StopScheduledPlayback(BMDTimeValue, BMDTimeValue*, BMDTimeScale) override
    {
        std::lock_guard lock(card_.mutex);
        card_.playing = false;
        // Discarded frames do not count as displayed, since displayed rises only when the output
        // thread takes a frame.
        card_.pending.clear();
        return S_OK;
    }
    HRESULT GetScheduledStreamTime(BMDTimeScale scale, BMDTimeValue* time, double* speed) override
    {
        std::lock_guard lock(card_.mutex);
        if (!card_.playing)
            return E_FAIL;
        // Expressed in the caller's scale: 500000 microseconds at scale 60000 give 500000 * 60000
        // / 1000000 = 30000. A fixed time replaces only the clock; the call still fails unless
        // playback was started.
        const int64_t micros = card_.fixedStreamTime >= 0
                                   ? card_.fixedStreamTime
                                   : std::chrono::duration_cast<std::chrono::microseconds>(
                                         std::chrono::steady_clock::now() - card_.playbackStart)
                                         .count();
        *time = micros * scale / 1000000;
        if (speed)
            *speed = 1.0;
        return S_OK;
    }
};

class ConfigurationFacet final : public Facet<IDeckLinkConfiguration> {
public:
    using Facet::Facet;
    HRESULT SetFlag(BMDDeckLinkConfigurationID id, bool value) override
    {
        std::lock_guard lock(card_.mutex);
        card_.configuration[id] = value;
        return S_OK;
    }
    HRESULT SetInt(BMDDeckLinkConfigurationID id, int64_t value) override
    {
        if (const HRESULT r = card_.Call("ConfigurationSetInt"); r != S_OK)
            return r;
        std::lock_guard lock(card_.mutex);
        card_.configuration[id] = value;
        return S_OK;
    }
    HRESULT GetInt(BMDDeckLinkConfigurationID id, int64_t* value) override
    {
        std::lock_guard lock(card_.mutex);
        const auto found = card_.configuration.find(id);
        if (found == card_.configuration.end())
            return E_INVALIDARG;
        *value = found->second;
        return S_OK;
    }
    // Nothing is written anywhere. The call is counted and can be made to fail, which is what a
    // test can observe of it.
    HRESULT WriteConfigurationToPreferences() override { return card_.Call("WriteConfigurationToPreferences"); }
};

class StatusFacet final : public Facet<IDeckLinkStatus> {
public:
    using Facet::Facet;
    HRESULT GetInt(BMDDeckLinkStatusID id, int64_t* value) override
    {
        std::lock_guard lock(card_.mutex);
        const auto found = card_.status.find(id);
        if (found == card_.status.end())
            return E_INVALIDARG;
        *value = found->second;
        return S_OK;
    }
};

class AttributesFacet final : public Facet<IDeckLinkProfileAttributes> {
public:
    using Facet::Facet;
    HRESULT GetFlag(BMDDeckLinkAttributeID id, bool* value) override
    {
        // The spec is const for the card's whole life, so the attributes are read without the
        // mutex.
        const CardSpec& s = card_.spec;
        switch (id) {
        case BMDDeckLinkSupportsHDRMetadata:
            return *value = s.hdrMetadata, S_OK;
        case BMDDeckLinkSupportsColorspaceMetadata:
            return *value = s.colorMetadata, S_OK;
        case BMDDeckLinkSupportsDualLinkSDI:
            return *value = s.dualLink, S_OK;
        case BMDDeckLinkSupportsQuadLinkSDI:
            return *value = s.quadLink, S_OK;
        default:
            return E_INVALIDARG;
        }
    }
    HRESULT GetInt(BMDDeckLinkAttributeID id, int64_t* value) override
    {
        if (id == BMDDeckLinkVideoInputConnections)
            return *value = card_.spec.inputConnections, S_OK;
        if (id == BMDDeckLinkVideoOutputConnections)
            return *value = card_.spec.outputConnections, S_OK;
        return E_INVALIDARG;
    }
};

class NotificationFacet final : public Facet<IDeckLinkNotification> {
public:
    using Facet::Facet;
    HRESULT Subscribe(BMDNotifications topic, IDeckLinkNotificationCallback* callback) override
    {
        if (topic != bmdStatusChanged || !callback)
            return E_INVALIDARG;
        std::lock_guard lock(card_.mutex);
        // insert reports true only for a callback not yet in the set, so a repeated Subscribe
        // takes no second reference. That matches Unsubscribe, which gives back exactly one.
        if (card_.subscribers.insert(callback).second && card_.spec.subscribeTakesReference)
            callback->AddRef();
        return S_OK;
    }
    HRESULT Unsubscribe(BMDNotifications, IDeckLinkNotificationCallback* callback) override
    {
        bool erased;
        {
            std::lock_guard lock(card_.mutex);
            // Tells whether the callback was subscribed at all; a repeated Unsubscribe must not
            // release a reference it does not hold.
            erased = card_.subscribers.erase(callback) != 0;
        }
        // Outside the lock: the last reference frees the subscriber, which may unsubscribe again.
        if (erased && card_.spec.subscribeTakesReference)
            callback->Release();
        return S_OK;
    }
};

class EDIDFacet final : public Facet<IDeckLinkHDMIInputEDID> {
public:
    using Facet::Facet;
    HRESULT SetInt(uint32_t id, int64_t value) override
    {
        if (const HRESULT r = card_.Call("EDIDSetInt"); r != S_OK)
            return r;
        std::lock_guard lock(card_.mutex);
        card_.configuration[id] = value;
        return S_OK;
    }
    HRESULT WriteToEEPROM() override { return card_.Call("WriteToEEPROM"); }
};

// Each card has all seven facets whatever its spec says; Card::QueryInterface decides which of
// them can be reached.
struct Facets {
    InputFacet input;
    OutputFacet output;
    ConfigurationFacet configuration;
    StatusFacet status;
    AttributesFacet attributes;
    NotificationFacet notification;
    EDIDFacet edid;
    explicit Facets(Card& card)
        : input(card), output(card), configuration(card), status(card), attributes(card), notification(card), edid(card)
    {
    }
};

Card::Card(int index, const CardSpec& spec) : index(index), spec(spec)
{
    // Only ids that have a value in the map are answered; the others give E_INVALIDARG. These are
    // the values a card reports before anything has been enabled.
    status[bmdDeckLinkStatusBusy] = 0;
    status[bmdDeckLinkStatusDetectedVideoInputColorspace] = bmdColorspaceRec709;
    status[bmdDeckLinkStatusDetectedSDILinkConfiguration] = bmdLinkConfigurationSingleLink;
    status[bmdDeckLinkStatusDetectedVideoInputDynamicRange] = 0;
    configuration[bmdDeckLinkConfigVideoInputConnection] = bmdVideoConnectionSDI;
    configuration[bmdDeckLinkConfigVideoOutputConnection] = bmdVideoConnectionSDI;
    configuration[bmdDeckLinkConfigSDIOutputLinkConfiguration] = bmdLinkConfigurationSingleLink;
    facets = std::make_unique<Facets>(*this);
    // Comes last, because the thread starts at once and uses the card's members, which must all be
    // ready by then.
    outputThread = std::thread([this] { OutputThread(); });
}

// Defined here and not in the class, because destroying the unique_ptr needs the full definition
// of Facets.
Card::~Card() = default;

HRESULT Card::QueryInterface(REFIID iid, void** out)
{
    *out = nullptr;
    Facets& f = *facets;
    IUnknown* result = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDeckLink)
        result = this;
    else if (iid == IID_IDeckLinkInput && spec.hasInput)
        result = &f.input;
    else if (iid == IID_IDeckLinkOutput && spec.hasOutput)
        result = &f.output;
    else if (iid == IID_IDeckLinkConfiguration)
        result = &f.configuration;
    else if (iid == IID_IDeckLinkStatus)
        result = &f.status;
    else if (iid == IID_IDeckLinkProfileAttributes && spec.hasAttributes)
        result = &f.attributes;
    else if (iid == IID_IDeckLinkNotification)
        result = &f.notification;
    else if (iid == IID_IDeckLinkHDMIInputEDID && spec.hasEDID)
        result = &f.edid;
    // An interface that the spec switches off ends here as well, just like an unknown one, so the
    // card code sees a card that lacks the feature.
    if (!result)
        return E_NOINTERFACE;
    result->AddRef();
    *out = result;
    return S_OK;
}

void Card::Notify()
{
    // The callbacks run on a copy and without the mutex, so a subscriber may subscribe or
    // unsubscribe from inside Notify without a deadlock and without disturbing the loop.
    std::vector<IDeckLinkNotificationCallback*> copy;
    {
        std::lock_guard lock(mutex);
        copy.assign(subscribers.begin(), subscribers.end());
    }
    for (auto* subscriber : copy)
        subscriber->Notify(bmdStatusChanged, 0, 0);
}

bool Card::Deliver(InputFrame frame)
{
    // Held through the callbacks, so frames from a test and from a linked output arrive one after
    // the other. The card's mutex is held only in short stretches, which lets a callback restart
    // the input, but a callback must not deliver to its own card.
    std::lock_guard delivery(deliverMutex);
    IDeckLinkInputCallback* callback;
    uint32_t events = 0;
    uint32_t detected = 0;
    {
        std::lock_guard lock(mutex);
        callback = inputCallback;
        if (!callback || !streaming)
            return false;
        // Set under the same lock as the check above. StopStreams therefore either comes first and
        // prevents this delivery, or comes later and finds it to wait for.
        delivering = true;
        deliveringThread = std::this_thread::get_id();
        // Without format detection, or for a frame whose mode is 0, nothing is announced and the
        // frame is delivered as it is. With detection, an input enabled for Hp25 in 8-bit YUV that
        // gets an Hp50 frame in 10-bit YUV announces both a mode and a colour space change in one
        // call.
        if ((inputFlags & bmdVideoInputEnableFormatDetection) && frame.mode != 0) {
            if (frame.mode != inputMode)
                events |= bmdVideoInputDisplayModeChanged;
            if (DetectedFlags(frame.format) != DetectedFlags(inputFormat))
                events |= bmdVideoInputColorspaceChanged;
            detected = DetectedFlags(frame.format);
        }
        frame.hasMetadata = frame.hasMetadata && spec.colorMetadata;
    }
    // Ends the delivery on every way out, the early returns included; otherwise StopStreams and
    // SetCallback on another thread would wait forever. Its destructor locks the card's mutex, so
    // that mutex must be free when it runs.
    struct Done {
        Card& card;
        ~Done()
        {
            std::lock_guard lock(card.mutex);
            card.delivering = false;
            card.deliveryDone.notify_all();
        }
    } done{*this};
    if (events) {
        const ModeInfo* info = FindMode(frame.mode);
        if (!info)
            return false;
        auto* mode = new DisplayMode(*info);
        // Called without the card's mutex, so the callback can enable the input for the new mode
        // and start it again from here. The check that follows reads what it left behind.
        callback->VideoInputFormatChanged(events, mode, detected);
        mode->Release();
        std::lock_guard lock(mutex);
        // The input was not restarted in the detected family: the card delivers nothing.
        if (!streaming || DetectedFlags(inputFormat) != DetectedFlags(frame.format) || inputMode != frame.mode)
            return false;
    }
    AudioPacket* audio = nullptr;
    {
        std::lock_guard lock(mutex);
        // The packet is made before the frame is moved into the video object, since the move takes
        // the audio bytes along. With audio off or no samples the callback gets null.
        if (audioChannels > 0 && frame.audioFrames > 0)
            audio = new AudioPacket(frame.audio, frame.audioFrames);
    }
    // The frame's picture is moved on, not copied again: a test delivering large frames in a loop
    // must not spend its cadence on copies.
    auto* video = new VideoInputFrame(std::move(frame));
    callback->VideoInputFrameArrived(video, audio);
    video->Release();
    if (audio)
        audio->Release();
    // Declared after done, so it is destroyed first and the mutex is free again when done's
    // destructor takes it. The count rises only after the callback has returned.
    std::lock_guard lock(mutex);
    ++delivered;
    return true;
}

// Delivers scheduled frames to the linked input at their display times.
void Card::OutputThread()
{
    std::unique_lock lock(mutex);
    while (!stopThread) {
        // The wait has no condition of its own; going round the loop checks everything again,
        // which covers spurious wake-ups, a new hold and the stop flag alike. Frames leave in the
        // order they were scheduled, not sorted by display time.
        if (pending.empty() || holdPlayout) {
            outputCondition.wait(lock);
            continue;
        }
        const auto due = playbackStart + std::chrono::microseconds(pending.front().first);
        if (fixedStreamTime < 0 && std::chrono::steady_clock::now() < due) {
            // A notification also ends this wait early. The front frame is then looked at afresh,
            // because a stop of playback may have emptied pending in the meantime.
            outputCondition.wait_until(lock, due);
            continue;
        }
        InputFrame frame = std::move(pending.front().second);
        pending.pop_front();
        ++displayed;
        const int target = linkedInput;
        const uint32_t channels = outputChannels;
        std::vector<int16_t> samples;
        // Takes all the audio scheduled since the last frame played and leaves the queue empty, so
        // every sample goes out with at most one frame. Without a linked input the samples are
        // dropped along with the frame.
        samples.swap(audioFifo);
        // Deliver locks the receiving card's mutex and calls into the card code, which may
        // schedule further frames here. For a card linked to itself, keeping the lock would
        // deadlock.
        lock.unlock();
        if (Card* input = TheDriver().Get(target)) {
            // The audio in the input's sample type and channel count.
            uint32_t inChannels, inType;
            {
                std::lock_guard inputLock(input->mutex);
                inChannels = input->audioChannels;
                inType = input->audioType;
            }
            if (inChannels > 0 && channels > 0 && !samples.empty()) {
                const size_t frames = samples.size() / channels;
                const size_t bytesPerSample = inType == 32 ? 4 : 2;
                // Filled with zeros, so input channels beyond the output's stay silent. 960 stereo
                // values are 480 frames; for an input of 8 channels at 32 bits that makes 480 * 8
                // * 4 = 15360 bytes, with sound in the first two channels. Extra output channels
                // are left out.
                frame.audio.assign(frames * inChannels * bytesPerSample, 0);
                for (size_t f = 0; f < frames; ++f) {
                    for (uint32_t c = 0; c < std::min(inChannels, channels); ++c) {
                        const int16_t s = samples[f * channels + c];
                        // The byte position of channel c in frame f: for f = 1, c = 1, 8 channels
                        // and 4 bytes a sample it is (8 + 1) * 4 = 36.
                        uint8_t* at = frame.audio.data() + (f * inChannels + c) * bytesPerSample;
                        if (inType == 32) {
                            // Moves the 16-bit value into the upper half of 32 bits, keeping its
                            // level relative to full scale: 1 becomes 65536, and -32768 becomes
                            // -2147483648, which still fits.
                            const int32_t wide = int32_t(s) * 65536;
                            std::memcpy(at, &wide, 4);
                        } else {
                            std::memcpy(at, &s, 2);
                        }
                    }
                }
                frame.audioFrames = long(frames);
            }
            // Moved, not copied: copying a large picture here (a fresh allocation, its pages faulted
            // in) can take longer than the gap the input's pacing allows between frames.
            input->Deliver(std::move(frame));
        }
        // The loop condition and pending are read under the mutex, so it is taken back before the
        // next round.
        lock.lock();
    }
}

class Discovery final : public Counted<IDeckLinkDiscovery> {
public:
    HRESULT QueryInterface(REFIID, void** out) override { return *out = nullptr, E_NOINTERFACE; }
    HRESULT InstallDeviceNotifications(IDeckLinkDeviceNotificationCallback* callback) override
    {
        // The cards are collected under the lock and reported after it, so the callback may call
        // the driver. As the callback is stored under that same lock, a card added at the same
        // moment is reported either here or by AddCard, not by both, when no callback was
        // installed before.
        std::vector<Card*> present;
        {
            std::lock_guard lock(TheDriver().mutex);
            TheDriver().discovery = callback;
            ++TheDriver().installs;
            for (Card* card : TheDriver().cards)
                if (card)
                    present.push_back(card);
        }
        for (Card* card : present)
            callback->DeckLinkDeviceArrived(card);
        return S_OK;
    }
    HRESULT UninstallDeviceNotifications() override
    {
        std::lock_guard lock(TheDriver().mutex);
        TheDriver().discovery = nullptr;
        return S_OK;
    }
};

class Iterator final : public Counted<IDeckLinkIterator> {
public:
    HRESULT QueryInterface(REFIID, void** out) override { return *out = nullptr, E_NOINTERFACE; }
    HRESULT Next(IDeckLink** card) override
    {
        std::lock_guard lock(TheDriver().mutex);
        // Passes over the empty slots of removed cards. The card handed out carries a reference
        // that the caller must release.
        while (index_ < TheDriver().cards.size()) {
            if (Card* found = TheDriver().cards[index_++]) {
                found->AddRef();
                *card = found;
                return S_OK;
            }
        }
        *card = nullptr;
        return S_FALSE;
    }

private:
    size_t index_ = 0;
};

// Must be called without the card's mutex, which the thread needs to finish. The join also waits
// for a delivery under way, so this must not run inside a callback on the card's own output
// thread.
void StopCard(Card* card)
{
    {
        std::lock_guard lock(card->mutex);
        // Set under the mutex, so the change cannot fall between the thread's check of the flag
        // and its wait, where the wake-up would be lost.
        card->stopThread = true;
        card->outputCondition.notify_all();
    }
    if (card->outputThread.joinable())
        card->outputThread.join();
}

class ControlImpl final : public Loopback::Control {
    // A card's state read or changed under its lock; the fallback for a card that is gone.
    template <typename T, typename Reader>
    static T Read(int index, T fallback, const Reader& read)
    {
        // Only present cards are found, so a removed card gives the fallback. The value is copied
        // out while the lock is held, so the caller gets a consistent picture, as with the whole
        // list in Scheduled.
        Card* card = TheDriver().Get(index);
        if (!card)
            return fallback;
        std::lock_guard lock(card->mutex);
        return read(*card);
    }
    template <typename Changer>
    static void Change(int index, const Changer& change)
    {
        // A change to an unknown or removed card does nothing and reports nothing.
        if (Card* card = TheDriver().Get(index)) {
            std::lock_guard lock(card->mutex);
            change(*card);
        }
    }

public:
    int AddCard(const CardSpec& spec) override
    {
        Card* card;
        IDeckLinkDeviceNotificationCallback* discovery;
        {
            std::lock_guard lock(TheDriver().mutex);
            // The size before the card is added becomes its index, so the first card after a Reset
            // is 0 again.
            card = new Card(int(TheDriver().cards.size()), spec);
            TheDriver().cards.push_back(card);
            discovery = TheDriver().discovery;
        }
        if (discovery)
            discovery->DeckLinkDeviceArrived(card);
        return card->index;
    }
    void RemoveCard(int index) override
    {
        Card* card;
        IDeckLinkDeviceNotificationCallback* discovery;
        {
            std::lock_guard lock(TheDriver().mutex);
            if (index < 0 || size_t(index) >= TheDriver().cards.size() || !TheDriver().cards[size_t(index)])
                return;
            card = TheDriver().cards[size_t(index)];
            // The slot is emptied and not erased, so later cards keep their indices. From here on
            // Get no longer finds the card, and linked outputs stop reaching it.
            TheDriver().cards[size_t(index)] = nullptr;
            discovery = TheDriver().discovery;
        }
        // Stopped before the removal is reported, so the card's output sends nothing more once the
        // card code hears of it.
        StopCard(card);
        if (discovery)
            discovery->DeckLinkDeviceRemoved(card);
        std::lock_guard lock(TheDriver().mutex);
        TheDriver().removed[index] = card;
    }
    void LinkOutputToInput(int outputCard, int inputCard) override
    {
        Change(outputCard, [&](class Card& card) { card.linkedInput = inputCard; });
    }
    void SetBusy(int index, int64_t bits) override
    {
        if (Card* card = TheDriver().Known(index)) {
            {
                std::lock_guard lock(card->mutex);
                card->status[bmdDeckLinkStatusBusy] = bits;
            }
            // Notify takes the card's mutex itself and calls out, so the lock on the status has to
            // be gone by now.
            card->Notify();
        }
    }
    void SetStatusInt(int index, uint32_t item, int64_t value) override
    {
        Change(index, [&](class Card& card) { card.status[item] = value; });
    }
    void FailCall(int index, const std::string& call, int32_t result) override
    {
        Change(index, [&](class Card& card) { if (result == 0)
                card.failures.erase(call);
            else
                card.failures[call] = result; });
    }
    int CallCount(int index, const std::string& call) override
    {
        return Read(index, 0, [&](class Card& card) { return card.calls[call]; });
    }
    void SetStreamTime(int index, int64_t micros) override
    {
        Change(index, [&](class Card& card) { card.fixedStreamTime = micros; });
    }
    std::vector<ScheduledFrame> Scheduled(int index) override
    {
        return Read(index, std::vector<ScheduledFrame>(), [&](class Card& card) { return card.scheduled; });
    }
    bool DeliverFrame(int index, const InputFrame& frame) override
    {
        Card* card = TheDriver().Get(index);
        return card && card->Deliver(frame);
    }
    int DeliverFrames(int index, const InputFrame& frame, int count) override
    {
        Card* card = TheDriver().Get(index);
        if (!card)
            return 0;
        // A negative count would turn into a huge size_t, so it is raised to 0 first, which gives
        // an empty list and a result of 0.
        std::vector<InputFrame> copies(size_t(std::max(count, 0)), frame);
        int taken = 0;
        for (auto& copy : copies)
            taken += card->Deliver(std::move(copy)) ? 1 : 0;
        return taken;
    }
    int DeliveredFrames(int index) override
    {
        return Read(index, 0, [&](class Card& card) { return card.delivered; });
    }
    BMDPixelFormat EnabledInputFormat(int index) override
    {
        return Read(index, BMDPixelFormat(0), [&](class Card& card) { return card.inputFormat; });
    }
    uint32_t EnabledAudioChannels(int index) override
    {
        return Read(index, 0u, [&](class Card& card) { return card.outputChannels; });
    }
    int NotificationSubscribers(int index) override
    {
        Card* card = TheDriver().Known(index);
        if (!card)
            return 0;
        std::lock_guard lock(card->mutex);
        return int(card->subscribers.size());
    }
    int DiscoveryInstalls() override
    {
        std::lock_guard lock(TheDriver().mutex);
        return TheDriver().installs;
    }
    // Adds no reference; a caller that keeps the card must take one. A removed card gives null.
    IDeckLink* CardObject(int index) override { return TheDriver().Get(index); }
    void HoldScheduling(int index, bool hold) override
    {
        Change(index, [&](class Card& card) { card.holdScheduling = hold;
            card.holdCondition.notify_all(); });
    }
    int SchedulesWaiting(int index) override
    {
        return Read(index, 0, [&](class Card& card) { return card.schedulesWaiting; });
    }
    int DisplayedFrames(int index) override
    {
        return Read(index, 0, [&](class Card& card) { return card.displayed; });
    }
    void HoldPlayout(int index, bool hold) override
    {
        Change(index, [&](class Card& card) {
            card.holdPlayout = hold;
            // Lifting the hold wakes the thread, which finds the frames that fell due meanwhile
            // and sends them one after another without waiting; later ones still wait for their
            // time.
            card.outputCondition.notify_all();
        });
    }
    int PendingPlayout(int index) override
    {
        return Read(index, 0, [&](class Card& card) { return int(card.pending.size()); });
    }
    void Reset() override
    {
        size_t count;
        {
            std::lock_guard lock(TheDriver().mutex);
            // Only the count is read under the lock, because RemoveCard locks the same mutex.
            // Slots that are already empty are skipped there.
            count = TheDriver().cards.size();
        }
        for (size_t i = 0; i < count; ++i)
            RemoveCard(int(i));
        std::map<int, Card*> removed;
        {
            std::lock_guard lock(TheDriver().mutex);
            TheDriver().cards.clear();
            TheDriver().installs = 0;
            // Swapped out so that the releases below run without the driver's mutex, as a release
            // can destroy a card.
            removed.swap(TheDriver().removed);
        }
        // All output threads were joined by the loop above, so none of them still uses a card
        // found through Get. A card the card code still holds lives on until its last reference is
        // released.
        for (const auto& [index, card] : removed)
            card->Release();
    }
};

} // namespace

extern "C" {

// The caller owns the one reference of the new object and must release it. The cards belong to the
// shared driver, so any number of discovery objects and iterators see the same ones.
__attribute__((visibility("default"))) IDeckLinkDiscovery* HalvorenCardCreateDiscovery()
{
    return new Discovery;
}

__attribute__((visibility("default"))) IDeckLinkIterator* HalvorenCardCreateIterator()
{
    return new Iterator;
}

__attribute__((visibility("default"))) Loopback::Control* HalvorenLoopbackCardControl()
{
    // One object for the whole driver, without state of its own; it belongs to the driver and must
    // not be deleted by the test.
    static ControlImpl control;
    return &control;
}
}
