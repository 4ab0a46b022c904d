#pragma once

#include <string>

namespace Halvoren {

// Lasting access to a file the user chose. Outside a sandbox every readable path is open to us and
// a bookmark is never needed; inside one, the bookmark is the Base64 text of the file's absolute
// path, which the sandbox's document portal keeps reachable.
struct FileLocation {
    std::string path;
    std::string bookmark;

    // Makes the bookmark when sandboxed and none is set yet.
    void Bookmark();
    bool StartAccessing();
    void StopAccessing();
};

// An empty path gives an empty text.
std::string CreateSecurityScopedBookmark(const std::string& path);
// A handle for Start/StopAccessingBookmarkedFile, or null; released by ReleaseResolvedFileBookmark.
void* ResolveFileBookmark(const std::string& bookmark);
void ReleaseResolvedFileBookmark(void* handle);
bool StartAccessingBookmarkedFile(void* handle);
void StopAccessingBookmarkedFile(void* handle);

} // namespace Halvoren
