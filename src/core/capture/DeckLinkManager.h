#pragma once

// The card manager and the card types the stream settings use live with the card layer.
#include "capture/decklink/DeckLinkManager.h"
