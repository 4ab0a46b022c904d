#pragma once

#include "capture/decklink/DeckLinkInterfaces.h"

// The card driver: a shared library loaded at run time from the path the setting
// VideoCardDriverPathConfigKey names (the environment variable HALVOREN_VIDEO_CARD_DRIVER when the
// setting is empty). It stays loaded for the process once loaded, since its objects may outlive any
// user. Without a driver both factories give null, which callers take as "no card API installed".
namespace Halvoren::DeckLinkDriver {

IDeckLinkDiscovery* CreateDeckLinkDiscoveryInstance();
IDeckLinkIterator* CreateDeckLinkIteratorInstance();

} // namespace Halvoren::DeckLinkDriver
