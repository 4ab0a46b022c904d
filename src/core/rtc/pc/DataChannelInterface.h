/*
 * Defines the abstract boundary between a data channel and its user: DataChannelInit holds the
 * settings, DataBuffer carries messages in both directions, and a registered DataChannelObserver
 * hears of state changes and arrivals.
 */
#pragma once

#include "rtc/base/Buffer.h"
#include "rtc/base/RefCountInterface.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Halvoren::RTC {

struct DataChannelInit {
    bool ordered = true;
    // WebRTC allows at most one of these two limits; with neither set, delivery is reliable.
    std::optional<int> maxRetransmitTime;
    std::optional<int> maxRetransmits;
    std::string protocol;
    bool negotiated = false;
    // -1 lies outside the valid stream ids and stands for none chosen; a negotiated channel needs
    // the same id on both sides.
    int id = -1;
};

struct DataBuffer {
    DataBuffer(const Buffer& data, bool binary) : data(data), binary(binary) {}
    explicit DataBuffer(const std::string& text)
        : data(reinterpret_cast<const uint8_t*>(text.data()), text.size()), binary(false)
    {
    }
    size_t size() const { return data.size(); }
    // Ignores the binary flag and takes the length from the buffer, so zero bytes inside the
    // message survive.
    std::string text() const { return std::string(reinterpret_cast<const char*>(data.data()), data.size()); }

    Buffer data;
    bool binary;
};

// Called on the signalling thread.
class DataChannelObserver {
public:
    virtual void OnStateChange() = 0;
    virtual void OnMessage(const DataBuffer& buffer) = 0;
    virtual void OnBufferedAmountChange(uint64_t /*sent_data_size*/) {}

protected:
    // Protected, so nobody can delete an observer through this interface; its owner must do that.
    virtual ~DataChannelObserver() = default;
};

class DataChannelInterface : public RefCountInterface {
public:
    enum DataState { kConnecting, kOpen, kClosing, kClosed };
    static const char* DataStateString(DataState state);

    virtual void RegisterObserver(DataChannelObserver* observer) = 0;
    virtual void UnregisterObserver() = 0;
    virtual std::string label() const = 0;
    virtual bool reliable() const = 0;
    virtual bool ordered() const = 0;
    virtual std::string protocol() const = 0;
    virtual bool negotiated() const = 0;
    virtual int id() const = 0;
    virtual DataState state() const = 0;
    virtual uint64_t buffered_amount() const = 0;
    virtual void Close() = 0;
    // False when the channel is not open.
    virtual bool Send(const DataBuffer& buffer) = 0;

protected:
    ~DataChannelInterface() override = default;
};

} // namespace Halvoren::RTC
