/*
 * Declares the requests that connect an asset-library account, browse its contents and find a
 * room's playback sidecar. Every call returns a future at once, and a failure while the reply is
 * read arrives through that future. Browsing goes from projects to folders or a search, then by
 * file ID to a file's record and thumbnail. The class declares no data of its own: the HTTP client
 * and the address helpers come from BackendRequests, a virtual base, so that families combined in
 * one object can share them.
 */
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QFuture>

#include "backend/BackendRequests.h"
#include "backend/DAMIntegrationType.h"
#include "backend/PageEntity.h"
#include "backend/model/DAMEntities.h"

namespace Halvoren::Backend {

// Asset-library integrations: the account connection, browsing, and the room's asset-playback
// sidecar.
class DAMEndpoints : protected virtual BackendRequests {
public:
    QFuture<std::string> GetDAMAuthorizationURL(DAMIntegrationType type);
    QFuture<std::string> GetDAMToken(DAMIntegrationType type);
    QFuture<void> DAMSignOut(DAMIntegrationType type);
    QFuture<DAMSidecarEntity> GetDAMSidecarData(const std::string& roomId);
    QFuture<std::string> GetDAMSidecarAuthToken(const std::string& roomId);
    QFuture<std::vector<DAMProjectEntity>> GetDAMProjects(DAMIntegrationType type);
    // An empty folder ID is the top folder.
    QFuture<std::pair<DAMFolderEntity, PageEntity>> GetDAMFolder(DAMIntegrationType type, const std::string& folderId,
                                                                 const PageSettings& page);
    QFuture<std::pair<std::vector<DAMItemEntity>, PageEntity>> FilterDAMFiles(DAMIntegrationType type,
                                                                              const std::string& search,
                                                                              const PageSettings& page);
    QFuture<DAMItemEntity> GetDAMFileData(DAMIntegrationType type, const std::string& fileId);
    // The thumbnail's bytes as sent, whatever the status.
    QFuture<QByteArray> GetDAMImageData(DAMIntegrationType type, const std::string& fileId);

protected:
    // Construction and destruction are protected, so this serves only as a base class. The
    // destructor is not virtual, and being protected it also stops outside code from deleting an
    // object through a DAMEndpoints pointer.
    DAMEndpoints() = default;
    ~DAMEndpoints() = default;
};

} // namespace Halvoren::Backend
