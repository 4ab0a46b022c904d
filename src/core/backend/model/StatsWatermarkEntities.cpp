/*
 * Reads connectivity samples, watermarks and stream keys from the service's JSON into value
 * records. Each Create returns nullopt when the object is empty or lacks a field that the record
 * requires. The watermark list builds on the single watermark's Create and leaves out the entries
 * it refuses, so one bad entry does not cost the others.
 */
#include "backend/model/StatsWatermarkEntities.h"

#include "backend/model/EntityReading.h"

namespace Halvoren::Backend {

std::optional<ConnectivityStatsEntity> ConnectivityStatsEntity::Create(const QJsonObject& object)
{
    if (object.isEmpty()) {
        return std::nullopt;
    }
    ConnectivityStatsEntity stats;
    stats.id = Json::String(object, "id");
    // The identifier is required here, so a locally made sample, which has none, would not be
    // accepted by this reader.
    if (stats.id.empty()) {
        return std::nullopt;
    }
    stats.createdAt = Json::String(object, "createdAt");
    stats.streamId = Json::String(object, "streamId");
    stats.uploadBitRate = Json::Double(object, "uploadBitRate");
    stats.downloadBitRate = Json::Double(object, "downloadBitRate");
    stats.jitter = Json::Int32(object, "jitter");
    stats.rtt = Json::Int32(object, "rtt");
    stats.connectionType = Json::String(object, "connectionType");
    stats.platform = Json::String(object, "platform");
    stats.operatingSystem = Json::String(object, "operatingSystem");
    stats.platformVersion = Json::String(object, "platformVersion");
    stats.cpuType = Json::String(object, "cpuType");
    stats.cpuAppUsage = Json::String(object, "cpuAppUsage");
    stats.cpuSystemUsage = Json::String(object, "cpuSystemUsage");
    return stats;
}

std::optional<WatermarkEntity> WatermarkEntity::Create(const QJsonObject& object)
{
    if (object.isEmpty()) {
        return std::nullopt;
    }
    WatermarkEntity watermark;
    watermark.id = Json::String(object, "id");
    if (watermark.id.empty()) {
        return std::nullopt;
    }
    watermark.content = Json::String(object, "content");
    if (watermark.content.empty()) {
        return std::nullopt;
    }
    watermark.contentType = Json::String(object, "contentType");
    if (watermark.contentType.empty()) {
        return std::nullopt;
    }
    // The expiry is not required: text that is missing or not ISO 8601 gives an invalid QDateTime
    // and the watermark is still returned, so check isValid() before comparing times.
    watermark.expiresAt = QDateTime::fromString(Json::QtString(object, "expiresAt"), Qt::ISODate);
    return watermark;
}

std::optional<WatermarkListEntity> WatermarkListEntity::Create(const QJsonObject& object)
{
    const QJsonValue watermarks = Json::Value(object, "watermarks");
    // A missing or mistyped "watermarks" is a failure, but an empty array is a valid answer and
    // gives an empty list.
    if (object.isEmpty() || !watermarks.isArray()) {
        return std::nullopt;
    }
    WatermarkListEntity list;
    for (const QJsonValue& element : watermarks.toArray()) {
        if (!element.isObject()) {
            continue;
        }
        // Refused entries are skipped and the order of the rest is kept: a good watermark, the
        // number 7 and one without content give a list of one.
        if (auto watermark = WatermarkEntity::Create(element.toObject())) {
            list.watermarks.push_back(std::move(*watermark));
        }
    }
    return list;
}

std::optional<StreamKeyEntity> StreamKeyEntity::Create(const QJsonObject& object)
{
    if (object.isEmpty()) {
        return std::nullopt;
    }
    return StreamKeyEntity{Json::OptionalString(object, "streamKey")};
}

std::optional<StreamKeyInfoEntity> StreamKeyInfoEntity::Create(const QJsonObject& object)
{
    if (object.isEmpty()) {
        return std::nullopt;
    }
    StreamKeyInfoEntity info{Json::String(object, "profileId"), Json::String(object, "deviceId")};
    // Both halves are needed to name the publisher, so a record with just one is refused.
    if (info.profileId.empty() || info.deviceId.empty()) {
        return std::nullopt;
    }
    return info;
}

} // namespace Halvoren::Backend
