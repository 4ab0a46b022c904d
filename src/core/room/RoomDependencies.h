#pragma once

// What the room core uses of neighbouring areas that are built beside it. Each comes from its own
// area when that area is part of the build; the small forms below stand in until then and do only
// what the room relies on.

#include <cstdint>
#include <optional>
#include <string>

#include <QNetworkRequest>
#include <QSysInfo>

#if __has_include("backend/AuthToken.h")
#include "backend/AuthToken.h"
#else
namespace Halvoren::Backend {
enum class AuthTokenType : int32_t { Bearer = 0, Cookie = 1 };
struct AuthToken {
    AuthTokenType type = AuthTokenType::Bearer;
    std::string token;
    void SetRequestAuthHeader(QNetworkRequest& request) const
    {
        if (type == AuthTokenType::Bearer) {
            if (!token.empty())
                request.setRawHeader("Authorization", QByteArray("Bearer ") + QByteArray::fromStdString(token));
        } else {
            request.setRawHeader("Cookie", QByteArray("__Host-jwt=") + QByteArray::fromStdString(token));
        }
    }
};
} // namespace Halvoren::Backend
#endif

#if __has_include("colour/VideoColorCharacteristics.h")
#include "colour/VideoColorCharacteristics.h"
#else
namespace Halvoren {
struct VideoColorCharacteristics {
    uint8_t colorSpacePrimaries = 1;
    uint8_t transferCharacteristic = 1;
    uint8_t lumaChromaMatrix = 1;
    uint8_t videoRange = 1;
    static VideoColorCharacteristics BT709() { return {}; }
    bool operator==(const VideoColorCharacteristics&) const = default;
    std::string ToJSONString() const
    {
        return "{\"primaries\":" + std::to_string(colorSpacePrimaries) +
               ",\"transfer\":" + std::to_string(transferCharacteristic) +
               ",\"matrix\":" + std::to_string(lumaChromaMatrix) + ",\"range\":" + std::to_string(videoRange) + "}";
    }
};
} // namespace Halvoren
#endif

#if __has_include("room/stream/StreamTypes.h")
#include "room/stream/StreamTypes.h"
#include "room/stream/StreamUtils.h"
#else
namespace Halvoren {
enum StreamVideoResolution : int32_t { k480p = 480, k720p = 720, k1080p = 1080, k1440p = 1440, k2160p = 2160 };
namespace StreamUtils {
inline std::string VideoResolutionToString(StreamVideoResolution resolution)
{
    switch (resolution) {
    case k480p: return "480p";
    case k720p: return "720p";
    case k1080p: return "1080p";
    case k1440p: return "2K";
    case k2160p: return "4K";
    }
    return "Other";
}
} // namespace StreamUtils
} // namespace Halvoren
#endif

#if __has_include("diagnostics/Diagnostics.h")
#include "diagnostics/Diagnostics.h"
#endif

namespace Halvoren::RoomEnvironment {

std::string UserAgent();
// "platform version" and "os version" of the native-stream announcement.
std::string AppPlatformAndVersion();
std::string OperatingSystemAndVersion();
// A failed room entry for the failure telemetry.
void ReportRoomEntryFailure();

} // namespace Halvoren::RoomEnvironment
