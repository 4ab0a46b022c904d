/*
 * Keeps one library record per stream and, after each addition or removal, looks up the record
 * named by the item's "streamItemId" property and writes it into the item's text properties.
 */
#include "modules/DAMStreamMetadata/DAMStreamMetadataController.h"

DAMStreamMetadataController::DAMStreamMetadataController(QQuickItem* parent) : QQuickItem(parent) {}

void DAMStreamMetadataController::AddFileInfo(const std::string& streamId, const Halvoren::Backend::DAMItemEntity& file)
{
    // A second record for the same stream replaces the first.
    files_[streamId] = file;
    updateFileInfo();
}

void DAMStreamMetadataController::RemoveFileInfo(const std::string& streamId)
{
    // Erasing an id without a record changes nothing here.
    files_.erase(streamId);
    updateFileInfo();
}

void DAMStreamMetadataController::updateFileInfo()
{
    const std::string shown = property("streamItemId").toString().toStdString();
    const auto found = files_.find(shown);
    if (found == files_.end())
        return;
    const auto& file = found->second;
    setProperty("fileName", QString::fromStdString(file.name));
    setProperty("fileOwner", QString::fromStdString(file.owner));
    setProperty("created", QString::fromStdString(file.createdAt));
    setProperty("modified", QString::fromStdString(file.modifiedAt));
    setProperty("size", QString::number(file.size));
}
