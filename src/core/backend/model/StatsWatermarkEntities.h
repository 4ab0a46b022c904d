#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QDateTime>
#include <QMetaType>

class QJsonObject;

namespace Halvoren::Backend {

// One participant's connectivity sample; the local client posts its own under the same keys. The
// room's statistics thread makes the local one every second, without identifier, time or stream.
// -1 marks a rate (bits per second), jitter or round-trip time (milliseconds) not measured yet; a
// record read from the service has 0 where a value is missing. Samples are equal when every field
// is (a rate that is not a number never is). Travels by value through queued signals.
struct ConnectivityStatsEntity {
    std::string createdAt;
    std::string id;
    std::string streamId;
    double uploadBitRate = -1.0;
    double downloadBitRate = -1.0;
    std::int32_t jitter = -1;
    std::int32_t rtt = -1;
    std::string connectionType;
    std::string platform;
    std::string operatingSystem;
    std::string platformVersion;
    std::string cpuType;
    std::string cpuAppUsage;
    std::string cpuSystemUsage;

    static std::optional<ConnectivityStatsEntity> Create(const QJsonObject& object);

    bool operator==(const ConnectivityStatsEntity&) const = default;
};

// A forensic watermark image: Base64 content (or a whole "data:" URL) of the given media type.
struct WatermarkEntity {
    std::string id;
    std::string content;
    std::string contentType;
    QDateTime expiresAt; // as sent: UTC, with its offset, or local without a zone

    static std::optional<WatermarkEntity> Create(const QJsonObject& object);

    bool operator==(const WatermarkEntity&) const = default;
};

struct WatermarkListEntity {
    std::vector<WatermarkEntity> watermarks;

    static std::optional<WatermarkListEntity> Create(const QJsonObject& object);

    bool operator==(const WatermarkListEntity&) const = default;
};

// The account's streaming-software key; the record exists even when the service sends no key.
struct StreamKeyEntity {
    std::optional<std::string> streamKey;

    static std::optional<StreamKeyEntity> Create(const QJsonObject& object);

    bool operator==(const StreamKeyEntity&) const = default;
};

// Whose stream key it is: a room connection by stream key publishes as this profile and device.
struct StreamKeyInfoEntity {
    std::string profileId;
    std::string deviceId;

    static std::optional<StreamKeyInfoEntity> Create(const QJsonObject& object);

    bool operator==(const StreamKeyInfoEntity&) const = default;
};

} // namespace Halvoren::Backend

Q_DECLARE_METATYPE(Halvoren::Backend::ConnectivityStatsEntity)
