#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <QFuture>
#include <QObject>
#include <QString>

#include "backend/AuthToken.h"
#include "backend/DAMIntegrationType.h"
#include "backend/PlaybackControlPrivileges.h"
#include "backend/model/DAMEntities.h"

namespace Halvoren::HTTP {
class Client;
}

namespace Halvoren {

namespace Backend {

// "OnlyLocal" for OnlyLocal, "AllParticipants" for every other value.
QString GetControlPrivilegesValue(PlaybackControlPrivileges privileges);

// The REST half of the room's asset-playback sidecar: starts and removes its streams, reads the
// library record behind one, and names a stream's video-player page. Its own access manager and
// cookie jar carry the user's token, so the sidecar's cookies never mix with the backend's. Made by
// DAMServiceClient at each connection attempt and used on that client's thread; keeps no state.
class DAMAPIService : public QObject {
    Q_OBJECT
public:
    DAMAPIService(const AuthToken& token, const std::string& baseUrl);
    ~DAMAPIService() override;

    QFuture<DAMStreamEntity> StartStream(const std::string& fileId, DAMIntegrationType integration,
                                         PlaybackControlPrivileges privileges);
    // A file by link; the sidecar fetches it itself.
    QFuture<DAMStreamEntity> StartStream(const std::string& filePath, PlaybackControlPrivileges privileges);
    QFuture<DAMItemEntity> GetFileInfo(std::string streamId);
    QFuture<void> RemoveStream(const std::string& streamId);

    // The base URL and the path with exactly the separator the base lacks.
    std::string GetUrl(const std::string& path) const;
    // The stream's video-player page; sends nothing.
    std::string GetVideoURL(const std::string& streamId) const;

private:
    // "streams/" and the stream ID as one percent-encoded segment: an ID from the sidecar cannot
    // name another resource.
    static std::string StreamPath(const std::string& streamId);

    std::shared_ptr<HTTP::Client> restClient;
    std::string baseUrl;
};

} // namespace Backend
} // namespace Halvoren
