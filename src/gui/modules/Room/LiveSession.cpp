/*
 * Creates the pointer and request objects once, with the session, and keeps the dialogs' owner
 * that the derived class passes in.
 */
#include "modules/Room/LiveSession.h"

#include <utility>

#include "modules/Room/LiveScreenRequests.h"
#include "modules/Room/PointerOverTiles.h"

LiveSession::LiveSession(std::shared_ptr<RoomDialogRequests> dialogs)
    : dialogs_(std::move(dialogs)),
      pointerOverTiles_(std::make_shared<PointerOverTiles>()),
      screenRequests_(std::make_shared<LiveScreenRequests>())
{
}

LiveSession::~LiveSession() = default;
