/*
 * Keeps the callbacks that the header's inline methods forward to.
 */
#include "modules/Room/RoomSession.h"

RoomSession::RoomSession(Operations operations) : operations_(std::move(operations)) {}

RoomSession::~RoomSession() = default;
