/*
 * Makes PulseAudio's asynchronous API look like blocking calls. A query takes the main loop's
 * lock, starts an operation that points at a result on the caller's stack, and sleeps in Wait
 * until the callback on the loop thread has filled the result and signalled. Change events travel
 * the other way, from the loop thread through DispatchEvent to the handler. Connect must succeed
 * before queries can work, and neither queries nor Disconnect may run on the loop thread, which
 * they wait for.
 */
#include "audio/PulseAudioConnection.h"

#include <pulse/pulseaudio.h>

namespace Halvoren::Stream {

namespace {

// Copies everything out, because the server's record is valid only during the callback. Missing
// strings become empty.
PulseDeviceInfo FromSink(const pa_sink_info* info)
{
    PulseDeviceInfo device;
    device.index = info->index;
    device.name = info->name ? info->name : "";
    device.description = info->description ? info->description : "";
    const char* vendor = pa_proplist_gets(info->proplist, PA_PROP_DEVICE_VENDOR_NAME);
    device.vendor = vendor ? vendor : "";
    device.rate = info->sample_spec.rate;
    device.format = info->sample_spec.format;
    // Positions and volumes are both in the sink's channel order, so equal indices mean the same
    // channel.
    for (int i = 0; i < info->channel_map.channels; ++i)
        device.positions.push_back(info->channel_map.map[i]);
    device.latencyUsec = info->latency;
    for (int i = 0; i < info->volume.channels; ++i)
        device.volumes.push_back(info->volume.values[i]);
    device.mute = info->mute != 0;
    return device;
}

PulseDeviceInfo FromSource(const pa_source_info* info)
{
    PulseDeviceInfo device;
    device.index = info->index;
    device.name = info->name ? info->name : "";
    device.description = info->description ? info->description : "";
    device.rate = info->sample_spec.rate;
    device.format = info->sample_spec.format;
    for (int i = 0; i < info->channel_map.channels; ++i)
        device.positions.push_back(info->channel_map.map[i]);
    // A monitor source carries what a sink is playing; a real input has no such sink and holds the
    // invalid index.
    device.isMonitor = info->monitor_of_sink != PA_INVALID_INDEX;
    return device;
}

// One list query (sinks, sources, or one sink by name): the converter turns each entry into our
// record; a failed query (eol < 0) is told apart from an empty list.
template <typename Info>
struct ListResult {
    // Lets the plain callback function find the connection it has to signal.
    PulseAudioConnection* connection;
    PulseDeviceInfo (*convert)(const Info*);
    std::vector<PulseDeviceInfo> devices;
    bool failed = false;
};

// Runs on the loop thread, once per entry with eol 0 and then a last time without an entry: eol is
// positive at the end of the list and negative on failure.
template <typename Info>
void ListCallback(pa_context*, const Info* info, int eol, void* data)
{
    auto* list = static_cast<ListResult<Info>*>(data);
    if (eol < 0)
        list->failed = true;
    else if (!eol && info)
        list->devices.push_back(list->convert(info));
    if (eol)
        list->connection->Signal();
}

// start(callback, data) issues the query; empty when the connection or the query fails.
template <typename Info, typename Start>
std::optional<std::vector<PulseDeviceInfo>> ListDevices(PulseAudioConnection& connection,
                                                        PulseDeviceInfo (*convert)(const Info*), Start start)
{
    // Tested before the Locker, since a closed connection has no main loop to lock.
    if (!connection.Connected())
        return std::nullopt;
    // The callback writes into this local, so the function must not return while the operation is
    // still running; Wait sees to that.
    ListResult<Info> result{&connection, convert, {}};
    PulseAudioConnection::Locker lock(connection);
    const bool done = connection.Wait(start(&ListCallback<Info>, &result));
    if (!done || result.failed)
        return std::nullopt;
    // The explicit move is needed because a member of a local is not moved automatically on
    // return.
    return std::move(result.devices);
}

struct NameResult {
    PulseAudioConnection* connection;
    std::string sink;
    std::string source;
};

// The server's default sink and source names in one query.
std::optional<NameResult> ServerDefaults(PulseAudioConnection& connection)
{
    if (!connection.Connected())
        return std::nullopt;
    NameResult result{&connection, {}, {}};
    PulseAudioConnection::Locker lock(connection);
    const bool done = connection.Wait(pa_context_get_server_info(
        connection.Context(),
        [](pa_context*, const pa_server_info* info, void* data) {
            auto* names = static_cast<NameResult*>(data);
            // info is null when the query fails, and both names then stay empty.
            if (info) {
                names->sink = info->default_sink_name ? info->default_sink_name : "";
                names->source = info->default_source_name ? info->default_source_name : "";
            }
            names->connection->Signal();
        },
        &result));
    if (!done)
        return std::nullopt;
    return result;
}

// success starts as false, so a request that could not be issued reads as a failure without
// further checks.
struct SuccessResult {
    PulseAudioConnection* connection;
    bool success = false;
};

void EventCallback(pa_context*, pa_subscription_event_type_t event, uint32_t index, void* self)
{
    // One value packs both parts: 0x21 splits into facility 1, a source, and type 0x20, removed.
    static_cast<PulseAudioConnection*>(self)->DispatchEvent(event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK,
                                                            event & PA_SUBSCRIPTION_EVENT_TYPE_MASK, index);
}

} // namespace

PulseAudioConnection::~PulseAudioConnection()
{
    Disconnect();
}

bool PulseAudioConnection::Connect(const char* name, std::string& error)
{
    // Connecting again first drops the old connection, including its thread.
    Disconnect();
    mainloop_ = pa_threaded_mainloop_new();
    if (!mainloop_) {
        error = "no main loop";
        return false;
    }
    pa_threaded_mainloop_set_name(mainloop_, "AudioNotify");
    context_ = pa_context_new(pa_threaded_mainloop_get_api(mainloop_), name);
    if (!context_) {
        error = "no context";
        pa_threaded_mainloop_free(mainloop_);
        mainloop_ = nullptr;
        return false;
    }
    // Both callbacks are set before the loop starts, so no state change can slip past them.
    pa_context_set_state_callback(context_, &PulseAudioConnection::StateCallback, this);
    pa_context_set_subscribe_callback(context_, &EventCallback, this);
    // Without a running thread there is nothing to lock or stop, so context and loop are freed
    // directly.
    if (pa_threaded_mainloop_start(mainloop_) < 0) {
        error = "main loop did not start";
        pa_context_unref(context_);
        context_ = nullptr;
        pa_threaded_mainloop_free(mainloop_);
        mainloop_ = nullptr;
        return false;
    }
    // From here on the loop thread is running, and the context may be touched only under the lock.
    Lock();
    bool ready = false;
    // PA_CONTEXT_NOAUTOSPAWN makes a missing server an error instead of starting one.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(context_);
            if (state == PA_CONTEXT_READY) {
                ready = true;
                break;
            }
            if (!PA_CONTEXT_IS_GOOD(state))
                break;
            // Sleeping releases the lock so that the loop thread can advance the connection.
            // StateCallback signals each change, and the state is then read again from the top.
            pa_threaded_mainloop_wait(mainloop_);
        }
    }
    // The text has to be fetched before Disconnect below releases the context.
    if (!ready)
        error = pa_strerror(pa_context_errno(context_));
    Unlock();
    // Comes after Unlock because Disconnect stops the loop thread, which must not be done with the
    // lock held.
    if (!ready)
        Disconnect();
    return ready;
}

void PulseAudioConnection::Disconnect()
{
    if (!mainloop_)
        return;
    pa_threaded_mainloop_lock(mainloop_);
    if (context_) {
        // Callbacks are removed first, so the state change caused by disconnecting no longer calls
        // into this object.
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_set_subscribe_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
    pa_threaded_mainloop_unlock(mainloop_);
    // Stopping waits for the loop thread to end. That thread needs the lock to finish, hence the
    // unlock before it.
    pa_threaded_mainloop_stop(mainloop_);
    pa_threaded_mainloop_free(mainloop_);
    mainloop_ = nullptr;
}

void PulseAudioConnection::Lock()
{
    pa_threaded_mainloop_lock(mainloop_);
}

void PulseAudioConnection::Unlock()
{
    pa_threaded_mainloop_unlock(mainloop_);
}

bool PulseAudioConnection::InLoopThread() const
{
    return mainloop_ && pa_threaded_mainloop_in_thread(mainloop_);
}

void PulseAudioConnection::Signal()
{
    // The 0 means the loop thread does not wait for the sleeper to respond. The sleeper goes on
    // once the loop thread lets go of the lock.
    pa_threaded_mainloop_signal(mainloop_, 0);
}

// The caller must hold the loop lock. True means that the operation ended, not that it succeeded;
// the callback's result tells that.
bool PulseAudioConnection::Wait(pa_operation* operation)
{
    if (!operation)
        return false;
    // The signal is shared by all waiters and state changes, so a wake-up may be meant for someone
    // else and the state is tested again.
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
        pa_threaded_mainloop_wait(mainloop_);
    pa_operation_unref(operation);
    return true;
}

void PulseAudioConnection::StateCallback(pa_context*, void* self)
{
    static_cast<PulseAudioConnection*>(self)->Signal();
}

void PulseAudioConnection::DispatchEvent(int facility, int type, uint32_t index)
{
    // The handler runs on the loop thread with the lock held, so it must hand work that needs a
    // query to another thread.
    if (eventHandler_)
        eventHandler_(facility, type, index);
}

bool PulseAudioConnection::SetEventHandler(std::function<void(int, int, uint32_t)> handler)
{
    if (!context_)
        return false;
    Locker lock(*this);
    // Replaced under the lock, so the loop thread cannot be calling the old handler at that
    // moment.
    eventHandler_ = std::move(handler);
    // An empty handler subscribes to nothing, which ends the events.
    const auto mask = eventHandler_ ? static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK
                                                                           | PA_SUBSCRIPTION_MASK_SOURCE
                                                                           | PA_SUBSCRIPTION_MASK_SERVER)
                                    : PA_SUBSCRIPTION_MASK_NULL;
    SuccessResult result{this};
    Wait(pa_context_subscribe(
        context_, mask,
        [](pa_context*, int success, void* data) {
            auto* outcome = static_cast<SuccessResult*>(data);
            outcome->success = success != 0;
            outcome->connection->Signal();
        },
        &result));
    return result.success;
}

std::optional<std::string> PulseAudioConnection::DefaultSinkName()
{
    const auto defaults = ServerDefaults(*this);
    // Empty when not connected or when the query could not be issued.
    return defaults ? std::optional(defaults->sink) : std::nullopt;
}

std::optional<std::string> PulseAudioConnection::DefaultSourceName()
{
    const auto defaults = ServerDefaults(*this);
    return defaults ? std::optional(defaults->source) : std::nullopt;
}

std::optional<std::vector<PulseDeviceInfo>> PulseAudioConnection::Sinks()
{
    // ListDevices calls this with the lock held and supplies the callback and its data; only the
    // choice of query is made here.
    return ListDevices(*this, &FromSink, [this](pa_sink_info_cb_t callback, void* data) {
        return pa_context_get_sink_info_list(context_, callback, data);
    });
}

std::optional<std::vector<PulseDeviceInfo>> PulseAudioConnection::Sources()
{
    return ListDevices(*this, &FromSource, [this](pa_source_info_cb_t callback, void* data) {
        return pa_context_get_source_info_list(context_, callback, data);
    });
}

std::optional<PulseDeviceInfo> PulseAudioConnection::SinkByName(const std::string& name)
{
    // A sink that is gone ends the query with an error: both mean "no such sink" here.
    const auto found = ListDevices(*this, &FromSink, [this, &name](pa_sink_info_cb_t callback, void* data) {
        return pa_context_get_sink_info_by_name(context_, name.c_str(), callback, data);
    });
    if (!found || found->empty())
        return std::nullopt;
    return found->front();
}

bool PulseAudioConnection::SetSinkVolume(const std::string& name, const std::vector<uint32_t>& volumes)
{
    // pa_cvolume has a fixed array of PA_CHANNELS_MAX values, which a longer list would overrun.
    if (!context_ || volumes.empty() || volumes.size() > PA_CHANNELS_MAX)
        return false;
    pa_cvolume volume{};
    volume.channels = static_cast<uint8_t>(volumes.size());
    for (size_t i = 0; i < volumes.size(); ++i)
        volume.values[i] = volumes[i];
    SuccessResult result{this};
    Locker lock(*this);
    Wait(pa_context_set_sink_volume_by_name(
        context_, name.c_str(), &volume,
        [](pa_context*, int success, void* data) {
            auto* outcome = static_cast<SuccessResult*>(data);
            outcome->success = success != 0;
            outcome->connection->Signal();
        },
        &result));
    // True only if the server confirmed the change.
    return result.success;
}

bool PulseAudioConnection::SetSinkMute(const std::string& name, bool mute)
{
    if (!context_)
        return false;
    SuccessResult result{this};
    Locker lock(*this);
    Wait(pa_context_set_sink_mute_by_name(
        context_, name.c_str(), mute ? 1 : 0,
        [](pa_context*, int success, void* data) {
            auto* outcome = static_cast<SuccessResult*>(data);
            outcome->success = success != 0;
            outcome->connection->Signal();
        },
        &result));
    return result.success;
}

} // namespace Halvoren::Stream
