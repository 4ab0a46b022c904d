#pragma once

#include <optional>

class QJsonObject;

namespace Halvoren::Backend {

// Paging of a list reply, read from "pageInfo" inside the reply's "meta".
struct PageEntity {
    int total = 0;
    int page = 0;
    int pageSize = 0;

    static std::optional<PageEntity> Create(const QJsonObject& meta);
};

} // namespace Halvoren::Backend
