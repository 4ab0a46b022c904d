#pragma once

#include <QPointF>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class StreamItem;

// The remote-control texts a viewer sends over the room's data channel. Each is one compact JSON
// object, keys in ascending order (nlohmann's ordered map), UTF-8 as it is:
//   "app-ctrl"                    {"a": input ID (left out when empty), "e": event, "p": payload,
//                                  "t": monotonic milliseconds, "type", "u": sender's user ID}
//   "app-ctrl-permission-request" {"a", "type", "u"}
// Events and payloads: key-down / key-up {"k": Qt key, "m": modifiers}; mouse-move {"x", "y": position
// as fractions of the picture, "f": mouse flags, "s": held buttons (Qt bits), "m"}; mouse-down {"b":
// 1 left, 2 middle, 3 right, "x", "y", "f", "s", "m"}; mouse-up as mouse-down plus "h": held;
// scroll {"d": {"x", "y", "u": "px" | "deg"}, "x", "y", "s", "m"}.
// The receiving end for a shared screen is the core's RemoteInputHandler; a remote application's
// sidecar reads the same events.
namespace RemoteAppInputMessages {

enum class InputEvent { KeyDown = 0, KeyUp = 1, MouseMove = 2, MouseDown = 3, MouseUp = 4, Scroll = 5 };

const char* WireName(InputEvent event);

// What the messages carry in "a": a shared screen's stream ID as it was announced, a remote
// application's ID; empty for anything else.
std::string InputID(const StreamItem* item);

// The receiver's button numbering (1 left, 2 middle, 3 right); nothing for other buttons.
std::optional<int> ButtonNumber(int qtButton);

// The wheel turn as sent: pixels when the device reports them, else degrees (Qt's eighths / 8),
// rounded half away from zero and negated for an inverted wheel.
nlohmann::json ScrollDelta(QPointF angleDelta, QPointF pixelDelta, bool inverted);

std::string InputEventText(InputEvent event, const nlohmann::json& payload, int64_t monotonicMs,
                           const std::string& userID, const std::string& inputID);
std::string PermissionRequestText(const std::string& userID, const std::string& inputID);

} // namespace RemoteAppInputMessages
