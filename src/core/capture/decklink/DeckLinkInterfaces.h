/*
 * Gives the client and the card driver one shared set of abstract classes, ids and constants;
 * little here runs beyond packing codes and comparing ids. A driver's entry points yield a
 * discovery object or an iterator, these yield IDeckLink cards, and QueryInterface leads from a
 * card to its other interfaces. Captured frames come back through IDeckLinkInputCallback, while
 * played frames and audio are scheduled on IDeckLinkOutput and answered through its two callbacks.
 * Both sides are compiled apart and meet at run time, so the order of virtual methods, their
 * signatures and the constant values are a binary contract: change one and both sides must be
 * rebuilt.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

// The video I/O card interface: the objects a card driver hands out and the callbacks it calls, with
// exactly the calls our card code makes. A driver is a shared library loaded at run time
// (DeckLinkDriver.h); every object is reference counted (AddRef, Release), and QueryInterface
// hands out the other interfaces of one object, adding a reference.
//
// Results are 32-bit codes: 0 success, negative failure. Four-character codes are written 'abcd'
// and stored most significant byte first. Strings returned by the driver are copied into the
// caller's std::string (driver and client are built by the same toolchain).
//
// Threads: the driver calls device arrival and removal, notifications, input callbacks and output
// callbacks on threads of its own; the client may call any object from any thread.
namespace Halvoren {

using HRESULT = int32_t;
// Success is any value that is not negative, so S_FALSE (1) passes a sign test too. Compare with
// S_OK where the difference matters, as at the end of an iterator.
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
// The cast turns the set top bit into the sign: 0x80000001 becomes -2147483647. The numbers differ
// from those Windows gives the same names, so compare by name and never by a Windows value.
inline constexpr HRESULT E_NOTIMPL = int32_t(0x80000001u);
inline constexpr HRESULT E_INVALIDARG = int32_t(0x80000003u);
inline constexpr HRESULT E_NOINTERFACE = int32_t(0x80000004u);
inline constexpr HRESULT E_FAIL = int32_t(0x80000008u);
inline constexpr HRESULT E_ACCESSDENIED = int32_t(0x80000009u);

// Takes an array of exactly five chars, four characters and the terminator, so a literal of
// another length does not compile. "2vuy" gives 0x32767579. Upper and lower case give different
// codes.
constexpr uint32_t FourCC(const char (&code)[5])
{
    // Each char goes through uint8_t first, because a signed char above 0x7F would otherwise
    // extend its sign over the higher bytes. Widening to uint32_t before the shift keeps the top
    // byte out of a signed int.
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 | uint32_t(uint8_t(code[2])) << 8 |
           uint32_t(uint8_t(code[3]));
}

// A plain aggregate of 16 bytes without padding, so comparing the memory compares the whole id.
// REFIID names this type itself and not a reference, so ids are passed by value.
struct CFUUIDBytes {
    uint8_t bytes[16];
    bool operator==(const CFUUIDBytes& other) const { return std::memcmp(bytes, other.bytes, 16) == 0; }
};
using REFIID = CFUUIDBytes;

// Our own interface ids: a fixed prefix and the interface's number.
constexpr CFUUIDBytes MakeInterfaceID(uint8_t number)
{
    // Ids differ in the last byte alone, so each number may be used only once and must fit in 0 to
    // 255.
    return {{0x48, 0x56, 0x43, 0x44, 0x00, 0x01, 0x40, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, number}};
}
// The id COM itself gives IUnknown, written out because it does not follow the prefix of the ids
// below.
inline constexpr CFUUIDBytes IID_IUnknown = {{0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// Numbers 1 to 15 are each taken once. Renumbering one makes QueryInterface in a driver built
// earlier answer for the wrong interface or refuse; a new interface takes 16.
inline constexpr CFUUIDBytes IID_IDeckLink = MakeInterfaceID(1);
inline constexpr CFUUIDBytes IID_IDeckLinkInput = MakeInterfaceID(2);
inline constexpr CFUUIDBytes IID_IDeckLinkOutput = MakeInterfaceID(3);
inline constexpr CFUUIDBytes IID_IDeckLinkConfiguration = MakeInterfaceID(4);
inline constexpr CFUUIDBytes IID_IDeckLinkStatus = MakeInterfaceID(5);
inline constexpr CFUUIDBytes IID_IDeckLinkProfileAttributes = MakeInterfaceID(6);
inline constexpr CFUUIDBytes IID_IDeckLinkNotification = MakeInterfaceID(7);
inline constexpr CFUUIDBytes IID_IDeckLinkNotificationCallback = MakeInterfaceID(8);
inline constexpr CFUUIDBytes IID_IDeckLinkHDMIInputEDID = MakeInterfaceID(9);
inline constexpr CFUUIDBytes IID_IDeckLinkVideoFrame = MakeInterfaceID(10);
inline constexpr CFUUIDBytes IID_IDeckLinkVideoInputFrame = MakeInterfaceID(11);
inline constexpr CFUUIDBytes IID_IDeckLinkVideoFrameMetadataExtensions = MakeInterfaceID(12);
inline constexpr CFUUIDBytes IID_IDeckLinkInputCallback = MakeInterfaceID(13);
inline constexpr CFUUIDBytes IID_IDeckLinkVideoOutputCallback = MakeInterfaceID(14);
inline constexpr CFUUIDBytes IID_IDeckLinkAudioOutputCallback = MakeInterfaceID(15);

using BMDDisplayMode = uint32_t;
using BMDPixelFormat = uint32_t;
using BMDColorspace = uint32_t;
using BMDVideoConnection = uint32_t;
using BMDLinkConfiguration = uint32_t;
using BMDFrameFlags = uint32_t;
using BMDTimeValue = int64_t;
using BMDTimeScale = int64_t;
using BMDDeckLinkAttributeID = uint32_t;
using BMDDeckLinkConfigurationID = uint32_t;
using BMDDeckLinkStatusID = uint32_t;
using BMDDeckLinkFrameMetadataID = uint32_t;
using BMDNotifications = uint32_t;

// Not zero, so a zeroed mode does not compare equal to it. Members holding a mode need this value
// as their explicit initialiser, as sourceMode_ and selectedMode_ have.
inline constexpr BMDDisplayMode bmdModeUnknown = FourCC("iunk");

// Pixel formats.
inline constexpr BMDPixelFormat bmdFormatUnspecified = 0;
inline constexpr BMDPixelFormat bmdFormat8BitYUV = FourCC("2vuy");
// Packs six pixels into 16 bytes, so a pixel has no whole number of bytes and cannot be addressed
// by multiplying its column.
inline constexpr BMDPixelFormat bmdFormat10BitYUV = FourCC("v210");
// A plain number among four-character codes; code that prints a format as four letters has to
// treat it apart.
inline constexpr BMDPixelFormat bmdFormat8BitARGB = 32;
inline constexpr BMDPixelFormat bmdFormat8BitBGRA = FourCC("BGRA");
inline constexpr BMDPixelFormat bmdFormat10BitRGB = FourCC("r210");
inline constexpr BMDPixelFormat bmdFormat12BitRGB = FourCC("R12B");
inline constexpr BMDPixelFormat bmdFormat12BitRGBLE = FourCC("R12L");
// Case separates codes here: the 10-bit pair ends in small l and b, the 12-bit pair above in
// capital L and B.
inline constexpr BMDPixelFormat bmdFormat10BitRGBXLE = FourCC("R10l");
inline constexpr BMDPixelFormat bmdFormat10BitRGBX = FourCC("R10b");
inline constexpr BMDPixelFormat bmdFormatH265 = FourCC("hev1");
inline constexpr BMDPixelFormat bmdFormatDNxHR = FourCC("AVdh");

// Colour spaces (of display modes, input detection and frames).
inline constexpr BMDColorspace bmdColorspaceRec601 = FourCC("r601");
inline constexpr BMDColorspace bmdColorspaceRec709 = FourCC("r709");
inline constexpr BMDColorspace bmdColorspaceRec2020 = FourCC("2020");

// Display-mode flags (IDeckLinkDisplayMode::GetFlags).
inline constexpr uint32_t bmdDisplayModeColorspaceRec601 = 1 << 1;
// Modes report their colour space as bits, while BMDColorspace holds one four-character code. The
// two must be translated, not compared: Rec. 709 is 4 here and 'r709' there.
inline constexpr uint32_t bmdDisplayModeColorspaceRec709 = 1 << 2;
inline constexpr uint32_t bmdDisplayModeColorspaceRec2020 = 1 << 3;

// Connections and SDI links.
inline constexpr BMDVideoConnection bmdVideoConnectionSDI = 1;
inline constexpr BMDVideoConnection bmdVideoConnectionHDMI = 2;
inline constexpr BMDVideoConnection bmdVideoConnectionOpticalSDI = 4;
inline constexpr BMDVideoConnection bmdVideoConnectionComponent = 8;
inline constexpr BMDVideoConnection bmdVideoConnectionComposite = 16;
inline constexpr BMDVideoConnection bmdVideoConnectionSVideo = 32;
// Link configurations are codes and not bits, so compare them with == and never with a mask.
inline constexpr BMDLinkConfiguration bmdLinkConfigurationSingleLink = FourCC("lcsl");
inline constexpr BMDLinkConfiguration bmdLinkConfigurationDualLink = FourCC("lcdl");
inline constexpr BMDLinkConfiguration bmdLinkConfigurationQuadLink = FourCC("lcql");

// Frame flags.
inline constexpr BMDFrameFlags bmdFrameFlagDefault = 0;
inline constexpr BMDFrameFlags bmdFrameContainsHDRMetadata = 1 << 1;
// Written with 1u because bit 31 does not fit a positive int. It can stand beside other flags, so
// test it with &.
inline constexpr BMDFrameFlags bmdFrameHasNoInputSource = 1u << 31;

// Input.
inline constexpr uint32_t bmdVideoInputEnableFormatDetection = 1;
// Event bits combine in one call: 1 | 4 = 5 means that mode and colour space changed together.
inline constexpr uint32_t bmdVideoInputDisplayModeChanged = 1;
inline constexpr uint32_t bmdVideoInputFieldDominanceChanged = 2;
inline constexpr uint32_t bmdVideoInputColorspaceChanged = 4;
// The detected flags join sampling and depth in one number, so test each group by its own bits:
// 10-bit RGB 4:4:4 is 2 | 0x10 = 0x12.
inline constexpr uint32_t bmdDetectedVideoInputYCbCr422 = 1;
inline constexpr uint32_t bmdDetectedVideoInputRGB444 = 2;
inline constexpr uint32_t bmdDetectedVideoInput12BitDepth = 8;
inline constexpr uint32_t bmdDetectedVideoInput10BitDepth = 0x10;
inline constexpr uint32_t bmdDetectedVideoInput8BitDepth = 0x20;
inline constexpr uint32_t bmdAudioSampleRate48kHz = 48000;
// The sample type equals the bits per sample, so type / 8 gives bytes: a 16-bit stereo sample
// frame takes 2 * 2 = 4 bytes, a 32-bit one 8.
inline constexpr uint32_t bmdAudioSampleType16bitInteger = 16;
inline constexpr uint32_t bmdAudioSampleType32bitInteger = 32;

// Output.
inline constexpr uint32_t bmdVideoOutputFlagDefault = 0;
// A code and not zero, unlike the defaults around it, so passing 0 does not ask for this.
inline constexpr uint32_t bmdNoVideoOutputConversion = FourCC("none");
inline constexpr uint32_t bmdAudioOutputStreamContinuous = 0;
inline constexpr uint32_t bmdSupportedVideoModeDefault = 0;

// Attributes, configuration and status items.
inline constexpr BMDDeckLinkAttributeID BMDDeckLinkSupportsHDRMetadata = FourCC("hdrm");
inline constexpr BMDDeckLinkAttributeID BMDDeckLinkSupportsColorspaceMetadata = FourCC("cmet");
inline constexpr BMDDeckLinkAttributeID BMDDeckLinkSupportsDualLinkSDI = FourCC("sdls");
inline constexpr BMDDeckLinkAttributeID BMDDeckLinkSupportsQuadLinkSDI = FourCC("sqls");
inline constexpr BMDDeckLinkAttributeID BMDDeckLinkVideoInputConnections = FourCC("vicn");
inline constexpr BMDDeckLinkAttributeID BMDDeckLinkVideoOutputConnections = FourCC("vocn");
// Shares the code 'vicn' with the attribute above. Both id types are aliases of uint32_t, so the
// compiler accepts either in place of the other; the interface called decides the meaning.
inline constexpr BMDDeckLinkConfigurationID bmdDeckLinkConfigVideoInputConnection = FourCC("vicn");
inline constexpr BMDDeckLinkConfigurationID bmdDeckLinkConfigVideoOutputConnection = FourCC("vocn");
inline constexpr BMDDeckLinkConfigurationID bmdDeckLinkConfigSDIOutputLinkConfiguration = FourCC("solc");
inline constexpr BMDDeckLinkConfigurationID bmdDeckLinkConfig444SDIVideoOutput = FourCC("444o");
inline constexpr BMDDeckLinkStatusID bmdDeckLinkStatusBusy = FourCC("busy");
inline constexpr BMDDeckLinkStatusID bmdDeckLinkStatusCurrentVideoInputMode = FourCC("cvim");
inline constexpr BMDDeckLinkStatusID bmdDeckLinkStatusCurrentVideoInputPixelFormat = FourCC("cvip");
inline constexpr BMDDeckLinkStatusID bmdDeckLinkStatusCurrentVideoOutputMode = FourCC("cvom");
inline constexpr BMDDeckLinkStatusID bmdDeckLinkStatusDetectedVideoInputColorspace = FourCC("dscl");
inline constexpr BMDDeckLinkStatusID bmdDeckLinkStatusDetectedSDILinkConfiguration = FourCC("dslc");
inline constexpr BMDDeckLinkStatusID bmdDeckLinkStatusDetectedVideoInputDynamicRange = FourCC("dsdr");
// Bits of the busy item: a card that captures and plays at once gives 1 | 2 = 3.
inline constexpr uint32_t bmdDeviceCaptureBusy = 1 << 0;
inline constexpr uint32_t bmdDevicePlaybackBusy = 1 << 1;
inline constexpr BMDNotifications bmdStatusChanged = FourCC("stat");
inline constexpr uint32_t bmdDeckLinkHDMIInputEDIDDynamicRange = FourCC("HIDy");
// Zero has no bit to test, so SDR must be found by comparison; masking with it always gives 0.
inline constexpr int64_t bmdDynamicRangeSDR = 0;
inline constexpr int64_t bmdDynamicRangeHDRStaticPQ = 1 << 29;
inline constexpr int64_t bmdDynamicRangeHDRStaticHLG = 1 << 30;

// Frame metadata items.
inline constexpr BMDDeckLinkFrameMetadataID bmdDeckLinkFrameMetadataColorspace = FourCC("cspc");
inline constexpr BMDDeckLinkFrameMetadataID bmdDeckLinkFrameMetadataHDRElectroOpticalTransferFunc = FourCC("eotf");
inline constexpr BMDDeckLinkFrameMetadataID bmdDeckLinkFrameMetadataHDRDisplayPrimariesRedX = FourCC("hdrx");
inline constexpr BMDDeckLinkFrameMetadataID bmdDeckLinkFrameMetadataHDRDisplayPrimariesRedY = FourCC("hdry");
inline constexpr BMDDeckLinkFrameMetadataID bmdDeckLinkFrameMetadataHDRDisplayPrimariesGreenX = FourCC("hdgx");
inline constexpr BMDDeckLinkFrameMetadataID bmdDeckLinkFrameMetadataHDRDisplayPrimariesGreenY = FourCC("hdgy");
inline constexpr BMDDeckLinkFrameMetadataID bmdDeckLinkFrameMetadataHDRDisplayPrimariesBlueX = FourCC("hdbx");
inline constexpr BMDDeckLinkFrameMetadataID bmdDeckLinkFrameMetadataHDRDisplayPrimariesBlueY = FourCC("hdby");
inline constexpr BMDDeckLinkFrameMetadataID bmdDeckLinkFrameMetadataHDRWhitePointX = FourCC("hdwx");
inline constexpr BMDDeckLinkFrameMetadataID bmdDeckLinkFrameMetadataHDRWhitePointY = FourCC("hdwy");
// The two luminance codes follow no common pattern: hdml is the maximum, hmil the minimum.
inline constexpr BMDDeckLinkFrameMetadataID bmdDeckLinkFrameMetadataHDRMaxDisplayMasteringLuminance = FourCC("hdml");
inline constexpr BMDDeckLinkFrameMetadataID bmdDeckLinkFrameMetadataHDRMinDisplayMasteringLuminance = FourCC("hmil");
inline constexpr BMDDeckLinkFrameMetadataID bmdDeckLinkFrameMetadataHDRMaximumContentLightLevel = FourCC("mcll");
inline constexpr BMDDeckLinkFrameMetadataID bmdDeckLinkFrameMetadataHDRMaximumFrameAverageLightLevel = FourCC("fall");

// The root of nearly every interface here. Objects are shared by count, so a holder balances each
// reference it owns with one Release and does not touch the pointer afterwards.
class IUnknown {
public:
    // The result is untyped: an implementer must convert its pointer to the requested interface
    // before storing it, since with several bases the address can differ, and the caller casts it
    // back to that same interface.
    virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    // Protected, so deleting through an interface pointer does not compile and the implementing
    // class frees itself. Being virtual it also takes room in the method table, so removing it
    // would shift the methods of derived interfaces.
    virtual ~IUnknown() = default;
};

class IDeckLinkDisplayMode : public IUnknown {
public:
    virtual BMDDisplayMode GetDisplayMode() = 0;
    virtual long GetWidth() = 0;
    virtual long GetHeight() = 0;
    // The rate is timeScale / frameDuration, kept as a fraction to stay exact: 30000 / 1001 is
    // about 29.97, 25000 / 1000 is 25. Check the result and a zero duration before dividing.
    virtual HRESULT GetFrameRate(BMDTimeValue* frameDuration, BMDTimeScale* timeScale) = 0;
    virtual uint32_t GetFlags() = 0;
};

// Runs forward once and has no reset; a second pass needs a new iterator.
class IDeckLinkDisplayModeIterator : public IUnknown {
public:
    // S_FALSE and null at the end.
    virtual HRESULT Next(IDeckLinkDisplayMode** mode) = 0;
};

class IDeckLinkVideoFrame : public IUnknown {
public:
    virtual long GetWidth() = 0;
    virtual long GetHeight() = 0;
    // The distance between row starts, which can exceed the visible pixels. Step rows by this and
    // not by width: a 1920-pixel v210 row takes 1920 / 6 * 16 = 5120 bytes.
    virtual long GetRowBytes() = 0;
    virtual BMDPixelFormat GetPixelFormat() = 0;
    virtual BMDFrameFlags GetFlags() = 0;
    // Gives only an address. The readable size is GetRowBytes() * GetHeight(), and the layout
    // follows from GetPixelFormat().
    virtual HRESULT GetBytes(void** buffer) = 0;
    virtual HRESULT GetTimecode(uint32_t format, void** timecode) = 0;
    virtual HRESULT GetAncillaryData(void** ancillary) = 0;
};

// Adds no calls, but its own type and id keep other frames from being passed where a captured one
// is expected.
class IDeckLinkVideoInputFrame : public IDeckLinkVideoFrame {};

// An id does not tell the type of its value, so the caller must pick the getter that fits the
// item.
class IDeckLinkVideoFrameMetadataExtensions : public IUnknown {
public:
    virtual HRESULT GetInt(BMDDeckLinkFrameMetadataID id, int64_t* value) = 0;
    virtual HRESULT GetFloat(BMDDeckLinkFrameMetadataID id, double* value) = 0;
    virtual HRESULT GetFlag(BMDDeckLinkFrameMetadataID id, bool* value) = 0;
    virtual HRESULT GetString(BMDDeckLinkFrameMetadataID id, std::string* value) = 0;
    virtual HRESULT GetBytes(BMDDeckLinkFrameMetadataID id, void* buffer, uint32_t* size) = 0;
};

class IDeckLinkAudioInputPacket : public IUnknown {
public:
    // Counts sample frames, one sample for each channel. The packet carries neither format nor
    // byte size, so the receiver must remember what it gave EnableAudioInput: 1600 frames of
    // 16-bit stereo are 1600 * 2 * 2 = 6400 bytes.
    virtual long GetSampleFrameCount() = 0;
    virtual HRESULT GetBytes(void** buffer) = 0;
};

// Implemented by the client and held by the driver, which is why DeckLinkInputDevice carries its
// own reference count.
class IDeckLinkInputCallback : public IUnknown {
public:
    virtual HRESULT VideoInputFormatChanged(uint32_t events, IDeckLinkDisplayMode* newMode, uint32_t detectedFlags) = 0;
    virtual HRESULT VideoInputFrameArrived(IDeckLinkVideoInputFrame* frame, IDeckLinkAudioInputPacket* audio) = 0;
};

class IDeckLinkVideoOutputCallback : public IUnknown {
public:
    // Until this reports a scheduled frame, the card may still be reading its pixels, so the
    // buffer must not be reused before.
    virtual HRESULT ScheduledFrameCompleted(IDeckLinkVideoFrame* frame, int32_t result) = 0;
    virtual HRESULT ScheduledPlaybackHasStopped() = 0;
};

class IDeckLinkAudioOutputCallback : public IUnknown {
public:
    virtual HRESULT RenderAudioSamples(bool preroll) = 0;
};

class IDeckLinkInput : public IUnknown {
public:
    virtual HRESULT GetDisplayMode(BMDDisplayMode mode, IDeckLinkDisplayMode** result) = 0;
    virtual HRESULT GetDisplayModeIterator(IDeckLinkDisplayModeIterator** iterator) = 0;
    // Without bmdVideoInputEnableFormatDetection in flags, the driver does not report signal
    // changes through VideoInputFormatChanged.
    virtual HRESULT EnableVideoInput(BMDDisplayMode mode, BMDPixelFormat format, uint32_t flags) = 0;
    virtual HRESULT DisableVideoInput() = 0;
    virtual HRESULT EnableAudioInput(uint32_t sampleRate, uint32_t sampleType, uint32_t channelCount) = 0;
    virtual HRESULT DisableAudioInput() = 0;
    // Comes after enabling the inputs and setting the callback, so that the first frames have a
    // receiver.
    virtual HRESULT StartStreams() = 0;
    virtual HRESULT StopStreams() = 0;
    virtual HRESULT FlushStreams() = 0;
    virtual HRESULT SetCallback(IDeckLinkInputCallback* callback) = 0;
};

class IDeckLinkOutput : public IUnknown {
public:
    // Gives two answers: the return value tells whether the query worked, *supported whether the
    // mode can be used. Read the second only after the first succeeded.
    virtual HRESULT DoesSupportVideoMode(BMDVideoConnection connection, BMDDisplayMode mode, BMDPixelFormat format,
                                         uint32_t conversion, uint32_t flags, BMDDisplayMode* actualMode,
                                         bool* supported) = 0;
    virtual HRESULT GetDisplayMode(BMDDisplayMode mode, IDeckLinkDisplayMode** result) = 0;
    virtual HRESULT GetDisplayModeIterator(IDeckLinkDisplayModeIterator** iterator) = 0;
    // Takes no pixel format, unlike the input side; each scheduled frame brings its own.
    virtual HRESULT EnableVideoOutput(BMDDisplayMode mode, uint32_t flags) = 0;
    virtual HRESULT DisableVideoOutput() = 0;
    virtual HRESULT EnableAudioOutput(uint32_t sampleRate, uint32_t sampleType, uint32_t channelCount,
                                      uint32_t streamType) = 0;
    virtual HRESULT DisableAudioOutput() = 0;
    virtual HRESULT SetScheduledFrameCompletionCallback(IDeckLinkVideoOutputCallback* callback) = 0;
    virtual HRESULT SetAudioCallback(IDeckLinkAudioOutputCallback* callback) = 0;
    // Times count units of 1 / timeScale second. At 30000 / 1001, frame n is shown at n * 1001 for
    // 1001 units of scale 30000; whole numbers keep long playback from drifting.
    virtual HRESULT ScheduleVideoFrame(IDeckLinkVideoFrame* frame, BMDTimeValue displayTime,
                                       BMDTimeValue displayDuration, BMDTimeScale timeScale) = 0;
    // The driver may accept fewer sample frames than offered. *written tells how many, and the
    // caller must offer the rest again.
    virtual HRESULT ScheduleAudioSamples(void* buffer, uint32_t sampleFrameCount, BMDTimeValue streamTime,
                                         BMDTimeScale timeScale, uint32_t* written) = 0;
    virtual HRESULT StartScheduledPlayback(BMDTimeValue startTime, BMDTimeScale timeScale, double speed) = 0;
    virtual HRESULT StopScheduledPlayback(BMDTimeValue stopTime, BMDTimeValue* actualStopTime,
                                          BMDTimeScale timeScale) = 0;
    // The answer is in the scale the caller asks for: half a second at scale 48000 is 24000.
    virtual HRESULT GetScheduledStreamTime(BMDTimeScale timeScale, BMDTimeValue* streamTime, double* speed) = 0;
};

class IDeckLinkConfiguration : public IUnknown {
public:
    virtual HRESULT SetFlag(BMDDeckLinkConfigurationID id, bool value) = 0;
    virtual HRESULT SetInt(BMDDeckLinkConfigurationID id, int64_t value) = 0;
    virtual HRESULT GetInt(BMDDeckLinkConfigurationID id, int64_t* value) = 0;
    // Settings made above act on the running card; this call stores them so that they outlast it.
    virtual HRESULT WriteConfigurationToPreferences() = 0;
};

class IDeckLinkStatus : public IUnknown {
public:
    virtual HRESULT GetInt(BMDDeckLinkStatusID id, int64_t* value) = 0;
};

class IDeckLinkProfileAttributes : public IUnknown {
public:
    virtual HRESULT GetFlag(BMDDeckLinkAttributeID id, bool* value) = 0;
    virtual HRESULT GetInt(BMDDeckLinkAttributeID id, int64_t* value) = 0;
};

class IDeckLinkNotificationCallback : public IUnknown {
public:
    // The two parameters are bare numbers whose meaning depends on topic, so check topic first.
    virtual HRESULT Notify(BMDNotifications topic, uint64_t param1, uint64_t param2) = 0;
};

class IDeckLinkNotification : public IUnknown {
public:
    virtual HRESULT Subscribe(BMDNotifications topic, IDeckLinkNotificationCallback* callback) = 0;
    // Takes the same topic and callback pair that was given to Subscribe.
    virtual HRESULT Unsubscribe(BMDNotifications topic, IDeckLinkNotificationCallback* callback) = 0;
};

class IDeckLinkHDMIInputEDID : public IUnknown {
public:
    virtual HRESULT SetInt(uint32_t id, int64_t value) = 0;
    // SetInt only prepares values; this call writes them to the card's memory for the source to
    // read.
    virtual HRESULT WriteToEEPROM() = 0;
};

class IDeckLink : public IUnknown {
public:
    virtual HRESULT GetModelName(std::string* name) = 0;
    virtual HRESULT GetDisplayName(std::string* name) = 0;
};

// Repeats the three IUnknown methods without deriving from it, so a pointer to this does not
// convert to IUnknown*, and a change to those methods must be made here too.
class IDeckLinkDeviceNotificationCallback {
public:
    virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    // The pointer is lent for the call; whoever keeps the card longer must AddRef it.
    virtual HRESULT DeckLinkDeviceArrived(IDeckLink* card) = 0;
    virtual HRESULT DeckLinkDeviceRemoved(IDeckLink* card) = 0;

protected:
    virtual ~IDeckLinkDeviceNotificationCallback() = default;
};

class IDeckLinkDiscovery : public IUnknown {
public:
    // Reports every card present, then every arrival and removal, until uninstalled.
    virtual HRESULT InstallDeviceNotifications(IDeckLinkDeviceNotificationCallback* callback) = 0;
    virtual HRESULT UninstallDeviceNotifications() = 0;
};

class IDeckLinkIterator : public IUnknown {
public:
    virtual HRESULT Next(IDeckLink** card) = 0;
};

// The two entry points a driver library exports (C linkage, these names).
extern "C" {
using HalvorenCardCreateDiscoveryFunction = IDeckLinkDiscovery* (*)();
using HalvorenCardCreateIteratorFunction = IDeckLinkIterator* (*)();
}
// Looked up by text at run time, so a name that differs from the library's export shows only when
// the driver is loaded, not when linking.
inline constexpr const char* kCardDriverDiscoverySymbol = "HalvorenCardCreateDiscovery";
inline constexpr const char* kCardDriverIteratorSymbol = "HalvorenCardCreateIterator";

} // namespace Halvoren
