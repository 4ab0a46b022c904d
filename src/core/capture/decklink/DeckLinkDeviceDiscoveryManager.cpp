#include "capture/decklink/DeckLinkDeviceDiscoveryManager.h"

#include <algorithm>

namespace Halvoren {

DeckLinkDeviceDiscoveryManager::~DeckLinkDeviceDiscoveryManager()
{
    std::lock_guard lock(mutex_);
    ClearLocked();
}

void DeckLinkDeviceDiscoveryManager::ClearLocked()
{
    cards_.clear();
    listeners_.clear();
}

HRESULT DeckLinkDeviceDiscoveryManager::QueryInterface(REFIID, void** out)
{
    if (out)
        *out = nullptr;
    return E_NOINTERFACE;
}

// The owner destroys the manager, never Release.
uint32_t DeckLinkDeviceDiscoveryManager::AddRef()
{
    return refs_.fetch_add(1);
}

uint32_t DeckLinkDeviceDiscoveryManager::Release()
{
    return refs_.fetch_sub(1);
}

HRESULT DeckLinkDeviceDiscoveryManager::DeckLinkDeviceArrived(IDeckLink* card)
{
    std::lock_guard lock(mutex_);
    const uint64_t id = nextCardID_++;
    cards_[id] = std::make_shared<DeckLinkDevice>(id, card);
    NotifySubscribers();
    return S_OK;
}

HRESULT DeckLinkDeviceDiscoveryManager::DeckLinkDeviceRemoved(IDeckLink* card)
{
    std::lock_guard lock(mutex_);
    std::erase_if(cards_, [card](const auto& entry) { return entry.second->GetDeviceReference() == card; });
    NotifySubscribers();
    return S_OK;
}

uint64_t DeckLinkDeviceDiscoveryManager::Subscribe(DeckLinkDeviceListener::Callback callback)
{
    std::lock_guard lock(mutex_);
    const uint64_t id = ++lastSubscriptionID_;
    listeners_.emplace_back(std::move(callback), id);
    DeckLinkDeviceListener listener = listeners_.back();
    NotifySubscriber(listener);
    return id;
}

void DeckLinkDeviceDiscoveryManager::Unsubscribe(uint64_t id)
{
    std::lock_guard lock(mutex_);
    std::erase_if(listeners_, [id](const DeckLinkDeviceListener& listener) { return listener.GetID() == id; });
}

std::shared_ptr<DeckLinkDevice> DeckLinkDeviceDiscoveryManager::GetDeviceFromId(uint64_t cardID)
{
    std::lock_guard lock(mutex_);
    const auto found = cards_.find(cardID);
    return found != cards_.end() ? found->second : nullptr;
}

DeckLinkDeviceList DeckLinkDeviceDiscoveryManager::GetDeviceList()
{
    std::lock_guard lock(mutex_);
    return ListLocked();
}

DeckLinkDeviceList DeckLinkDeviceDiscoveryManager::ListLocked() const
{
    DeckLinkDeviceList list;
    list.reserve(cards_.size());
    for (const auto& [id, device] : cards_)
        list.push_back(device);
    return list;
}

void DeckLinkDeviceDiscoveryManager::NotifySubscribers()
{
    const auto list = ListLocked();
    for (DeckLinkDeviceListener listener : listeners_)
        listener.OnDevicesUpdated(list);
}

void DeckLinkDeviceDiscoveryManager::NotifySubscriber(DeckLinkDeviceListener& listener)
{
    listener.OnDevicesUpdated(ListLocked());
}

} // namespace Halvoren
