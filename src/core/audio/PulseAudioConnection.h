#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct pa_context;
struct pa_operation;
struct pa_threaded_mainloop;

namespace Halvoren::Stream {

// What the output device needs to know of one sink or source of the sound server.
struct PulseDeviceInfo {
    uint32_t index = 0;
    std::string name; // the server's unique name: the device's ID
    std::string description; // the display name
    std::string vendor;
    uint32_t rate = 0;
    int format = -1; // pa_sample_format_t
    std::vector<int> positions; // pa_channel_position_t per channel
    uint64_t latencyUsec = 0;
    std::vector<uint32_t> volumes; // pa_volume_t per channel
    bool mute = false;
    bool isMonitor = false;
};

// One connection to the PulseAudio (or PipeWire) server on a threaded main loop. The main loop's
// thread runs every callback with the loop lock held; other threads take the lock (Lock/Unlock or
// Locker) around every call into the connection. The synchronous queries below take the lock
// themselves and must not be called on the main loop's thread or with the lock held.
class PulseAudioConnection {
public:
    PulseAudioConnection() = default;
    ~PulseAudioConnection();
    PulseAudioConnection(const PulseAudioConnection&) = delete;
    PulseAudioConnection& operator=(const PulseAudioConnection&) = delete;

    // Starts the main loop and connects; false (with the reason in error) when the server is not there.
    bool Connect(const char* name, std::string& error);
    void Disconnect();
    bool Connected() const { return context_ != nullptr; }

    pa_threaded_mainloop* Mainloop() const { return mainloop_; }
    pa_context* Context() const { return context_; }
    void Lock();
    void Unlock();
    bool InLoopThread() const;
    // Wakes a thread waiting in Wait (called from callbacks).
    void Signal();
    // With the lock held: waits for the operation to finish and releases it; false for null.
    bool Wait(pa_operation* operation);

    class Locker {
    public:
        explicit Locker(PulseAudioConnection& connection) : connection_(connection) { connection_.Lock(); }
        ~Locker() { connection_.Unlock(); }
        Locker(const Locker&) = delete;
        Locker& operator=(const Locker&) = delete;

    private:
        PulseAudioConnection& connection_;
    };

    // Synchronous queries; empty or false when the connection or the call fails.
    std::optional<std::string> DefaultSinkName();
    std::optional<std::string> DefaultSourceName();
    std::optional<std::vector<PulseDeviceInfo>> Sinks();
    std::optional<std::vector<PulseDeviceInfo>> Sources();
    // Nothing when the sink is gone (or the call failed).
    std::optional<PulseDeviceInfo> SinkByName(const std::string& name);
    bool SetSinkVolume(const std::string& name, const std::vector<uint32_t>& volumes);
    bool SetSinkMute(const std::string& name, bool mute);

    // Events of sinks, sources and the server, on the main loop thread.
    void DispatchEvent(int facility, int type, uint32_t index);
    bool SetEventHandler(std::function<void(int facility, int type, uint32_t index)> handler);

private:
    static void StateCallback(pa_context* context, void* self);

    pa_threaded_mainloop* mainloop_ = nullptr;
    pa_context* context_ = nullptr;
    std::function<void(int, int, uint32_t)> eventHandler_;
};

} // namespace Halvoren::Stream
