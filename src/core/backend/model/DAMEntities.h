#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QJsonObject;
class QString;

namespace Halvoren::Backend {

// The asset library of a connected cloud-storage integration, as the service lists it. The records
// carry no integration type: the caller knows which integration it asked.

enum class ItemType : std::int32_t {
    File = 0,
    Folder = 1,
};

// "file" or "folder", exactly.
std::optional<ItemType> ItemTypeFromString(const QString& text);

struct DAMItemEntity {
    ItemType type = ItemType::File;
    std::string id;
    std::string name;
    bool hasThumbnail = false;
    std::string createdAt;
    std::string modifiedAt;
    std::string version;
    std::string owner;
    std::int32_t size = 0; // beyond 32 bits reads as 0
    std::map<std::string, std::string> additionalMetadata;

    static std::optional<DAMItemEntity> Create(const QJsonObject& object);

    bool operator==(const DAMItemEntity&) const = default;
};

// A folder with its contents and its place in the tree: path runs from the top down and always ends
// with the folder itself (without contents).
struct DAMFolderEntity {
    std::string id;
    std::string name;
    std::vector<DAMItemEntity> assets;
    std::vector<DAMFolderEntity> path;

    static std::optional<DAMFolderEntity> Create(const QJsonObject& object);

    bool operator==(const DAMFolderEntity&) const = default;
};

struct DAMProjectEntity {
    std::string id;
    std::string name;
    std::string rootFolder;

    static std::optional<DAMProjectEntity> Create(const QJsonObject& object);

    bool operator==(const DAMProjectEntity&) const = default;
};

// Where the room's asset-playback sidecar listens.
struct DAMSidecarEntity {
    std::string httpUrl;
    std::string wssUrl;

    static std::optional<DAMSidecarEntity> Create(const QJsonObject& object);

    bool operator==(const DAMSidecarEntity&) const = default;
};

// The sidecar's answer when it starts playing a file.
struct DAMStreamEntity {
    std::string streamId;

    static std::optional<DAMStreamEntity> Create(const QJsonObject& object);

    bool operator==(const DAMStreamEntity&) const = default;
};

enum class PageSort : std::int32_t {
    Name = 0,
    Size = 1,
    Date = 2,
};

enum class PageSortOrder : std::int32_t {
    Ascending = 0,
    Descending = 1,
};

// The texts of a paged request's "sort" value, sent as field ":" order.
std::string PageSortByToParam(PageSort sort);
std::string PageSortOrderToParam(PageSortOrder order);

// The page a list request asks for; pages count from 1. Not every list sends the sort.
struct PageSettings {
    std::int32_t page = 0;
    std::int32_t pageSize = 0;
    PageSort sortBy = PageSort::Name;
    PageSortOrder sortOrder = PageSortOrder::Ascending;

    bool operator==(const PageSettings&) const = default;
};

} // namespace Halvoren::Backend
