/*
 * Builds the JSON texts of remote control from plain values and keeps no state between calls.
 * ScrollDelta and ButtonNumber turn Qt values into parts of a payload, InputID supplies the
 * target, and InputEventText or PermissionRequestText wraps them in a message. Both message
 * builders finish in Compact, so they share one way of writing text.
 */
#include "modules/RemoteAppInput/RemoteAppInputMessages.h"

#include <cmath>

#include "modules/Room/StreamItem.h"
#include "room/DataChannelMessageType.h"

namespace RemoteAppInputMessages {

using json = nlohmann::json;

namespace {

std::string Compact(const json& message)
{
    // A user ID or key text that is not valid UTF-8 must not throw out of an input handler.
    return message.dump(-1, ' ', false, json::error_handler_t::replace);
}

int32_t RoundHalfAwayFromZero(double value)
{
    // The cast cuts towards zero, so a half with the value's own sign is added first: 2.5 becomes
    // 3.0 and gives 3, -2.5 gives -3, and 0.4 becomes 0.9 and gives 0.
    return static_cast<int32_t>(value + std::copysign(0.5, value));
}

} // namespace

const char* WireName(InputEvent event)
{
    switch (event) {
    case InputEvent::KeyDown:
        return "key-down";
    case InputEvent::KeyUp:
        return "key-up";
    case InputEvent::MouseMove:
        return "mouse-move";
    case InputEvent::MouseDown:
        return "mouse-down";
    case InputEvent::MouseUp:
        return "mouse-up";
    case InputEvent::Scroll:
        return "scroll";
    }
    // Reached only by a value outside the enum, as the switch has no default.
    return "";
}

std::string InputID(const StreamItem* item)
{
    if (!item) {
        return {};
    }
    switch (item->GetStreamType()) {
    case Halvoren::StreamType::Screenshare:
        // The sharer's input handler holds the ID as it announced it.
        return item->GetID().ToString(true);
    case Halvoren::StreamType::RemoteApp:
        return item->GetRemoteAppID();
    default:
        return {};
    }
}

std::optional<int> ButtonNumber(int qtButton)
{
    switch (qtButton) {
    case Qt::LeftButton:
        return 1;
    case Qt::MiddleButton:
        return 2;
    case Qt::RightButton:
        return 3;
    default:
        // Side buttons end here, without a number that could pass for one of the three.
        return std::nullopt;
    }
}

json ScrollDelta(QPointF angleDelta, QPointF pixelDelta, bool inverted)
{
    // One non-zero axis is enough to take both axes from the pixel delta. Without pixels an angle
    // of 120 becomes 15 degrees, or -15 when inverted.
    const bool pixels = pixelDelta.x() != 0 || pixelDelta.y() != 0;
    const QPointF delta = pixels ? pixelDelta : angleDelta * 0.125;
    const int sign = inverted ? -1 : 1;
    return {{"x", sign * RoundHalfAwayFromZero(delta.x())},
            {"y", sign * RoundHalfAwayFromZero(delta.y())},
            {"u", pixels ? "px" : "deg"}};
}

std::string InputEventText(InputEvent event, const json& payload, int64_t monotonicMs, const std::string& userID,
                           const std::string& inputID)
{
    json message = {{"type", Halvoren::DataChannelMessageType::kRemoteControlEvent},
                    {"t", monotonicMs},
                    {"u", userID},
                    {"e", WireName(event)},
                    {"p", payload}};
    if (!inputID.empty()) {
        message["a"] = inputID;
    }
    return Compact(message);
}

std::string PermissionRequestText(const std::string& userID, const std::string& inputID)
{
    json message = {{"type", Halvoren::DataChannelMessageType::kRemoteControlPermissionRequest}, {"u", userID}};
    if (!inputID.empty()) {
        message["a"] = inputID;
    }
    return Compact(message);
}

} // namespace RemoteAppInputMessages
