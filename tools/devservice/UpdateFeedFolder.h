#pragma once

#include <optional>

#include <QString>

#include "support/FakeService.h"

namespace Halvoren::DevService {

// The update feed the programs of a profile ask at start (UpdateURLRoot, /desktop/ on the service):
// the files of one folder, the current version, release notes, packages and their signatures, as a
// static file store serves them. Names are single path segments; anything else is no file of it.
class UpdateFeedFolder {
public:
    explicit UpdateFeedFolder(QString folder) : folder(std::move(folder)) {}

    // The file's answer for a GET under /desktop/ (404 when the folder has no such file); no answer for
    // any other request.
    std::optional<Test::FakeResponse> Answer(const Test::ReceivedRequest& request) const;

private:
    QString folder;
};

} // namespace Halvoren::DevService
