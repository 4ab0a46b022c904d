#pragma once

#include <map>
#include <string>

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "backend/model/DAMEntities.h"

// The item behind an asset-library stream's file-details popup: the library record of every sidecar
// stream, keyed by the stream's identifier text, as the sidecar playback manager hands them in, and
// the record of the popup's own stream ("streamItemId") copied into the document's text properties
// "fileName", "fileOwner", "created", "modified" and "size" by name. GUI thread only.
class DAMStreamMetadataController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit DAMStreamMetadataController(QQuickItem* parent = nullptr);

    void AddFileInfo(const std::string& streamId, const Halvoren::Backend::DAMItemEntity& file);
    void RemoveFileInfo(const std::string& streamId);
    // An id without a record leaves the shown values as they are.
    Q_INVOKABLE void updateFileInfo();

private:
    std::map<std::string, Halvoren::Backend::DAMItemEntity> files_;
};
