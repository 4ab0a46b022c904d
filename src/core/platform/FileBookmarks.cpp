// File bookmarks on Linux: a bookmark names the file by its absolute path; access means the file
// can be opened for reading.
#include "platform/FileLocation.h"

#include <unistd.h>

#include <QByteArray>
#include <QFileInfo>

#include "log/Logger.h"
#include "platform/Platform.h"

namespace Halvoren {
namespace {

constexpr char kCategory[] = "File";

struct ResolvedBookmark {
    std::string path;
};

} // namespace

// The bookmark is the absolute path in Base64, so "/a" becomes "L2E=". An empty result means an
// empty path or a file that does not exist.
std::string CreateSecurityScopedBookmark(const std::string& path)
{
    if (path.empty())
        return {};
    const QFileInfo info(QString::fromStdString(path));
    if (!info.exists()) {
        LOG(Logger::Error, kCategory, "Failed to create file bookmark: %s", "The file does not exist.");
        return {};
    }
    return QByteArray::fromStdString(info.absoluteFilePath().toStdString()).toBase64().toStdString();
}

// The handle returned is a heap object owned by the caller, who frees it with
// ReleaseResolvedFileBookmark; null means there is nothing to release.
void* ResolveFileBookmark(const std::string& bookmark)
{
    if (bookmark.empty())
        return nullptr;
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(bookmark),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // A relative path would depend on the working directory, and an embedded zero would cut the
    // path short where it is used as a C string.
    if (!decoded || decoded.decoded.isEmpty() || !decoded.decoded.startsWith('/')
        || decoded.decoded.contains('\0')) {
        LOG(Logger::Error, kCategory, "Failed to resolve file bookmark: %s", "The bookmark is not valid.");
        return nullptr;
    }
    if (!QFileInfo::exists(QString::fromUtf8(decoded.decoded))) {
        LOG(Logger::Error, kCategory, "Failed to resolve file bookmark: %s", "The file does not exist.");
        return nullptr;
    }
    return new ResolvedBookmark{decoded.decoded.toStdString()};
}

void ReleaseResolvedFileBookmark(void* handle)
{
    delete static_cast<ResolvedBookmark*>(handle);
}

bool StartAccessingBookmarkedFile(void* handle)
{
    if (!handle)
        return false;
    // Existence was checked while resolving; this asks whether the process may read the file at
    // this moment, and reserves nothing for later.
    if (access(static_cast<ResolvedBookmark*>(handle)->path.c_str(), R_OK) != 0) {
        LOG(Logger::Error, kCategory, "Failed to start accessing bookmarked file");
        return false;
    }
    return true;
}

void StopAccessingBookmarkedFile(void*)
{
    // Nothing is held open between start and stop.
}

void FileLocation::Bookmark()
{
    // An existing bookmark is kept, while one that could not be made stays empty, so a later call
    // tries again.
    if (!IsSandboxed() || !bookmark.empty())
        return;
    bookmark = CreateSecurityScopedBookmark(path);
}

bool FileLocation::StartAccessing()
{
    if (!IsSandboxed())
        return true;
    void* handle = ResolveFileBookmark(bookmark);
    if (!handle)
        return false;
    const bool started = StartAccessingBookmarkedFile(handle);
    if (!started)
        LOG(Logger::Error, kCategory, "Could not access bookmarked file at %s", path.c_str());
    // Freed on success too: access does not depend on the handle, and StopAccessing resolves the
    // bookmark afresh.
    ReleaseResolvedFileBookmark(handle);
    return started;
}

void FileLocation::StopAccessing()
{
    if (!IsSandboxed())
        return;
    // If the file has vanished since the start, resolving logs an error and returns null, and
    // there is nothing to undo.
    if (void* handle = ResolveFileBookmark(bookmark)) {
        StopAccessingBookmarkedFile(handle);
        ReleaseResolvedFileBookmark(handle);
    }
}

} // namespace Halvoren
