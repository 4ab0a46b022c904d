/*
 * Wraps a webrtcbin data channel behind the DataChannelInterface. Property getters read the
 * GObject directly, while its signals go through static handlers to OnStateChanged or OnMessage.
 * Those two post a task through the peer connection, and the task calls the observer with mutex_
 * held. Each task holds a reference to the channel, so it can outlive the caller's last one.
 */
#include "rtc/gst/DataChannel.h"

#include "log/Logger.h"
#include "rtc/base/RefCountedObject.h"
#include "rtc/gst/PeerConnection.h"

#include <gst/gst.h>
// webrtcbin's library API is marked unstable; 1.22 is the version we build against.
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

namespace Halvoren::RTC::Gst {

// Takes its own reference to the GStreamer channel but only a plain pointer to the connection,
// which therefore has to outlive any signal or task that uses it. The state read at the end counts
// as already reported: a channel that is open by then brings no OnStateChange for it.
DataChannel::DataChannel(GstWebRTCDataChannel* channel, PeerConnection* connection)
    : channel_(GST_WEBRTC_DATA_CHANNEL(gst_object_ref(channel))), connection_(connection)
{
    g_signal_connect(channel_, "on-open", G_CALLBACK(OnOpen), this);
    g_signal_connect(channel_, "on-close", G_CALLBACK(OnClose), this);
    g_signal_connect(channel_, "on-error", G_CALLBACK(OnError), this);
    g_signal_connect(channel_, "on-message-string", G_CALLBACK(OnString), this);
    g_signal_connect(channel_, "on-message-data", G_CALLBACK(OnData), this);
    reportedState_ = state();
}

DataChannel::~DataChannel()
{
    Disconnect();
    gst_object_unref(channel_);
}

void DataChannel::Disconnect()
{
    // Finds the handlers by their data pointer, so a second call, as from the destructor after
    // MarkClosed, matches nothing and does no harm.
    g_signal_handlers_disconnect_by_data(channel_, this);
}

void DataChannel::RegisterObserver(DataChannelObserver* observer)
{
    std::lock_guard lock(mutex_);
    observer_ = observer;
}

// Observer calls run under the same lock, so once this returns none is in progress and none will
// start. For the same reason an observer must not register or unregister from inside its callback:
// the mutex is not recursive.
void DataChannel::UnregisterObserver()
{
    std::lock_guard lock(mutex_);
    observer_ = nullptr;
}

std::string DataChannel::label() const
{
    gchar* label = nullptr;
    // The property comes back as a copy that has to be freed here.
    g_object_get(channel_, "label", &label, nullptr);
    std::string text = label ? label : "";
    g_free(label);
    return text;
}

bool DataChannel::reliable() const
{
    gint retransmits = -1, lifetime = -1;
    g_object_get(channel_, "max-retransmits", &retransmits, "max-packet-lifetime", &lifetime, nullptr);
    // Minus one stands for no limit. Either limit makes the channel unreliable, even a
    // max-retransmits of 0.
    return retransmits < 0 && lifetime < 0;
}

bool DataChannel::ordered() const
{
    gboolean ordered = TRUE;
    g_object_get(channel_, "ordered", &ordered, nullptr);
    return ordered;
}

std::string DataChannel::protocol() const
{
    gchar* protocol = nullptr;
    g_object_get(channel_, "protocol", &protocol, nullptr);
    std::string text = protocol ? protocol : "";
    g_free(protocol);
    return text;
}

bool DataChannel::negotiated() const
{
    gboolean negotiated = FALSE;
    g_object_get(channel_, "negotiated", &negotiated, nullptr);
    return negotiated;
}

int DataChannel::id() const
{
    gint id = -1;
    g_object_get(channel_, "id", &id, nullptr);
    return id;
}

// The flag has to be set before OnStateChanged, since the posted task reads state() and would
// otherwise see whatever webrtcbin still reports.
void DataChannel::MarkClosed()
{
    Disconnect();
    transportLost_ = true;
    OnStateChanged();
}

DataChannelInterface::DataState DataChannel::state() const
{
    if (transportLost_)
        return kClosed;
    GstWebRTCDataChannelState state;
    g_object_get(channel_, "ready-state", &state, nullptr);
    switch (state) {
    case GST_WEBRTC_DATA_CHANNEL_STATE_OPEN: return kOpen;
    case GST_WEBRTC_DATA_CHANNEL_STATE_CLOSING: return kClosing;
    case GST_WEBRTC_DATA_CHANNEL_STATE_CLOSED: return kClosed;
    default: return kConnecting;
    }
}

uint64_t DataChannel::buffered_amount() const
{
    guint64 amount = 0;
    g_object_get(channel_, "buffered-amount", &amount, nullptr);
    return amount;
}

void DataChannel::Close()
{
    closedByUs_ = true;
    gst_webrtc_data_channel_close(channel_);
}

bool DataChannel::Send(const DataBuffer& buffer)
{
    if (state() != kOpen)
        return false;
    // webrtcbin hands an empty message to the SCTP encoder as a buffer of no bytes, which it fails
    // to send; the channel's stream then stops, and no later message arrives. Refused instead.
    if (buffer.data.size() == 0) {
        LOG(Halvoren::Logger::Warning, "WebRTC", "Data channel send refused: an empty message cannot be sent");
        return false;
    }
    GError* error = nullptr;
    gboolean ok;
    if (buffer.binary) {
        // Copies the caller's data, so the bytes are independent of the buffer. The send does not
        // take over our reference, hence the unref.
        GBytes* bytes = g_bytes_new(buffer.data.data(), buffer.data.size());
        ok = gst_webrtc_data_channel_send_data_full(channel_, bytes, &error);
        g_bytes_unref(bytes);
    } else {
        const std::string text = buffer.text();
        ok = gst_webrtc_data_channel_send_string_full(channel_, text.c_str(), &error);
    }
    if (!ok) {
        LOG(Halvoren::Logger::Warning, "WebRTC", "Data channel send failed: %s", error ? error->message : "");
        g_clear_error(&error);
    }
    return ok;
}

// The state is read when the task runs, not when the signal came. If open and close both arrive
// before the first task runs, that task reports kClosed; the second finds the same value in
// reportedState_ and stays silent.
void DataChannel::OnStateChanged()
{
    scoped_refptr<DataChannel> self(this);
    connection_->Post([self] {
        const auto state = self->state();
        if (self->reportedState_.exchange(state) == state)
            return;
        std::lock_guard lock(self->mutex_);
        if (self->observer_)
            self->observer_->OnStateChange();
    });
}

// A message whose task runs while no observer is registered is dropped.
void DataChannel::OnMessage(DataBuffer buffer)
{
    scoped_refptr<DataChannel> self(this);
    connection_->Post([self, buffer = std::move(buffer)] {
        std::lock_guard lock(self->mutex_);
        if (self->observer_)
            self->observer_->OnMessage(buffer);
    });
}

void DataChannel::OnOpen(GstWebRTCDataChannel*, gpointer self)
{
    static_cast<DataChannel*>(self)->OnStateChanged();
}

void DataChannel::OnClose(GstWebRTCDataChannel*, gpointer self)
{
    static_cast<DataChannel*>(self)->OnStateChanged();
}

// An error is not a state of its own: it is logged, and the observer hears of it only if the ready
// state has changed too.
void DataChannel::OnError(GstWebRTCDataChannel*, GError* error, gpointer self)
{
    LOG(Halvoren::Logger::Warning, "WebRTC", "Data channel error: %s", error ? error->message : "");
    static_cast<DataChannel*>(self)->OnStateChanged();
}

void DataChannel::OnString(GstWebRTCDataChannel*, gchar* text, gpointer self)
{
    static_cast<DataChannel*>(self)->OnMessage(DataBuffer(std::string(text ? text : "")));
}

void DataChannel::OnData(GstWebRTCDataChannel*, GBytes* data, gpointer self)
{
    gsize size = 0;
    // The size stays 0 when there is no data, so the observer gets an empty binary message.
    const auto* bytes = static_cast<const uint8_t*>(data ? g_bytes_get_data(data, &size) : nullptr);
    static_cast<DataChannel*>(self)->OnMessage(DataBuffer(Buffer(bytes, size), true));
}

} // namespace Halvoren::RTC::Gst
