/*
 * Checks the platform helpers for suite settings, cached images, file bookmarks and media access,
 * using files in the test home. Results are confirmed from outside where possible: a second
 * QSettings object reads the stored value, and the image file is opened and examined. Bad input
 * has to come back as false, an empty string, a null image or a null handle.
 */
#include <filesystem>
#include <fstream>
#include <future>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QString>
#include <gtest/gtest.h>

#include "platform/FileLocation.h"
#include "platform/Image.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "support/LogTail.h"
#include "support/TestHome.h"

namespace fs = std::filesystem;
using namespace Halvoren;

TEST(UserDefaults, ValuesOfASuite)
{
    const std::string suite = "group.studio.halvoren.test";
    EXPECT_EQ(UserDefaults::GetValue("y", suite), "");
    ASSERT_TRUE(UserDefaults::SetValue("x", "y", suite));
    EXPECT_EQ(UserDefaults::GetValue("y", suite), "x");
    EXPECT_EQ(UserDefaults::GetValue("y", "group.other"), "");
    // Stored where a companion process of the same suite finds it.
    QSettings companion(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(suite));
    EXPECT_EQ(companion.value("y").toString(), "x");

    companion.setValue("number", 5);
    // Writes the number out first, so the empty answer means that a value which is not text is
    // refused, not that it has yet to arrive.
    companion.sync();
    EXPECT_EQ(UserDefaults::GetValue("number", suite), "");

    ASSERT_TRUE(UserDefaults::RemoveValue("y", suite));
    EXPECT_EQ(UserDefaults::GetValue("y", suite), "");
    // A suite needs a name, and one with a path in it is refused because it could lead out of the
    // settings folder.
    EXPECT_FALSE(UserDefaults::SetValue("x", "y", ""));
    EXPECT_FALSE(UserDefaults::SetValue("x", "y", "../escape"));
    EXPECT_FALSE(UserDefaults::RemoveValue("y", ""));
}

TEST(Image, CachedImagesArePngFiles)
{
    // Encoded as BMP on purpose: the cached file must start with the PNG signature, which shows
    // that the image was encoded anew and not copied.
    QImage source(4, 3, QImage::Format_RGB32);
    source.fill(Qt::red);
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(source.save(&buffer, "BMP"));

    const QString path = QString::fromStdString(Halvoren::Test::TestHome() + "/avatar.png");
    const QImage cached = Image::CreateCachedImage(encoded, path);
    ASSERT_FALSE(cached.isNull());
    EXPECT_EQ(cached.size(), QSize(4, 3));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("\x89PNG"));

    const QString none = QString::fromStdString(Halvoren::Test::TestHome() + "/none.png");
    // Data that can't be decoded gives a null image and leaves no file behind.
    EXPECT_TRUE(Image::CreateCachedImage(QByteArray("not an image"), none).isNull());
    EXPECT_FALSE(QFile::exists(none));

    // Unlike CreateCachedImage this takes bytes that are no image. The file did not exist a moment
    // ago, so this call made it.
    Image::StoreImageData(QByteArray("raw"), none);
    EXPECT_TRUE(QFile::exists(none));
}

TEST(FileLocation, OutsideASandboxNoBookmarkIsNeeded)
{
    // The expectations below hold only outside a sandbox, so the test stops here otherwise.
    ASSERT_FALSE(IsSandboxed());
    FileLocation location{"/no/such/file.mov", ""};
    EXPECT_TRUE(location.StartAccessing());
    location.StopAccessing();
    location.Bookmark();
    EXPECT_EQ(location.bookmark, "");
    // Bookmark() must not clear or replace a bookmark that is already present.
    FileLocation kept{"/no/such/file.mov", "a2VwdA=="};
    kept.Bookmark();
    EXPECT_EQ(kept.bookmark, "a2VwdA==");
}

TEST(FileLocation, BookmarksResolveToTheirFile)
{
    // Empty input means that there is no bookmark, which is no error: the result is empty or null
    // and nothing is logged.
    Halvoren::Test::LogTail log;
    EXPECT_EQ(CreateSecurityScopedBookmark(""), "");
    EXPECT_EQ(ResolveFileBookmark(""), nullptr);
    EXPECT_EQ(log.Text(), "");

    const std::string path = Halvoren::Test::TestHome() + "/clip.mov";
    std::ofstream(path) << "x";
    const std::string bookmark = CreateSecurityScopedBookmark(path);
    ASSERT_FALSE(bookmark.empty());
    // The handle is used in a fixed order: resolve, start, stop, and release last, after which it
    // must not be used again.
    void* handle = ResolveFileBookmark(bookmark);
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(StartAccessingBookmarkedFile(handle));
    StopAccessingBookmarkedFile(handle);
    ReleaseResolvedFileBookmark(handle);

    EXPECT_EQ(ResolveFileBookmark("%%%not base64"), nullptr);
    EXPECT_TRUE(log.Contains("ERROR  : [File] Failed to resolve file bookmark: "));
    // With the file gone the bookmark that worked before resolves to null.
    fs::remove(path);
    EXPECT_EQ(ResolveFileBookmark(bookmark), nullptr);
    EXPECT_FALSE(StartAccessingBookmarkedFile(nullptr));
    ReleaseResolvedFileBookmark(nullptr);
    StopAccessingBookmarkedFile(nullptr);
}

TEST(Platform, MediaAccessAnswersEveryCallback)
{
    // The callbacks refer to these local promises and may answer later, so each get() waits before
    // the test can end. A callback that never came would hang the test, and a second set_value
    // would throw.
    std::promise<bool> camera;
    std::promise<bool> microphone;
    RequestCameraAccess([&](bool granted) { camera.set_value(granted); });
    RequestMicrophoneAccess([&](bool granted) { microphone.set_value(granted); });
    // A null callback is allowed: the request is made and nobody is told.
    RequestMediaAccess(MediaType::Audio, nullptr);
    CheckAndRequestMediaAccess(MediaType::Video, nullptr);
    EXPECT_TRUE(microphone.get_future().get());
    camera.get_future().get(); // depends on the machine's cameras; it must answer
    // A promise can be fulfilled only once, so the second microphone request needs its own.
    std::promise<bool> asked;
    RequestMediaAccess(MediaType::Audio, [&](bool granted) { asked.set_value(granted); });
    EXPECT_TRUE(asked.get_future().get());

    EXPECT_TRUE(AllowsDesktopAudioCapture());
    EXPECT_FALSE(AllowsHDRDesktopCapture());
#if defined(__x86_64__)
    EXPECT_TRUE(IsIntel());
#endif
}
