#pragma once

#include "capture/decklink/DeckLinkDevice.h"
#include "capture/decklink/DeckLinkInterfaces.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace Halvoren {

using DeckLinkDeviceList = std::vector<std::shared_ptr<DeckLinkDevice>>;

// One subscription to the card list.
class DeckLinkDeviceListener {
public:
    using Callback = std::function<void(const DeckLinkDeviceList&)>;

    DeckLinkDeviceListener(Callback callback, uint64_t id) : callback_(std::move(callback)), id_(id) {}
    virtual ~DeckLinkDeviceListener() = default;
    virtual void OnDevicesUpdated(const DeckLinkDeviceList& devices)
    {
        if (callback_)
            callback_(devices);
    }
    uint64_t GetID() const { return id_; }

private:
    Callback callback_;
    uint64_t id_;
};

// Keeps the cards the driver reports, by a running id that is never reused (a card plugged in again
// gets a new one), and hands the whole list, in id order, to every subscriber on each change.
// Arrival and removal come on the driver's thread and call subscribers there with mutex_ held:
// callbacks must not call back into the manager. mutex_ guards the cards, counters and listeners.
class DeckLinkDeviceDiscoveryManager : public IDeckLinkDeviceNotificationCallback {
public:
    DeckLinkDeviceDiscoveryManager() = default;
    ~DeckLinkDeviceDiscoveryManager() override;

    HRESULT QueryInterface(REFIID iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    HRESULT DeckLinkDeviceArrived(IDeckLink* card) override;
    HRESULT DeckLinkDeviceRemoved(IDeckLink* card) override;

    // Calls the new subscriber at once, before returning, with the current list.
    uint64_t Subscribe(DeckLinkDeviceListener::Callback callback);
    void Unsubscribe(uint64_t id);
    std::shared_ptr<DeckLinkDevice> GetDeviceFromId(uint64_t cardID);
    DeckLinkDeviceList GetDeviceList();

protected:
    // With mutex_ held.
    DeckLinkDeviceList ListLocked() const;
    void NotifySubscribers();
    void NotifySubscriber(DeckLinkDeviceListener& listener);
    void ClearLocked();

    std::mutex mutex_;

private:
    std::map<uint64_t, std::shared_ptr<DeckLinkDevice>> cards_;
    uint64_t nextCardID_ = 0;
    uint64_t lastSubscriptionID_ = 0;
    std::vector<DeckLinkDeviceListener> listeners_;
    std::atomic<uint32_t> refs_{1};
};

} // namespace Halvoren
