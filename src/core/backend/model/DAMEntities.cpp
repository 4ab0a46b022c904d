#include "backend/model/DAMEntities.h"

#include "backend/model/EntityReading.h"

namespace Halvoren::Backend {

std::optional<ItemType> ItemTypeFromString(const QString& text)
{
    if (text == QLatin1String("file")) {
        return ItemType::File;
    }
    if (text == QLatin1String("folder")) {
        return ItemType::Folder;
    }
    return std::nullopt;
}

std::optional<DAMItemEntity> DAMItemEntity::Create(const QJsonObject& object)
{
    if (object.isEmpty()) {
        return std::nullopt;
    }
    const auto type = ItemTypeFromString(Json::QtString(object, "type"));
    if (!type) {
        return std::nullopt;
    }
    DAMItemEntity item;
    item.type = *type;
    item.id = Json::String(object, "id");
    if (item.id.empty()) {
        return std::nullopt;
    }
    const QJsonValue metadata = Json::Value(object, "additionalMetadata");
    if (metadata.isObject()) {
        const QJsonObject entries = metadata.toObject();
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it.value().isString()) {
                item.additionalMetadata.emplace(it.key().toStdString(), it.value().toString().toStdString());
            }
        }
    }
    item.name = Json::String(object, "name");
    item.hasThumbnail = Json::Bool(object, "hasThumbnail");
    item.createdAt = Json::String(object, "createdAt");
    item.modifiedAt = Json::String(object, "modifiedAt");
    item.version = Json::String(object, "version");
    item.owner = Json::String(object, "owner");
    item.size = Json::Int32(object, "size");
    return item;
}

std::optional<DAMFolderEntity> DAMFolderEntity::Create(const QJsonObject& object)
{
    if (object.isEmpty()) {
        return std::nullopt;
    }
    DAMFolderEntity folder;
    folder.id = Json::String(object, "id");
    if (folder.id.empty()) {
        return std::nullopt;
    }
    folder.assets = Json::List<DAMItemEntity>(Json::Value(object, "assets"));
    folder.path = Json::List<DAMFolderEntity>(Json::Value(object, "path"));
    folder.name = Json::String(object, "name");
    folder.path.push_back(DAMFolderEntity{folder.id, folder.name, {}, {}});
    return folder;
}

std::optional<DAMProjectEntity> DAMProjectEntity::Create(const QJsonObject& object)
{
    if (object.isEmpty()) {
        return std::nullopt;
    }
    DAMProjectEntity project;
    project.id = Json::String(object, "id");
    if (project.id.empty()) {
        return std::nullopt;
    }
    project.name = Json::String(object, "name");
    project.rootFolder = Json::String(object, "rootFolder");
    return project;
}

std::optional<DAMSidecarEntity> DAMSidecarEntity::Create(const QJsonObject& object)
{
    DAMSidecarEntity sidecar{Json::String(object, "HttpUrl"), Json::String(object, "WssUrl")};
    if (sidecar.httpUrl.empty() || sidecar.wssUrl.empty()) {
        return std::nullopt;
    }
    return sidecar;
}

std::optional<DAMStreamEntity> DAMStreamEntity::Create(const QJsonObject& object)
{
    DAMStreamEntity stream{Json::String(object, "streamId")};
    if (stream.streamId.empty()) {
        return std::nullopt;
    }
    return stream;
}

std::string PageSortByToParam(PageSort sort)
{
    switch (sort) {
    case PageSort::Size:
        return "size";
    case PageSort::Date:
        return "date";
    case PageSort::Name:
        break;
    }
    return "name";
}

std::string PageSortOrderToParam(PageSortOrder order)
{
    return order == PageSortOrder::Descending ? "desc" : "asc";
}

} // namespace Halvoren::Backend
