#pragma once

#include <dlfcn.h>

#include "capture/decklink/DeckLinkManager.h"
#include "config/Configuration.h"
#include "support/videocard/LoopbackCardControl.h"

// The loopback card driver as the card layer loads a vendor driver: by the configured path. Tests
// that make cards start here; the control is null when the driver does not load.
namespace Halvoren::Test {

inline Loopback::Control* LoopbackCards()
{
    static void* handle = dlopen(HALVOREN_LOOPBACK_CARD_DRIVER, RTLD_NOW);
    static auto* control =
        handle ? reinterpret_cast<Loopback::Control* (*)()>(dlsym(handle, "HalvorenLoopbackCardControl"))() : nullptr;
    return control;
}

// No cards, the driver configured and the card layer running on it.
inline bool StartLoopbackCards()
{
    if (!LoopbackCards())
        return false;
    LoopbackCards()->Reset();
    Configuration::SetPropertyString(Configuration::VideoCardDriverPathConfigKey, HALVOREN_LOOPBACK_CARD_DRIVER);
    return DeckLinkManager::Instance()->Init() == 0;
}

} // namespace Halvoren::Test
