// The output device on the PulseAudio client API. The server converts the stream's format to the
// sink's, so the "converter" is the stream's own sample spec; the stream's write callback is the
// real-time callback; the sink's channel map is the device's preferred channel layout.
#include "audio/AudioPlaybackDevice.h"

#include <atomic>

#include <cmath>
#include <cstring>
#include <ctime>

#include <pthread.h>
#include <pulse/pulseaudio.h>

#include "audio/AudioDeviceBuffer.h"
#include "log/Logger.h"
#include "rtc/base/TimeUtils.h"

namespace Halvoren::Stream {

namespace {

constexpr const char* kCategory = "AudioPlaybackDevice";
constexpr const char* kMixerCategory = "AudioMixer";
// Size expected of the caller's name and guid buffers. CopyName() and PlayoutDeviceName() clear
// the full 128 bytes, however short the text is.
constexpr size_t kNameSize = 128;
// The limit counts the extra default entry at the front of the list as well. Going over it fails
// the whole listing instead of cutting it short.
constexpr size_t kMaxDevices = 64;
// Ten milliseconds at 48 kHz.
constexpr uint32_t kFramesPer10Ms = 480;
constexpr int kWorkerWaitMs = 40;

// Replaces bytes outside printable ASCII with a dot, so that a numeric status cannot put control
// characters into the log.
char Printable(int byte)
{
    return byte >= 0x20 && byte < 0x7f ? static_cast<char>(byte) : '.';
}

// A failed server call in the one form every status error is logged in.
void LogStatus(const char* category, const char* message, int status)
{
    // The status is printed as four characters, high byte first, then in hex and decimal.
    // PulseAudio's codes are small numbers, so PA_ERR_NOENTITY shows as "message: .... (0x5/5)".
    LOG(Logger::Error, category, "%s: %c%c%c%c (0x%x/%d)", message, Printable((status >> 24) & 0xff),
        Printable((status >> 16) & 0xff), Printable((status >> 8) & 0xff), Printable(status & 0xff),
        static_cast<unsigned>(status), status);
}

// The four characters of a sample format's family, as format IDs are written.
const char* FormatID(int format)
{
    // Callers index the result from 0 to 3, so each string returned here must have four
    // characters. Unlisted values read as lpcm, which makes this a text for the log; IsLinearPCM()
    // is the real test.
    switch (format) {
    case PA_SAMPLE_ALAW:
        return "alaw";
    case PA_SAMPLE_ULAW:
        return "ulaw";
    case PA_SAMPLE_INVALID:
        return "????";
    default:
        return "lpcm";
    }
}

bool IsLinearPCM(int format)
{
    // The range test also rejects PA_SAMPLE_INVALID, which is negative.
    return format >= 0 && format < PA_SAMPLE_MAX && format != PA_SAMPLE_ALAW && format != PA_SAMPLE_ULAW;
}

void CopyName(char* target, const std::string& text)
{
    // Clearing the whole buffer and copying at most 127 bytes guarantees a terminator. Longer text
    // is cut there.
    std::memset(target, 0, kNameSize);
    std::strncpy(target, text.c_str(), kNameSize - 1);
}

// One side speaker is enough. The answer decides whether the rear positions count as the surround
// pair or as a separate rear pair.
bool HasSideChannels(const std::vector<int>& positions)
{
    for (int position : positions)
        if (position == PA_CHANNEL_POSITION_SIDE_LEFT || position == PA_CHANNEL_POSITION_SIDE_RIGHT)
            return true;
    return false;
}

} // namespace

// Nothing is connected or allocated by hand here; Init() does that, and a failed Init() can be
// repeated.
AudioPlaybackDevice::AudioPlaybackDevice()
{
    LOG(Logger::Debug, kCategory, "Creating AudioPlaybackDevice");
}

AudioPlaybackDevice::~AudioPlaybackDevice()
{
    LOG(Logger::Debug, kCategory, "Destroying AudioPlaybackDevice");
    // A device destroyed while playing must still stop its worker and stream first.
    if (playing_ || worker_.joinable()) {
        // With the flag set, StopPlayout() would return early and leave worker_ joinable, and
        // destroying a joinable std::thread ends the program.
        preventPlaybackStop = false;
        StopPlayout();
    }
    // Runs after the stop because Terminate() refuses while playing_ is set. On a device that was
    // not initialized it returns at once.
    if (!shutDown_)
        Terminate();
    renderPath_.Free();
}

int32_t AudioPlaybackDevice::ActiveAudioLayer(RTC::AudioDeviceModule::AudioLayer& audioLayer) const
{
    audioLayer = RTC::AudioDeviceModule::kPlatformDefaultAudio;
    return 0;
}

// Prepares the render path, connects to the sound server and subscribes to its events, in that
// order. initialized_ is set last, so after a failure the next call goes through the steps again,
// while a call after success does nothing.
RTC::AudioDeviceGeneric::InitStatus AudioPlaybackDevice::Init()
{
    std::lock_guard lock(deviceMutex_);
    if (initialized_)
        return InitStatus::OK;
    shutDown_ = false;
    if (!renderPath_.Initialize())
        return InitStatus::OTHER_ERROR;
    std::string error;
    if (!connection_.Connect("Halvoren", error)) {
        // A machine without a sound server still joins rooms, only silently: one warning says so, later
        // attempts only at debug level.
        static std::atomic<bool> warned {false};
        // exchange() returns the earlier value: false the first time, which picks Warning, and
        // true from then on, which picks Debug. Being static, the flag is shared by all devices in
        // the process.
        LOG(warned.exchange(true) ? Logger::Debug : Logger::Warning, kCategory,
            "No sound server, room audio will not play: %s", error.c_str());
        return InitStatus::PLAYOUT_ERROR;
    }
    // A missing subscription is logged but not fatal. Playback can go on, but then no event tells
    // of a removed sink or a changed format.
    if (!connection_.SetEventHandler(
            [this](int facility, int type, uint32_t index) { OnServerEvent(facility, type, index); }))
        LogStatus(kCategory, "Failed to add property listener for kAudioHardwarePropertyDevices",
                  pa_context_errno(connection_.Context()));
    initialized_ = true;
    return InitStatus::OK;
}

// Undoes Init(). It succeeds when there is nothing to undo and refuses during playback, so
// StopPlayout() has to come first.
int32_t AudioPlaybackDevice::Terminate()
{
    if (!initialized_)
        return 0;
    if (playing_) {
        LOG(Logger::Error, kCategory, "Failed to terminate: playback must be stopped");
        return -1;
    }
    std::lock_guard lock(deviceMutex_);
    // The handler goes first, so that no server event starts a new device check while the stream
    // and names are being cleared.
    if (!connection_.SetEventHandler(nullptr))
        LogStatus(kCategory, "Failed to remove property listener for kAudioHardwarePropertyDevices",
                  pa_context_errno(connection_.Context()));
    {
        // The loop thread uses the stream and openDeviceName_, so both change under its lock. The
        // braces release that lock before Disconnect() is called below.
        PulseAudioConnection::Locker loop(connection_);
        DestroyStreamLocked();
        openDeviceName_.clear();
    }
    initialized_ = false;
    shutDown_ = true;
    // The device choice is forgotten too: after another Init(), InitPlayout() returns -1 until
    // SetPlayoutDevice() has been called again.
    outputDeviceSpecified_ = false;
    outputDeviceIndex_ = 0;
    outputDeviceName_.clear();
    deviceOutputChannels_ = 0;
    connection_.Disconnect();
    return 0;
}

bool AudioPlaybackDevice::Initialized() const
{
    return initialized_;
}

// Fills names with server names and returns their number, 0 for none or -1 on failure. The default
// comes first and then appears again in its normal place: sinks A and B with B as default give B,
// A, B and the result 3. If the default is not among the devices there is no extra entry, and
// index 0 is simply the first device.
int AudioPlaybackDevice::GetDeviceList(Scope scope, std::vector<std::string>& names)
{
    names.clear();
    const auto defaultName =
        scope == Scope::Output ? connection_.DefaultSinkName() : connection_.DefaultSourceName();
    if (!defaultName) {
        // Once the connection has ended, a fixed code is logged instead of asking the context for
        // its last error.
        LogStatus(kCategory, "Failed to get property kAudioHardwarePropertyDefaultDevice",
                  connection_.Connected() ? pa_context_errno(connection_.Context()) : PA_ERR_CONNECTIONTERMINATED);
        return -1;
    }
    const auto devices = scope == Scope::Output ? connection_.Sinks() : connection_.Sources();
    if (!devices) {
        LogStatus(kCategory, "Failed to get property kAudioHardwarePropertyDevices",
                  pa_context_errno(connection_.Context()));
        return -1;
    }
    // These pointers lead into *devices, which stays unchanged until the function returns.
    std::vector<const PulseDeviceInfo*> listed;
    for (const PulseDeviceInfo& device : *devices)
        if (!device.isMonitor) // a sink's monitor is no input device of its own
            listed.push_back(&device);
    bool defaultListed = false;
    // The comparison uses the filtered list, so a default input that is really a monitor counts as
    // unknown.
    for (const PulseDeviceInfo* device : listed)
        defaultListed = defaultListed || device->name == *defaultName;
    if (defaultListed)
        names.push_back(*defaultName);
    else
        LOG(Logger::Warning, kCategory, "%s: default device unknown", "GetDeviceList");
    if (listed.empty()) {
        LOG(Logger::Warning, kCategory, "No devices");
        return 0;
    }
    for (const PulseDeviceInfo* device : listed) {
        // names still holds 64 entries at this point, but the -1 tells callers not to use them.
        if (names.size() >= kMaxDevices) {
            LOG(Logger::Error, kCategory, "Device list is not long enough");
            return -1;
        }
        names.push_back(device->name);
    }
    return static_cast<int>(names.size());
}

int16_t AudioPlaybackDevice::PlayoutDevices()
{
    std::vector<std::string> names;
    // The list's limit of 64 keeps the count well within int16_t, and -1 passes through as the
    // failure value.
    return static_cast<int16_t>(GetDeviceList(Scope::Output, names));
}

int16_t AudioPlaybackDevice::RecordingDevices()
{
    std::vector<std::string> names;
    return static_cast<int16_t>(GetDeviceList(Scope::Input, names));
}

// Turns a list index into a readable name and the server's own name for the device. The list is
// read anew on each call, so an index is good only as long as neither the devices nor the default
// change.
int AudioPlaybackDevice::GetDeviceInfo(Scope scope, uint16_t index, char* name, char* guid, bool* isDefault)
{
    std::vector<std::string> names;
    const int count = GetDeviceList(scope, names);
    if (count < 0)
        return -1;
    if (count == 0) {
        LOG(Logger::Error, kCategory, "No devices");
        return -1;
    }
    if (index >= names.size())
        return -1;
    bool indexIsDefault = false;
    if (index == 0) {
        const auto defaultName = connection_.DefaultSinkName();
        if (!defaultName) {
            LogStatus(kCategory, "Failed to get property kAudioHardwarePropertyDefaultDevice",
                      pa_context_errno(connection_.Context()));
            return -1;
        }
        // Index 0 is the default only when the list had that extra front entry; the default is
        // therefore asked for again and compared with names[0].
        indexIsDefault = !defaultName->empty() && *defaultName == names[0];
        if (!indexIsDefault)
            LOG(Logger::Warning, kCategory, "No default device exists");
    }
    if (isDefault)
        *isDefault = indexIsDefault;
    const auto device = connection_.SinkByName(names[index]);
    if (!device) {
        LogStatus(kCategory, "Failed to get property kAudioDevicePropertyDeviceName",
                  pa_context_errno(connection_.Context()));
        return -1;
    }
    // In the list B, A, B, index 0 reads "Default: " plus B's description, while index 2 reads the
    // description alone. Both give the same guid.
    CopyName(name, indexIsDefault ? "Default: " + device->description : device->description);
    if (guid)
        CopyName(guid, device->name);
    return 0;
}

int32_t AudioPlaybackDevice::PlayoutDeviceName(uint16_t index, char* name, char* guid)
{
    // A failed listing gives -1, and as both sides are compared as int, any index is then at least
    // that large and is refused.
    if (!name || index >= PlayoutDevices())
        return -1;
    // Cleared before the lookup, so that a later failure leaves empty strings and not old
    // contents. A null guid is allowed and skipped.
    std::memset(name, 0, kNameSize);
    if (guid)
        std::memset(guid, 0, kNameSize);
    return GetDeviceInfo(Scope::Output, index, name, guid, nullptr);
}

int32_t AudioPlaybackDevice::RecordingDeviceName(uint16_t, char*, char*)
{
    return -1;
}

// Records the choice without opening anything; the sink is looked up when the speaker or the
// playout is initialized. Once playout is initialized the choice is fixed until StopPlayout().
int32_t AudioPlaybackDevice::SetPlayoutDevice(uint16_t index)
{
    std::lock_guard lock(deviceMutex_);
    if (playoutInitialized_)
        return -1;
    std::vector<std::string> names;
    // A failed listing is turned into 0 devices, and the range check below then refuses every
    // index, 0 included.
    const int count = std::max(GetDeviceList(Scope::Output, names), 0);
    LOG(Logger::Debug, kCategory, "Number of available audio output devices: %u", static_cast<unsigned>(count));
    if (static_cast<int>(index) > count - 1) {
        LOG(Logger::Error, kCategory, "Device index is out of range [0,%u]", static_cast<unsigned>(count - 1));
        return -1;
    }
    outputDeviceIndex_ = index;
    outputDeviceSpecified_ = true;
    return 0;
}

// Finds out by really initializing, starting and stopping. It must be called without deviceMutex_,
// which the three methods take themselves, and while idle: during playback InitPlayout() refuses
// and the stop ends the running stream, unless stopping is prevented.
int32_t AudioPlaybackDevice::PlayoutIsAvailable(bool& available)
{
    available = true;
    const bool initFailed = InitPlayout() == -1;
    const bool startFailed = StartPlayout() == -1;
    const bool stopFailed = StopPlayout() == -1;
    // The three results are collected first, so the stop is attempted even after a failed start,
    // and no initialized playout is left behind by that.
    if (initFailed || startFailed || stopFailed)
        available = false;
    return 0;
}

int32_t AudioPlaybackDevice::RecordingIsAvailable(bool& available)
{
    available = false;
    return 0;
}

// Playout only: the recording side and the Windows device kinds are refused.
int32_t AudioPlaybackDevice::SetPlayoutDevice(RTC::AudioDeviceModule::WindowsDeviceType) { return -1; }
int32_t AudioPlaybackDevice::SetRecordingDevice(uint16_t) { return -1; }
int32_t AudioPlaybackDevice::SetRecordingDevice(RTC::AudioDeviceModule::WindowsDeviceType) { return -1; }
int32_t AudioPlaybackDevice::InitRecording() { return -1; }
bool AudioPlaybackDevice::RecordingIsInitialized() const { return false; }
int32_t AudioPlaybackDevice::StartRecording() { return -1; }
int32_t AudioPlaybackDevice::StopRecording() { return -1; }
bool AudioPlaybackDevice::Recording() const { return false; }
int32_t AudioPlaybackDevice::InitMicrophone() { return -1; }
bool AudioPlaybackDevice::MicrophoneIsInitialized() const { return false; }
int32_t AudioPlaybackDevice::MicrophoneVolumeIsAvailable(bool& available)
{
    available = false;
    return -1;
}
int32_t AudioPlaybackDevice::SetMicrophoneVolume(uint32_t) { return -1; }
int32_t AudioPlaybackDevice::MicrophoneVolume(uint32_t&) const { return -1; }
int32_t AudioPlaybackDevice::MaxMicrophoneVolume(uint32_t&) const { return -1; }
int32_t AudioPlaybackDevice::MinMicrophoneVolume(uint32_t&) const { return -1; }
int32_t AudioPlaybackDevice::MicrophoneMuteIsAvailable(bool& available)
{
    available = false;
    return -1;
}
int32_t AudioPlaybackDevice::SetMicrophoneMute(bool) { return -1; }
int32_t AudioPlaybackDevice::MicrophoneMute(bool&) const { return -1; }
int32_t AudioPlaybackDevice::StereoRecordingIsAvailable(bool& available)
{
    available = false;
    return -1;
}
int32_t AudioPlaybackDevice::SetStereoRecording(bool) { return -1; }
int32_t AudioPlaybackDevice::StereoRecording(bool&) const { return -1; }

// The engine's own buffer type is not used: the module attaches ours.
void AudioPlaybackDevice::AttachAudioBuffer(RTC::AudioDeviceBuffer*) {}

// Resolves the chosen index to a sink and remembers its name and channel count. deviceMutex_ is
// held by the caller. On failure the names from an earlier successful call stay in place.
int AudioPlaybackDevice::OpenSelectedDeviceLocked()
{
    std::vector<std::string> names;
    const int count = GetDeviceList(Scope::Output, names);
    if (count < 0)
        return -1;
    if (count == 0) {
        LOG(Logger::Error, kCategory, "%s: no devices", "InitDevice");
        return -1;
    }
    std::string chosen;
    if (outputDeviceIndex_ == 0) {
        const auto defaultName = connection_.DefaultSinkName();
        if (!defaultName) {
            LogStatus(kCategory, "Failed to get property kAudioHardwarePropertyDefaultDevice",
                      pa_context_errno(connection_.Context()));
            return -1;
        }
        chosen = *defaultName;
        // If the default is unset or is not the list's front entry, the first listed sink is used,
        // so index 0 still plays somewhere.
        if (chosen.empty() || names[0] != chosen) {
            LOG(Logger::Warning, kCategory, "No default device exists");
            chosen = names[0];
        }
    } else if (outputDeviceIndex_ < names.size()) {
        chosen = names[outputDeviceIndex_];
    } else {
        LOG(Logger::Error, kCategory, "Device index is out of range [0,%u]", static_cast<unsigned>(count - 1));
        return -1;
    }
    // The sink may have vanished since the listing, so this lookup can fail even for a valid
    // index.
    const auto device = connection_.SinkByName(chosen);
    if (!device) {
        LogStatus(kCategory, "Failed to get property kAudioDevicePropertyDeviceName",
                  pa_context_errno(connection_.Context()));
        return -1;
    }
    outputDeviceName_ = device->name;
    {
        // A second copy of the name, for the loop thread: OnServerEvent() reads it under the loop
        // lock and does not take deviceMutex_. The cleared flag allows one removal warning for the
        // newly opened sink.
        PulseAudioConnection::Locker loop(connection_);
        openDeviceName_ = device->name;
        openDeviceGoneReported_ = false;
    }
    LOG(Logger::Debug, kCategory, "Output device: %s | %s", device->vendor.c_str(), device->description.c_str());
    LOG(Logger::Debug, kCategory, "No process has exclusive control of device");
    deviceOutputChannels_ = static_cast<uint16_t>(device->positions.size());
    LOG(Logger::Debug, kCategory, "Output channels: %u", static_cast<unsigned>(deviceOutputChannels_));
    return 0;
}

int AudioPlaybackDevice::InitSpeakerLocked()
{
    // Opening another sink during playback would make the event checks follow a device the stream
    // does not play on.
    if (playing_)
        return -1;
    return OpenSelectedDeviceLocked() == 0 ? 0 : -1;
}

// Takes deviceMutex_ itself; code that already holds it, such as InitPlayout(), uses
// InitSpeakerLocked().
int32_t AudioPlaybackDevice::InitSpeaker()
{
    std::lock_guard lock(deviceMutex_);
    return InitSpeakerLocked();
}

bool AudioPlaybackDevice::SpeakerIsInitialized() const
{
    return !outputDeviceName_.empty();
}

int32_t AudioPlaybackDevice::SpeakerVolumeIsAvailable(bool& available)
{
    // Asking has a side effect: a device that is not open yet is opened here.
    available = SpeakerIsInitialized() || InitSpeaker() == 0;
    return 0;
}

int32_t AudioPlaybackDevice::SetSpeakerVolume(uint32_t volume)
{
    if (!SpeakerIsInitialized()) {
        LOG(Logger::Warning, kCategory, "Device ID has not been set");
        return -1;
    }
    LOG(Logger::Debug, kCategory, "Setting audio playback volume to %u", volume);
    std::lock_guard lock(deviceMutex_);
    // Volumes run from 0 to 255 and larger ones are held at full: 51 gives 0.2, which becomes
    // 13107 of the server's 65536 below, and 300 gives the full 65536.
    const float scalar = std::min(1.0f, static_cast<float>(volume) / 255.0f);
    const auto device = connection_.SinkByName(outputDeviceName_);
    if (!device || device->volumes.empty()) {
        LOG(Logger::Warning, kCategory, "Unable to set a volume on any output channel");
        return -1;
    }
    const auto value = static_cast<uint32_t>(std::lround(scalar * PA_VOLUME_NORM));
    // The vector must have one entry per sink channel. All get the same value, so a balance set
    // between channels is levelled.
    if (!connection_.SetSinkVolume(outputDeviceName_, std::vector<uint32_t>(device->volumes.size(), value))) {
        LogStatus(kMixerCategory, "Failed to set property kAudioDevicePropertyVolumeScalar",
                  pa_context_errno(connection_.Context()));
        return -1;
    }
    return 0;
}

// Common lookup of the volume and mute getters. Failures are logged here, so callers just return
// -1; property serves as log text only.
std::optional<PulseDeviceInfo> AudioPlaybackDevice::MixerSink(const char* property) const
{
    if (!SpeakerIsInitialized()) {
        LOG(Logger::Warning, kCategory, "Device ID has not been set");
        return std::nullopt;
    }
    // The getters are const by their interface, while the connection's queries are not, hence the
    // cast.
    auto* self = const_cast<AudioPlaybackDevice*>(this);
    auto device = self->connection_.SinkByName(outputDeviceName_);
    if (!device)
        LogStatus(kMixerCategory, (std::string("Failed to get property ") + property).c_str(),
                  pa_context_errno(self->connection_.Context()));
    return device;
}

int32_t AudioPlaybackDevice::SpeakerVolume(uint32_t& volume) const
{
    const auto device = MixerSink("kAudioDevicePropertyVolumeScalar");
    if (!device)
        return -1;
    if (device->volumes.empty()) {
        LOG(Logger::Warning, kCategory, "Unable to get a volume on any channel");
        return -1;
    }
    // Averages the channels: 65536 and 32768 give 1.0 and 0.5, a mean of 0.75, and the reported
    // volume is 191 (191.25 rounded).
    double sum = 0;
    for (uint32_t value : device->volumes)
        sum += static_cast<double>(value) / PA_VOLUME_NORM;
    const double scalar = sum / static_cast<double>(device->volumes.size());
    volume = static_cast<uint32_t>(std::lround(255.0 * scalar));
    LOG(Logger::Debug, kCategory, "Audio playback volume: %f", scalar);
    return 0;
}

int32_t AudioPlaybackDevice::MaxSpeakerVolume(uint32_t& maxVolume) const
{
    // Has to match the 255 used for scaling in SetSpeakerVolume() and SpeakerVolume().
    maxVolume = 255;
    return 0;
}

int32_t AudioPlaybackDevice::MinSpeakerVolume(uint32_t& minVolume) const
{
    minVolume = 0;
    return 0;
}

int32_t AudioPlaybackDevice::SpeakerMuteIsAvailable(bool& available)
{
    // A sink's mute switch is always settable as a whole.
    available = SpeakerIsInitialized() || InitSpeaker() == 0;
    return 0;
}

int32_t AudioPlaybackDevice::SetSpeakerMute(bool enable)
{
    if (!SpeakerIsInitialized()) {
        LOG(Logger::Warning, kCategory, "Device ID has not been set");
        return -1;
    }
    LOG(Logger::Debug, kCategory, "%s audio playback", enable ? "Muting" : "Unmuting");
    std::lock_guard lock(deviceMutex_);
    if (!connection_.SetSinkMute(outputDeviceName_, enable)) {
        LogStatus(kMixerCategory, "Failed to set property kAudioDevicePropertyMute",
                  pa_context_errno(connection_.Context()));
        return -1;
    }
    return 0;
}

int32_t AudioPlaybackDevice::SpeakerMute(bool& enabled) const
{
    const auto device = MixerSink("kAudioDevicePropertyMute");
    if (!device)
        return -1;
    enabled = device->mute;
    LOG(Logger::Debug, kCategory, "Audio playback is %s", enabled ? "muted" : "unmuted");
    return 0;
}

int32_t AudioPlaybackDevice::StereoPlayoutIsAvailable(bool& available)
{
    const bool open = SpeakerIsInitialized() || InitSpeaker() == 0;
    // deviceOutputChannels_ is filled by opening the device, so it is read only after open has
    // been settled.
    available = open && deviceOutputChannels_ > 1;
    return 0;
}

int32_t AudioPlaybackDevice::SetStereoPlayout(bool enable)
{
    // Only the wanted count is stored; the stream and render path take it up when they are next
    // configured. Turning stereo off means mono, not the count used before.
    playoutChannels_ = enable ? 2 : 1;
    return 0;
}

int32_t AudioPlaybackDevice::StereoPlayout(bool& enabled) const
{
    enabled = playoutChannels_ == 2;
    return 0;
}

// Reports through available and returns 0 even when the device cannot be opened. A larger sink
// qualifies too: one with 8 channels accepts 6.
int32_t AudioPlaybackDevice::SurroundSoundPlayoutIsAvailable(uint8_t channels, bool& available)
{
    available = false;
    if (channels > AudioOutputLayout::kMaxChannels)
        return 0;
    if (!SpeakerIsInitialized() && InitSpeaker() != 0)
        return 0;
    available = deviceOutputChannels_ >= channels;
    return 0;
}

int32_t AudioPlaybackDevice::SetSurroundSoundPlayout(uint8_t channels, bool enable)
{
    if (channels > AudioOutputLayout::kMaxChannels)
        return -1;
    // A count of 0 is stored as well, and the sample spec check in ConfigureOutputLocked() rejects
    // it later.
    playoutChannels_ = enable ? channels : 1;
    return 0;
}

int32_t AudioPlaybackDevice::SurroundSoundPlayout(uint8_t channels, bool& enabled)
{
    enabled = playoutChannels_ == channels;
    return 0;
}

int32_t AudioPlaybackDevice::DefaultPlayoutDeviceIndex(int* index)
{
    if (index)
        *index = 0;
    return 0;
}

int32_t AudioPlaybackDevice::DefaultPlayoutDeviceName(char* name, char* guid)
{
    int index = 0;
    DefaultPlayoutDeviceIndex(&index);
    return PlayoutDeviceName(static_cast<uint16_t>(index), name, guid);
}

void AudioPlaybackDevice::AttachAudioBuffer(std::shared_ptr<AudioDeviceBuffer> audioBuffer)
{
    std::lock_guard lock(deviceMutex_);
    renderPath_.AttachBuffer(std::move(audioBuffer));
    renderPath_.SetBufferFormat(playoutSampleRate_, playoutChannels_);
}

AudioOutputLayout::ChannelMapping AudioPlaybackDevice::CurrentChannelMapping()
{
    return renderPath_.Mapping();
}

// ---- Output configuration ----

int32_t AudioPlaybackDevice::InitPlayout()
{
    // Opens the sink, checks its format, configures the render path and creates a stream that is
    // not yet connected; StartPlayout() connects it. playoutInitialized_ is set at the very end,
    // so a failure on the way leaves the device ready for another try.
    LOG(Logger::Debug, kCategory, "Initializing playback");
    std::lock_guard lock(deviceMutex_);
    if (playing_ || !outputDeviceSpecified_)
        return -1;
    if (playoutInitialized_)
        return 0;
    if (InitSpeakerLocked() != 0)
        LOG(Logger::Warning, kCategory, "InitSpeaker() failed");

    renderLatencyUs_ = 0;
    renderDelayUs_ = 0;
    // StopPlayout() leaves this at 0. Were it not set again, the next worker would be told to
    // finish and the next stop would take the path for a lost device.
    renderDeviceAlive_ = 1;
    stopRequested_ = false;

    // A failed open above is not final: a name kept from an earlier open is tried here, and an
    // empty one ends in the error below.
    const auto device = outputDeviceName_.empty() ? std::nullopt : connection_.SinkByName(outputDeviceName_);
    if (!device) {
        LogStatus(kCategory, "Failed to get property kAudioDevicePropertyStreamFormat",
                  connection_.Connected() ? pa_context_errno(connection_.Context()) : PA_ERR_CONNECTIONTERMINATED);
        return -1;
    }
    const char* formatID = FormatID(device->format);
    if (!IsLinearPCM(device->format)) {
        LOG(Logger::Error, kCategory, "Unacceptable device stream format: mFormatID=%c%c%c%c", formatID[0],
            formatID[1], formatID[2], formatID[3]);
        return -1;
    }
    const auto channels = static_cast<unsigned>(device->positions.size());
    if (channels > 64) {
        LOG(Logger::Error, kCategory, "Too many channels on output device (mChannelsPerFrame=%u)", channels);
        return -1;
    }
    pa_sample_spec spec{static_cast<pa_sample_format_t>(device->format), device->rate,
                        static_cast<uint8_t>(channels)};
    const auto frameBytes = static_cast<unsigned>(pa_frame_size(&spec));
    LOG(Logger::Debug, kCategory,
        "Device stream format: mSampleRate=%lf mBitsPerChannel=%u mChannelsPerFrame=%u mFramesPerPacket=%u "
        "mBytesPerFrame=%u mBytesPerPacket=%u mFormatFlags=%u mFormatID=%c%c%c%c",
        static_cast<double>(device->rate), static_cast<unsigned>(pa_sample_size(&spec) * 8), channels, 1u,
        frameBytes, frameBytes, static_cast<unsigned>(device->format), formatID[0], formatID[1], formatID[2],
        formatID[3]);

    // Held until the return. The order is deviceMutex_ first, then the loop lock; callbacks on the
    // loop thread do not take deviceMutex_, so the two cannot block each other.
    PulseAudioConnection::Locker loop(connection_);
    deviceStreamFormat_ = {device->rate, device->format, device->positions};
    if (channels < 2) {
        LOG(Logger::Warning, kCategory, "Defaulting to mono playback");
        // This overwrites the requested count, so it remains mono on later devices until one of
        // the playout setters is called.
        playoutChannels_ = 1;
    }
    if (ConfigureOutputLocked(*device) != 0)
        return -1;
    if (!CreateStreamLocked()) {
        LogStatus(kCategory, "Failed to create AudioDeviceIOProc", pa_context_errno(connection_.Context()));
        return -1;
    }
    playoutInitialized_ = true;
    return 0;
}

bool AudioPlaybackDevice::PlayoutIsInitialized() const
{
    return playoutInitialized_;
}

// With the loop lock held; the render path's lock keeps the copy worker and the callback off the
// buffers while they are rebuilt.
int AudioPlaybackDevice::ConfigureOutputLocked(const PulseDeviceInfo& device)
{
    // One copy is used throughout, because the setters change playoutChannels_ without taking the
    // loop lock.
    const uint8_t channels = playoutChannels_;
    pa_sample_spec playout{PA_SAMPLE_S16NE, playoutSampleRate_, channels};
    if (!pa_sample_spec_valid(&playout)) {
        LogStatus(kCategory, "Failed to create audio converter", PA_ERR_INVALID);
        return -1;
    }

    // The target length is 20 ms at the sink's rate, not at the playout rate, within the minimum
    // and maximum frame counts.
    const auto sizes = AudioOutputLayout::ComputeOutputBufferSizes(device.rate, kMinimumBufferFrames,
                                                                   kMaximumBufferFrames, channels);
    const auto deviceChannels = static_cast<unsigned>(device.positions.size());
    LOG(Logger::Debug, kCategory, "Output buffer size: %u frames (%u samples)", deviceBufferFrames_,
        deviceBufferFrames_ * deviceChannels);
    LOG(Logger::Debug, kCategory, "Device output buffer size range: %u-%u frames", kMinimumBufferFrames,
        kMaximumBufferFrames);
    LOG(Logger::Debug, kCategory, "Device output buffer size range: %u-%u bytes", kMinimumBufferFrames * 2 * deviceChannels,
        kMaximumBufferFrames * 2 * deviceChannels);
    deviceBufferFrames_ = sizes.deviceBufferFrames;
    LOG(Logger::Debug, kCategory, "Set device output buffer size to %u frames (%u samples)", deviceBufferFrames_,
        deviceBufferFrames_ * deviceChannels);

    const auto mapping = ComputeChannelLayout(device, channels);
    if (!renderPath_.Configure(playoutSampleRate_, channels, sizes, mapping))
        return -1;
    // Render() takes its frame size from this copy. It changes only after the render path has
    // accepted the same count, so the two stay in step.
    renderChannels_ = channels;
    // The sink's own latency is part of the stream latency each callback measures (a sink's
    // latency read before our stream runs on it says nothing about playout), so none is fixed here.
    renderLatencyUs_ = 0;
    LOG(Logger::Debug, kCategory,
        "Configured output: device buffer size = %u frames, convert buffer size = %u samples, transport buffer size "
        "= %u samples, buffer delay = %d samples, playback delay = %d us, playback latency = %u us",
        deviceBufferFrames_, sizes.convertBufferSamples, sizes.ringSamples, sizes.bufferDelayOffset,
        renderDelayUs_.load(), static_cast<unsigned>(renderLatencyUs_));
    return 0;
}

AudioOutputLayout::ChannelMapping AudioPlaybackDevice::ComputeChannelLayout(const PulseDeviceInfo& device,
                                                                           uint8_t channels)
{
    std::vector<uint32_t> labels;
    // Settled for the whole layout before any label is made, since the label of a rear position
    // depends on it.
    const bool sides = HasSideChannels(device.positions);
    for (int position : device.positions)
        labels.push_back(AudioOutputLayout::LabelForPulsePosition(position, sides));
    // Take a sink ordered front left, front right, rear left, rear right, center, LFE with 6
    // playout channels: the labels are 1 2 5 6 3 4 and the map is 0 1 4 5 2 3. It is complete and
    // differs from the plain order, so it is used.
    const auto mapping = AudioOutputLayout::ComputeChannelMap(labels, channels);

    std::string labelText;
    for (size_t i = 0; i < std::min<size_t>(labels.size(), AudioOutputLayout::kMaxChannels); ++i)
        labelText += std::to_string(labels[i]) + " ";
    LOG(Logger::Info, kCategory, "Output channel layout: %s", labelText.c_str());
    if (mapping.useMap) {
        const std::string mapText = AudioOutputLayout::JoinNumbers(mapping.map.data(), channels);
        LOG(Logger::Info, kCategory, "Output channel map: %s", mapText.c_str());
    }
    return mapping;
}

// ---- The stream (the real-time callback's owner) ----

bool AudioPlaybackDevice::CreateStreamLocked()
{
    // Makes the call good for replacing a stream as well as for creating the first one.
    DestroyStreamLocked();
    const uint8_t channels = playoutChannels_;
    const pa_sample_spec spec{PA_SAMPLE_S16NE, playoutSampleRate_, channels};
    // Channel i goes to the sink's channel i, as a converter without a channel map would send it;
    // the render path has already put each channel where its speaker is.
    pa_channel_map map{};
    const auto& positions = deviceStreamFormat_.positions;
    // Stereo on a six-channel sink takes that sink's first two positions. A sink with fewer
    // channels than the playout cannot supply them all, so a default map is built instead.
    if (positions.size() >= channels) {
        map.channels = channels;
        for (uint8_t i = 0; i < channels; ++i)
            map.map[i] = static_cast<pa_channel_position_t>(positions[i]);
    } else {
        pa_channel_map_init_extend(&map, channels, PA_CHANNEL_MAP_DEFAULT);
    }
    // The positions come from the server's description of the sink; if they do not form a valid
    // map, the default one replaces them.
    if (!pa_channel_map_valid(&map))
        pa_channel_map_init_extend(&map, channels, PA_CHANNEL_MAP_DEFAULT);
    stream_ = pa_stream_new(connection_.Context(), "Halvoren playout", &spec, &map);
    if (!stream_)
        return false;
    // Both callbacks carry a bare pointer to this object, so DestroyStreamLocked() has to clear
    // them before the object goes away.
    pa_stream_set_write_callback(stream_, &AudioPlaybackDevice::WriteCallback, this);
    pa_stream_set_state_callback(stream_, &AudioPlaybackDevice::StateCallback, this);
    streamConnected_ = false;
    return true;
}

// With wait set, blocks until the stream is ready or has failed, which is allowed only off the
// loop thread. OnStreamFormatChange() runs on that thread and therefore passes false.
bool AudioPlaybackDevice::ConnectStreamLocked(bool wait)
{
    if (!stream_)
        return false;
    const uint8_t channels = playoutChannels_;
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<uint32_t>(-1);
    // In bytes: 960 frames of 16-bit stereo make 3840. The fields set to -1 leave the choice to
    // the server.
    attributes.tlength = deviceBufferFrames_ * channels * 2;
    attributes.prebuf = static_cast<uint32_t>(-1);
    // Half of ten milliseconds: 480 * 2 * 2 / 2 = 960 bytes in stereo, which is 240 frames or 5 ms
    // at 48 kHz.
    attributes.minreq = kFramesPer10Ms * channels * 2 / 2;
    attributes.fragsize = static_cast<uint32_t>(-1);
    // The stream stays on the opened sink and its channels are not mixed up or down, which would
    // undo the render path's mapping. The two timing flags keep the latency that Render() reads up
    // to date between server replies.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE
                                                      | PA_STREAM_NO_REMIX_CHANNELS | PA_STREAM_AUTO_TIMING_UPDATE
                                                      | PA_STREAM_INTERPOLATE_TIMING);
    if (pa_stream_connect_playback(stream_, openDeviceName_.c_str(), &attributes, flags, nullptr, nullptr) < 0)
        return false;
    // Set before the stream is ready, so that DestroyStreamLocked() also disconnects one that
    // failed halfway.
    streamConnected_ = true;
    if (!wait)
        return true;
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(stream_);
        if (state == PA_STREAM_READY)
            return true;
        if (!PA_STREAM_IS_GOOD(state))
            return false;
        // Gives up the loop lock while waiting; StateCallback() wakes it. Other signals can wake
        // it too, so the state is read again on each turn.
        pa_threaded_mainloop_wait(connection_.Mainloop());
    }
}

void AudioPlaybackDevice::DestroyStreamLocked()
{
    // Makes repeated calls harmless, as in a stop followed by Terminate().
    if (!stream_)
        return;
    // Callbacks are removed before disconnecting, so the state change this causes no longer calls
    // into the device.
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    if (streamConnected_)
        pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
    streamConnected_ = false;
}

void AudioPlaybackDevice::StateCallback(pa_stream*, void* self)
{
    // Wakes the wait in ConnectStreamLocked(), which looks at the new state itself.
    static_cast<AudioPlaybackDevice*>(self)->connection_.Signal();
}

// ---- Render path ----

int32_t AudioPlaybackDevice::StartPlayout()
{
    std::lock_guard lock(deviceMutex_);
    if (playing_)
        return 0;
    LOG(Logger::Debug, kCategory, "Starting playback");
    if (!playoutInitialized_) {
        LOG(Logger::Warning, kCategory, "Playback isn't initialized");
        return -1;
    }
    // The flag starts out true, so a start is refused until the flag has been cleared from
    // outside. A device that is already playing has returned 0 above, whatever the flag says.
    if (preventPlaybackStart) {
        LOG(Logger::Warning, kCategory, "Playback cannot be started");
        return -1;
    }
    // Assigning to a std::thread that is still joinable would end the program, so an earlier
    // worker is joined first.
    if (worker_.joinable())
        worker_.join();
    // The worker starts before the stream is connected, so copying can begin while the server is
    // still setting the stream up.
    worker_ = std::thread([this] { WorkerLoop(); });

    PulseAudioConnection::Locker loop(connection_);
    if (!ConnectStreamLocked(true)) {
        LogStatus(kCategory, "Failed to start audio device", pa_context_errno(connection_.Context()));
        // The worker would otherwise wait for a stop that a failed start never gets.
        renderDeviceAlive_ = 0;
        // The loop thread should not be held up while the worker finishes. The lock is taken again
        // afterwards because loop releases it at the end of the scope.
        connection_.Unlock();
        worker_.join();
        connection_.Lock();
        // The flag and a fresh unconnected stream restore the state InitPlayout() left, so
        // StartPlayout() can be tried again without a new initialization.
        renderDeviceAlive_ = 1;
        DestroyStreamLocked();
        CreateStreamLocked();
        return -1;
    }
    statsStartUs_ = RTC::TimeMicros();
    statsCallbacks_ = 0;
    statsFramesRequested_ = 0;
    renderPath_.TakeDeliveries();
    // Set last, under the loop lock. Write callbacks that came during the connect wrote silence;
    // the next one finds the counters reset and real playback on.
    playing_ = true;
    return 0;
}

bool AudioPlaybackDevice::Playing() const
{
    return playing_;
}

int32_t AudioPlaybackDevice::PlayoutDelay(uint16_t& delayMS) const
{
    // Microseconds to milliseconds, rounded to the nearest: 43600 us gives 44.
    delayMS = static_cast<uint16_t>((renderDelayUs_.load() + renderLatencyUs_) / 1000.0 + 0.5);
    return 0;
}

void AudioPlaybackDevice::WorkerLoop()
{
    // Linux allows 15 characters for a thread name, and this one uses them all; a longer name
    // would be refused.
    pthread_setname_np(pthread_self(), "AudioPlayWorker");
    sched_param param{};
    param.sched_priority = 10;
    // Real-time priority only where the system grants it; otherwise the normal one.
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    // CopyStep() does the work and its result ends the loop. Setting renderDeviceAlive_ to 0 is
    // how the start and stop paths get the thread to finish before joining it.
    while (renderPath_.CopyStep(renderDeviceAlive_)) {
    }
}

void AudioPlaybackDevice::WriteCallback(pa_stream* stream, size_t bytes, void* self)
{
    static_cast<AudioPlaybackDevice*>(self)->Render(stream, bytes);
}

void AudioPlaybackDevice::SignalStopEvent()
{
    // The flag is stored under the mutex, so a stop that completes before StopPlayout() begins to
    // wait is not missed.
    std::lock_guard lock(stopEventMutex_);
    stopEvent_ = true;
    stopEventCondition_.notify_all();
}

// The loop thread, lock held: the stream's side of a stop, from the next write callback or from the
// stop's own call on the loop, whichever runs first. A sink that is suspended or already gone asks
// for no data, so the stop cannot wait for a write callback alone.
void AudioPlaybackDevice::StopRenderLocked(pa_stream* stream)
{
    // The write callback and the posted call may both get here. The first clears the request, so
    // the second returns and the stop is signalled once.
    if (!stopRequested_)
        return;
    if (stream) {
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        // Clearing streamConnected_ keeps DestroyStreamLocked() from disconnecting the same stream
        // a second time.
        if (streamConnected_ && stream == stream_) {
            pa_stream_disconnect(stream);
            streamConnected_ = false;
        }
    }
    LOG(Logger::Debug, kCategory, "Playback stopped");
    stopRequested_ = false;
    SignalStopEvent();
}

// Posted by StopPlayout() to run on the loop thread. It passes the current stream, which may be
// null by then; StopRenderLocked() allows for that.
void AudioPlaybackDevice::StopCallback(pa_mainloop_api*, void* self)
{
    auto* device = static_cast<AudioPlaybackDevice*>(self);
    device->StopRenderLocked(device->stream_);
}

// The loop thread, lock held: the real-time callback.
void AudioPlaybackDevice::Render(pa_stream* stream, size_t bytes)
{
    if (stopRequested_) {
        StopRenderLocked(stream);
        return;
    }
    // The stream's format is the render path's, which the loop lock keeps stable here.
    const size_t channels = renderChannels_;
    const size_t frameBytes = channels * 2;
    // The write function captures nothing and gets the stream and frame size through its context
    // pointer instead.
    struct Target {
        pa_stream* stream;
        size_t frameBytes;
    } target{stream, frameBytes};
    const auto write = [](const int16_t* data, size_t frames, void* context) {
        const auto* into = static_cast<Target*>(context);
        // With no free callback given, pa_stream_write() copies the samples, so the source buffer
        // can be reused as soon as this returns.
        return pa_stream_write(into->stream, data, frames * into->frameBytes, nullptr, 0, PA_SEEK_RELATIVE) >= 0;
    };
    // The test for zero channels also protects the divisions by frameBytes below.
    if (!playing_ || channels == 0) {
        // Not started yet: the server still gets the silence a device would play.
        std::vector<int16_t> silence(bytes / 2, 0);
        pa_stream_write(stream, silence.data(), silence.size() * 2, nullptr, 0, PA_SEEK_RELATIVE);
        return;
    }

    ++statsCallbacks_;
    statsFramesRequested_ += bytes / frameBytes;
    const int64_t now = RTC::TimeMicros();
    const auto elapsed = static_cast<uint64_t>(now - statsStartUs_);
    // About every five seconds the averages are logged and counting starts over: 500 callbacks in
    // 5010000 us come out as 10020 us each. The zero checks cover a period in which the worker
    // delivered nothing.
    if (elapsed > 5000000) {
        const uint64_t deliveries = renderPath_.TakeDeliveries();
        LOG(Logger::Debug, kCategory,
            "Playback stats:\n%llu us device callback interval, %llu frames requested per callback\n%llu us per "
            "transport segment delivery",
            static_cast<unsigned long long>(statsCallbacks_ ? elapsed / statsCallbacks_ : 0),
            static_cast<unsigned long long>(statsCallbacks_ ? statsFramesRequested_ / statsCallbacks_ : 0),
            static_cast<unsigned long long>(deliveries ? elapsed / deliveries : 0));
        statsStartUs_ = now;
        statsCallbacks_ = 0;
        statsFramesRequested_ = 0;
    }

    size_t readable = 0;
    // On failure the function leaves early, so renderDelayUs_ keeps the last good measurement.
    if (!renderPath_.Render(bytes / frameBytes, write, &target, readable)) {
        LogStatus(kCategory, "Error in AudioConverterFillComplexBuffer()", pa_context_errno(connection_.Context()));
        return;
    }

    // What is queued ahead of the speaker: our ring plus the stream's latency as the server
    // interpolates it (its buffer and the sink's own latency). The timing record's read index is
    // only as fresh as the last timing update (up to a second old), so it cannot be used here.
    double delayUs = static_cast<double>(readable) / static_cast<double>(channels * 48000) * 1e6;
    pa_usec_t streamLatency = 0;
    int negative = 0;
    // With 960 samples in the ring in stereo (10000 us) and 30000 us of stream latency, the stored
    // delay is 40000 us. While the server has no timing to offer, or reports a negative latency,
    // the ring's part stands alone.
    if (pa_stream_get_latency(stream, &streamLatency, &negative) == 0 && !negative)
        delayUs += static_cast<double>(streamLatency);
    renderDelayUs_ = static_cast<int32_t>(delayUs + 0.5);
}

// Stops the stream, then the worker, then frees the buffers, and leaves playout uninitialized, so
// InitPlayout() is needed before the next start. It also clears up after InitPlayout() without a
// start and after the sink has disappeared.
int32_t AudioPlaybackDevice::StopPlayout()
{
    std::unique_lock lock(deviceMutex_);
    LOG(Logger::Debug, kCategory, "Stopping playback");
    if (!playoutInitialized_) {
        LOG(Logger::Warning, kCategory, "Playback isn't initialized");
        return -1;
    }
    if (preventPlaybackStop) {
        LOG(Logger::Warning, kCategory, "Playback cannot be stopped");
        return -1;
    }
    // A running stream is stopped on the loop thread. One that was not started, or whose sink is
    // gone, is destroyed directly in the other branch without waiting for an answer.
    if (playing_ && renderDeviceAlive_.load() == 1) {
        {
            // Reset before the stop is requested; a signal left from an earlier stop would
            // otherwise end the wait at once.
            std::lock_guard event(stopEventMutex_);
            stopEvent_ = false;
        }
        {
            PulseAudioConnection::Locker loop(connection_);
            // Both flags change under the loop lock, so no write callback sees playback ended
            // without a pending stop and writes silence in between.
            playing_ = false;
            stopRequested_ = true;
            pa_mainloop_api_once(pa_threaded_mainloop_get_api(connection_.Mainloop()),
                                 &AudioPlaybackDevice::StopCallback, this);
        }
        // Released for the wait, so other callers of the device are not blocked for up to two
        // seconds.
        lock.unlock();
        bool stopped;
        {
            std::unique_lock event(stopEventMutex_);
            // The predicate covers a signal given before the wait began as well as wakeups without
            // one.
            stopped = stopEventCondition_.wait_for(event, std::chrono::seconds(2), [this] { return stopEvent_; });
        }
        lock.lock();
        PulseAudioConnection::Locker loop(connection_);
        if (!stopped)
            LOG(Logger::Warning, kCategory,
                "Timed out stopping render IOProc: the sound server's loop thread did not run");
        // Runs after a timeout too. With stopRequested_ cleared as well, a posted StopCallback()
        // that arrives late finds nothing to do.
        DestroyStreamLocked();
        stopRequested_ = false;
        LOG(Logger::Debug, kCategory, "Playback stopped");
    } else {
        PulseAudioConnection::Locker loop(connection_);
        DestroyStreamLocked();
        LOG(Logger::Debug, kCategory, "Playback uninitialized (output device)");
    }

    // The stream is gone by now, so the worker has no one left to feed and is told to finish.
    renderDeviceAlive_ = 0;
    if (worker_.joinable()) {
        // The worker may take a moment to end, and deviceMutex_ is not held for that time.
        lock.unlock();
        worker_.join();
        lock.lock();
    }
    {
        PulseAudioConnection::Locker loop(connection_);
        // The path for a lost device has not cleared this yet, and Terminate() would refuse as
        // long as it is set.
        playing_ = false;
    }
    // Has to follow both the end of the stream and the join, since the callback and the worker use
    // these buffers.
    renderPath_.Free();
    playoutInitialized_ = false;
    return 0;
}

// ---- Notifications (loop thread, lock held) ----

void AudioPlaybackDevice::OnServerEvent(int facility, int type, uint32_t)
{
    // Any sink or server event leads to a check of the opened sink. The event's index is not used,
    // as the lookup goes by name.
    if (facility != PA_SUBSCRIPTION_EVENT_SINK && facility != PA_SUBSCRIPTION_EVENT_SERVER)
        return;
    if (type == PA_SUBSCRIPTION_EVENT_CHANGE && facility == PA_SUBSCRIPTION_EVENT_SINK) {
        // A change of one sink: only its format matters here, checked below.
    } else {
        LOG(Logger::Debug, kCategory, "Device change");
    }
    // There is nothing to check before the first open or after Terminate(), which clears the name.
    if (openDeviceName_.empty() || !connection_.Connected())
        return;
    // Carries the answer from the call that delivers the sink's data to the closing call that acts
    // on it.
    struct Check {
        AudioPlaybackDevice* device;
        std::optional<PulseDeviceInfo> info;
    };
    // Handed to the server's callback, which takes it back on its last call.
    auto check = std::make_unique<Check>(Check{this, std::nullopt});
    // Asked without waiting: this runs on the loop thread, which has to be free to receive the
    // reply.
    pa_operation* operation = pa_context_get_sink_info_by_name(
        connection_.Context(), openDeviceName_.c_str(),
        [](pa_context* context, const pa_sink_info* info, int eol, void* data) {
            auto* pending = static_cast<Check*>(data);
            // Takes ownership on the closing call, for which eol is nonzero on success and on
            // error alike, and frees the record when that call returns.
            std::unique_ptr<Check> done(eol ? pending : nullptr);
            // The server's structure is valid only during this call, so the fields that are needed
            // are copied out.
            if (!eol && info) {
                PulseDeviceInfo device;
                device.name = info->name ? info->name : "";
                device.rate = info->sample_spec.rate;
                device.format = info->sample_spec.format;
                device.latencyUsec = info->latency;
                for (int i = 0; i < info->channel_map.channels; ++i)
                    device.positions.push_back(info->channel_map.map[i]);
                pending->info = std::move(device);
                return;
            }
            if (eol) {
                // Only "no such entity" counts as removal. Any other error is logged and passed on
                // as neither data nor removal, and OnDeviceChecked() then does nothing.
                const bool gone = !pending->info && pa_context_errno(context) == PA_ERR_NOENTITY;
                if (!pending->info && !gone)
                    LogStatus(kCategory, "Error in AudioDeviceGetProperty()", pa_context_errno(context));
                pending->device->OnDeviceChecked(pending->info ? &*pending->info : nullptr, gone);
            }
        },
        check.get());
    // Ownership is given up only if the request was really sent; otherwise the callback does not
    // run and check frees the record itself. Dropping the operation reference does not cancel the
    // request.
    if (operation) {
        check.release();
        pa_operation_unref(operation);
    }
}

void AudioPlaybackDevice::OnDeviceChecked(const PulseDeviceInfo* device, bool gone)
{
    if (gone) {
        // Lets the worker finish and sends the next StopPlayout() down its direct path. playing_
        // stays set until that stop.
        renderDeviceAlive_ = 0;
        // Once per opened device, also when a stop got in before the removal reached us.
        if (!openDeviceGoneReported_) {
            openDeviceGoneReported_ = true;
            LOG(Logger::Warning, kCategory, "Render device is not alive (probably removed)");
        }
        return;
    }
    // The name is compared again because another sink may have been opened between the question
    // and the answer. Volume changes also lead here and end at this test, since rate, format and
    // positions are then the same.
    if (device && device->name == openDeviceName_
        && (device->rate != deviceStreamFormat_.rate || device->format != deviceStreamFormat_.format
            || device->positions != deviceStreamFormat_.positions))
        OnStreamFormatChange(*device);
}

// Rebuilds the output for the sink's new format while playback continues. It runs on the loop
// thread with the lock held, so it must not wait for the server.
void AudioPlaybackDevice::OnStreamFormatChange(const PulseDeviceInfo& device)
{
    LOG(Logger::Debug, kCategory, "Device stream format change");
    const char* formatID = FormatID(device.format);
    // A format that is not linear PCM is turned down before anything is stored, and the existing
    // configuration stays.
    if (!IsLinearPCM(device.format)) {
        LOG(Logger::Error, kCategory, "Unacceptable device stream format: mFormatID=%c%c%c%c", formatID[0],
            formatID[1], formatID[2], formatID[3]);
        return;
    }
    const auto channels = static_cast<unsigned>(device.positions.size());
    if (channels > 64) {
        LOG(Logger::Error, kCategory, "Too many device channels: mChannelsPerFrame=%u", channels);
        return;
    }
    pa_sample_spec spec{static_cast<pa_sample_format_t>(device.format), device.rate, static_cast<uint8_t>(channels)};
    const auto frameBytes = static_cast<unsigned>(pa_frame_size(&spec));
    LOG(Logger::Debug, kCategory,
        "Stream format: mSampleRate=%lf mChannelsPerFrame=%u mBytesPerPacket=%u mFramesPerPacket=%u "
        "mBytesPerFrame=%u mBitsPerChannel=%u mFormatFlags=%u mFormatID=%c%c%c%c",
        static_cast<double>(device.rate), channels, frameBytes, 1u, frameBytes,
        static_cast<unsigned>(pa_sample_size(&spec) * 8), static_cast<unsigned>(device.format), formatID[0],
        formatID[1], formatID[2], formatID[3]);
    // Stored before the rebuild, so that later events with this same format do not start another
    // one. Without an initialized playout this record is all that is needed.
    deviceStreamFormat_ = {device.rate, device.format, device.positions};
    deviceOutputChannels_ = static_cast<uint16_t>(channels);
    if (!playoutInitialized_)
        return;
    if (channels < 2) {
        LOG(Logger::Warning, kCategory, "Defaulting to mono playback");
        playoutChannels_ = 1;
    }
    // The render path keeps running: the worker is held off by the render path's lock, the stream callback by
    // the loop lock this runs under.
    const bool wasConnected = streamConnected_;
    // If this fails, the function returns with the old stream still in place, since it is replaced
    // only in the next step.
    if (ConfigureOutputLocked(device) != 0)
        return;
    // CreateStreamLocked() destroys the old stream and clears streamConnected_, which is why its
    // value was saved before. A stream that was only initialized stays unconnected until
    // StartPlayout().
    if (CreateStreamLocked() && wasConnected)
        ConnectStreamLocked(false);
}

} // namespace Halvoren::Stream
