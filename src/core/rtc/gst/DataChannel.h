#pragma once

#include "rtc/pc/DataChannelInterface.h"

#include <atomic>
#include <mutex>

#include <gst/gst.h>

typedef struct _GstWebRTCDataChannel GstWebRTCDataChannel;

namespace Halvoren::RTC::Gst {

class PeerConnection;

// A data channel over webrtcbin's SCTP channel. Thread: Send and Close from any thread; webrtcbin's
// signals post the observer calls to the signalling thread through the peer connection; mutex_ guards
// observer_.
class DataChannel : public DataChannelInterface {
public:
    DataChannel(GstWebRTCDataChannel* channel, PeerConnection* connection);
    ~DataChannel() override;

    void RegisterObserver(DataChannelObserver* observer) override;
    void UnregisterObserver() override;
    std::string label() const override;
    bool reliable() const override;
    bool ordered() const override;
    std::string protocol() const override;
    bool negotiated() const override;
    int id() const override;
    DataState state() const override;
    uint64_t buffered_amount() const override;
    void Close() override;
    bool Send(const DataBuffer& buffer) override;

    // Stops the signal handlers; called by the peer connection when it closes.
    void Disconnect();
    // The transport under the channel was given up: the channel reads as closed and its observer hears
    // of it.
    void MarkClosed();

private:
    void OnStateChanged();
    void OnMessage(DataBuffer buffer);
    static void OnOpen(GstWebRTCDataChannel*, gpointer self);
    static void OnClose(GstWebRTCDataChannel*, gpointer self);
    static void OnError(GstWebRTCDataChannel*, GError*, gpointer self);
    static void OnString(GstWebRTCDataChannel*, gchar* text, gpointer self);
    static void OnData(GstWebRTCDataChannel*, GBytes* data, gpointer self);

    GstWebRTCDataChannel* const channel_;
    PeerConnection* connection_;
    std::atomic<bool> closedByUs_ {false};
    std::atomic<bool> transportLost_ {false};
    std::atomic<DataState> reportedState_ {kConnecting};
    std::mutex mutex_;
    DataChannelObserver* observer_ = nullptr;
};

} // namespace Halvoren::RTC::Gst
