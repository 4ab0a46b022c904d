#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Drives the private PulseAudio daemon that with-pulseaudio.sh starts for a test process.
namespace Halvoren::Test::PulseAudio {

// The sink the wrapper creates: 48 kHz stereo, also the default sink.
inline constexpr const char* kNullSink = "halvoren_null";
inline constexpr const char* kNullSinkDescription = "HalvorenNull";
// The default source: a microphone that hears the null sink's monitor.
inline constexpr const char* kMicrophone = "halvoren_mic";

// Loads another null sink; the module index, or -1. channelMap is PulseAudio's text form or empty.
int LoadNullSink(const std::string& name, const std::string& description, int channels,
                 const std::string& channelMap = {});
// Loads a source that hears silence, as a microphone plugged in; the module index, or -1.
int LoadNullSource(const std::string& name, const std::string& description);
bool UnloadModule(int module);
bool SetDefaultSink(const std::string& name);
// pactl's text output, for the checks that read the server's state.
std::string Pactl(const std::string& arguments);

// Records interleaved s16 from a source (a sink's monitor is "<sink>.monitor"); channelMap is
// PulseAudio's text form, or empty for the server's default map of that many channels.
std::vector<int16_t> Record(const std::string& source, int rate, int channels, int milliseconds,
                            const std::string& channelMap = {});
// Plays interleaved s16 into a sink, blocking until it has been played.
bool Play(const std::string& sink, const std::vector<int16_t>& samples, int rate, int channels);

// A source's stereo 48 kHz sound once its first channel sounds above minLevel: the recording after
// the first loud one, so a sound's onset is never measured. Empty when it never sounds.
std::vector<int16_t> RecordSound(const std::string& source, double minLevel = 0.05, int attempts = 40);
// Whether a source's first channel falls below maxLevel within the attempts (what a sink already
// holds may play on for a moment).
bool FallsSilent(const std::string& source, double maxLevel = 0.01, int attempts = 25);

// Root mean square of one channel, in full-scale units (1.0 = 32768).
double ChannelLevel(const std::vector<int16_t>& samples, int channels, int channel);
// The frequency of the strongest zero-crossing period of one channel, in Hz.
double ChannelFrequency(const std::vector<int16_t>& samples, int channels, int channel, int rate);

// A null sink loaded for one test and unloaded after it (unless unloaded before); a sink that does
// not load fails the test.
class ScopedSink {
public:
    ScopedSink(const std::string& name, int channels, const std::string& map = {});
    ~ScopedSink() { Unload(); }
    ScopedSink(const ScopedSink&) = delete;
    ScopedSink& operator=(const ScopedSink&) = delete;

    void Unload();
    std::string Monitor() const { return name_ + ".monitor"; }
    const std::string& Map() const { return map_; }

private:
    std::string name_;
    std::string map_;
    int module_;
};

} // namespace Halvoren::Test::PulseAudio
