// The update feed's client against the fake service as the feed: versions, notes, skipping, and the
// package downloaded, checked against its detached signature (made here with openssl) and handed over.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "OpenSslTool.h"
#include "Update/UpdaterModel.h"
#include "support/FakeService.h"
#include "support/LogTail.h"
#include "support/WaitFor.h"

using namespace Halvoren::Shell;
using Halvoren::Test::MakeDebianPackage;
using Halvoren::Test::OpenSsl;
using Halvoren::Test::ReadFile;
using Halvoren::Test::FakeResponse;
using Halvoren::Test::WaitFor;

namespace UpdaterModelTest {

// Collects what the model reports through a callback, so a test can wait for it and then look at
// it. The closure keeps a pointer to this object, so an Outcome must stay where it is until the
// model has finished with the callback. Each request gets a fresh one, since an old result would
// end the wait at once.
template <typename T> struct Outcome {
    std::vector<UpdateResult<T>> calls;
    std::function<void(UpdateResult<T>)> Callback()
    {
        return [this](UpdateResult<T> result) { calls.push_back(std::move(result)); };
    }
    bool Wait() { return WaitFor([&] { return !calls.empty(); }); }
    // Null both before a result has arrived and when the first result is a failure. A second
    // result is stored in calls but not looked at here or in Error.
    const T* Value() const { return calls.empty() ? nullptr : std::get_if<T>(&calls.front()); }
    // Empty for a success as well as for no result, so comparing it with an expected error fails
    // in both cases.
    std::optional<UpdaterModelError> Error() const
    {
        if (calls.empty())
            return std::nullopt;
        const auto* failure = std::get_if<UpdateFailure>(&calls.front());
        return failure ? std::optional(failure->error) : std::nullopt;
    }
};

// Sets up a feed offering 4.3.0 to a program running 4.2.0, with a fresh signing key for each
// test. Members are destroyed in reverse order: the model goes before the settings it points to,
// and the folder goes last because the settings file lies in it.
struct FeedFixture : ::testing::Test {
    QTemporaryDir folder;
    Halvoren::Test::FakeService feed;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<UpdaterModel> model;
    QByteArray package;
    QByteArray signature;
    QByteArray publicKey;
    std::vector<QString> opened;
    int quits = 0;

    void SetUp() override
    {
        Halvoren::Test::TrustTestCertificateAuthority();
        package = MakeDebianPackage(folder.path(), "4.3.0");
        // A fatal failure in SetUp keeps the test body from running, so no test works on an empty
        // package.
        ASSERT_FALSE(package.isEmpty());
        QFile file(folder.filePath("package"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(package);
        // Closing flushes the buffered bytes; openssl is a separate process and would otherwise
        // sign a file that may be incomplete.
        file.close();
        OpenSsl({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", folder.filePath("key.pem")});
        OpenSsl({"pkey", "-in", folder.filePath("key.pem"), "-pubout", "-out", folder.filePath("public.pem")});
        // Writes the signature alone, over the SHA-256 of the file, so the package bytes are
        // served unchanged next to it.
        OpenSsl({"dgst", "-sha256", "-sign", folder.filePath("key.pem"), "-out", folder.filePath("package.sig"),
                 folder.filePath("package")});
        signature = ReadFile(folder.filePath("package.sig"));
        publicKey = ReadFile(folder.filePath("public.pem"));
        Serve("/desktop/Halvoren-4.3.0.deb", {200, package, {{"Content-Length", QByteArray::number(package.size())}}});
        Serve("/desktop/Halvoren-4.3.0.deb.sig", {200, signature, {}});
        settings = std::make_unique<QSettings>(folder.filePath("settings.ini"), QSettings::IniFormat);
        // The public half of the key made above is passed in, which is what lets signatures made
        // here verify. The settings stay owned by the fixture.
        model = std::make_unique<UpdaterModel>(
            UpdateFeed{QString::fromStdString(feed.BaseUrl()) + "/desktop/"}, QStringLiteral("4.2.0"), publicKey,
            settings.get());
        // Records the path in place of starting an installer; true tells the model that the
        // package was accepted.
        model->openPackage = [this](const QString& path) {
            opened.push_back(path);
            return true;
        };
        model->quit = [this] { ++quits; };
    }
    // The detached signature of the bytes with the feed's key.
    QByteArray Sign(const QByteArray& bytes)
    {
        // Uses file names of its own, so the package and signature from SetUp stay intact on disk.
        QFile file(folder.filePath("signed"));
        // ASSERT_TRUE would not compile here, because it returns without a value and this function
        // returns bytes.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        OpenSsl({"dgst", "-sha256", "-sign", folder.filePath("key.pem"), "-out", folder.filePath("signed.sig"),
                 folder.filePath("signed")});
        return ReadFile(folder.filePath("signed.sig"));
    }
    // The file's answer from now on.
    std::map<QString, FakeResponse> files;
    // Registers a route only the first time a path is served. The handler looks the answer up when
    // a request comes in, so a later call for the same path just swaps the response, as the
    // tampered package does after SetUp.
    void Serve(const QString& path, FakeResponse response)
    {
        // Has to be read before the assignment, which creates the entry and would make every path
        // look routed.
        const bool routed = files.count(path) > 0;
        files[path] = std::move(response);
        if (!routed)
            feed.On("GET", path, [this, path](const auto&) { return std::optional(files.at(path)); });
    }
};

TEST_F(FeedFixture, CurrentVersion)
{
    struct Case {
        const char* name;
        FakeResponse response;
        std::optional<QString> version;
    };
    // The 404 carries a well-formed version, so only its status can cause the refusal. The last
    // two contain 4.3.0 as well, which shows that the whole body has to be a version, apart from
    // the line break.
    const Case cases[] = {
        {"with a line break", {200, "4.3.0\n", {}}, QStringLiteral("4.3.0")},
        {"not found", {404, "4.3.0", {}}, std::nullopt},
        {"a page, not a version", {200, "<html>4.3.0</html>", {}}, std::nullopt},
        {"a path", {200, "4.3.0/../../x", {}}, std::nullopt},
    };
    for (const Case& c : cases) {
        Serve("/desktop/desktop-current-version.txt", c.response);
        Outcome<QString> outcome;
        model->fetchUpdateVersion(outcome.Callback());
        ASSERT_TRUE(outcome.Wait()) << c.name;
        if (c.version)
            EXPECT_EQ(*outcome.Value(), *c.version) << c.name;
        else
            EXPECT_EQ(outcome.Error(), UpdaterModelError::fetch) << c.name;
    }
}

TEST_F(FeedFixture, ReleaseNotesAlwaysComplete)
{
    struct Case {
        const char* name;
        FakeResponse response;
        std::optional<ReleaseNotesEntry> entry;
    };
    // The array is valid JSON of the wrong shape, and the 404 has a readable object as its body:
    // neither may come through as notes.
    const Case cases[] = {
        {"notes", {200, R"({"features":["Rings"],"bugfixes":["Quit"]})", {}}, ReleaseNotesEntry{{"Rings"}, {"Quit"}}},
        {"an array", {200, R"(["Rings"])", {}}, std::nullopt},
        {"not found", {404, R"({"features":["Rings"]})", {}}, std::nullopt},
    };
    for (const Case& c : cases) {
        Serve("/desktop/desktop-release-notes-4.3.0.json", c.response);
        Outcome<ReleaseNotesEntry> outcome;
        model->fetchReleaseNotes("4.3.0", outcome.Callback());
        ASSERT_TRUE(outcome.Wait()) << c.name;
        if (c.entry)
            EXPECT_EQ(*outcome.Value(), *c.entry) << c.name;
        else
            EXPECT_EQ(outcome.Error(), UpdaterModelError::fetch) << c.name;
    }
    EXPECT_EQ(message(UpdaterModelError::fetch), "Failed to fetch data.");
}

TEST_F(FeedFixture, SkippingAndOffering)
{
    // Against the running 4.2.0, only a higher version is required; the same version and 4.1.9 are
    // not.
    EXPECT_TRUE(model->isUpdateRequired("4.3.0"));
    EXPECT_FALSE(model->isUpdateRequired("4.2.0"));
    EXPECT_FALSE(model->isUpdateRequired("4.1.9"));
    model->skipVersion("4.3.0");
    model->skipVersion("4.3.0");
    // Skipping appends without looking for duplicates, so the stored list holds the version twice.
    EXPECT_EQ(settings->value(UpdaterModel::kSkippedVersionsKey).toStringList(), (QStringList{"4.3.0", "4.3.0"}));
    EXPECT_FALSE(model->isUpdateRequired("4.3.0"));
    // A skip covers just the version named, so the next release is offered again.
    EXPECT_TRUE(model->isUpdateRequired("4.3.1"));
}

TEST_F(FeedFixture, AVerifiedPackageIsHandedOverWithProgress)
{
    std::vector<double> progress;
    Outcome<QString> outcome;
    model->downloadInstaller("4.3.0", [&](double value) { progress.push_back(value); }, outcome.Callback());
    ASSERT_TRUE(outcome.Wait());
    ASSERT_NE(outcome.Value(), nullptr);
    // Fatal, because the lines below read the first element.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front(), *outcome.Value());
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(opened.front().endsWith("/Halvoren-4.3.0.deb"));
    EXPECT_FALSE(opened.front().startsWith("/tmp/Halvoren-")) << "a private folder, not a guessable name";
    EXPECT_EQ(ReadFile(opened.front()), package);
    ASSERT_FALSE(progress.empty());
    // Only the final value is pinned; how many steps come before it depends on how the data
    // arrives.
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    // The installer reads it once the program has ended: the package outlives the model.
    model.reset();
    EXPECT_EQ(ReadFile(opened.front()), package);
    // The package is left behind on purpose for the installer, so the test removes its folder
    // itself.
    QDir(QFileInfo(opened.front()).path()).removeRecursively();
}

TEST_F(FeedFixture, APackageThatDoesNotCheckIsNeverOpened)
{
    QByteArray tampered = package;
    // Writing detaches this copy from the shared data, so package keeps the bytes that were
    // signed.
    tampered[1000] = 'X';
    struct Case {
        const char* name;
        QString version;
        std::function<void()> arrange;
    };
    // The cases run in order and build on each other: the third restores the good package before
    // taking the signature away, and the fourth restores the signature. The refusing openPackage
    // stays in place for the last case. A case added or moved must set up whatever it relies on.
    const Case cases[] = {
        {"tampered", "4.3.0", [&] { Serve("/desktop/Halvoren-4.3.0.deb", {200, tampered, {}}); }},
        {"package not found", "4.3.0", [&] { Serve("/desktop/Halvoren-4.3.0.deb", {404, package, {}}); }},
        {"signature not found", "4.3.0",
         [&] {
             Serve("/desktop/Halvoren-4.3.0.deb", {200, package, {}});
             Serve("/desktop/Halvoren-4.3.0.deb.sig", {404, signature, {}});
         }},
        {"installer refused", "4.3.0",
         [&] {
             Serve("/desktop/Halvoren-4.3.0.deb.sig", {200, signature, {}});
             model->openPackage = [](const QString&) { return false; };
         }},
        {"not a version", "../4.3.0", [] {}},
    };
    for (const Case& c : cases) {
        c.arrange();
        opened.clear();
        Outcome<QString> outcome;
        // The empty progress function shows that a caller may leave progress out.
        model->downloadInstaller(c.version, {}, outcome.Callback());
        ASSERT_TRUE(outcome.Wait()) << c.name;
        EXPECT_EQ(outcome.Error(), UpdaterModelError::installer) << c.name;
        EXPECT_TRUE(opened.empty()) << c.name;
        // The counter is not reset between cases, so a quit in an earlier one would show here too.
        EXPECT_EQ(quits, 0) << c.name;
    }
    EXPECT_EQ(message(UpdaterModelError::installer), "Failed to download installer.");
}

// The signature covers the package's bytes only: an older package, signed when it was current,
// used to be handed over under a newer version's name.
TEST_F(FeedFixture, OnlyAPackageOfTheOfferedVersionIsOpened)
{
    struct Case {
        const char* name;
        QString offered;
        QString packaged; // the control field's version; empty: not a Debian package
        bool opened;
    };
    // Every case is served with a valid signature, so a refusal must come from the version or the
    // contents. A hyphen in the offer becomes a tilde in the package, which Debian sorts before
    // the plain release: 4.3.0~beta.2 is lower than 4.3.0 and does not pass for it. The offer of
    // 4.1.0 matches its package exactly and is still refused, being below the running 4.2.0.
    const Case cases[] = {
        {"the offered version", "4.3.0", "4.3.0", true},
        {"a pre-release, as the package names it", "4.3.0-beta.2", "4.3.0~beta.2", true},
        {"an older release under the newer name", "4.3.0", "4.1.0", false},
        {"the running version under the newer name", "4.3.0", "4.2.0", false},
        {"a newer release under another name", "4.3.0", "4.4.0", false},
        {"the pre-release of the offered release", "4.3.0", "4.3.0~beta.2", false},
        {"an offer older than the running version", "4.1.0", "4.1.0", false},
        {"signed bytes that are no package", "4.3.0", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes =
            c.packaged.isEmpty() ? QByteArray(4096, 'x') : MakeDebianPackage(folder.path(), c.packaged, 1024);
        ASSERT_FALSE(bytes.isEmpty());
        const QString file = "/desktop/Halvoren-" + c.offered + ".deb";
        Serve(file, {200, bytes, {}});
        Serve(file + ".sig", {200, Sign(bytes), {}});
        opened.clear();
        // Accepted cases quit once each, so the count has to start from zero for the comparison
        // below.
        quits = 0;
        Halvoren::Test::LogTail log;
        Outcome<QString> outcome;
        model->downloadInstaller(c.offered, {}, outcome.Callback());
        ASSERT_TRUE(outcome.Wait());
        EXPECT_EQ(opened.size(), c.opened ? 1u : 0u);
        EXPECT_EQ(quits, c.opened ? 1 : 0);
        if (!c.opened) {
            EXPECT_EQ(outcome.Error(), UpdaterModelError::installer);
            // Other failures, such as a missing signature, give the same error value; the log line
            // tells that the package itself was refused. The text stops before the details, so it
            // fits all the refused cases.
            EXPECT_TRUE(log.Contains("installer downloading error: the package")) << log.Text();
        }
    }
}

// Stands in for xdg-open: what the desktop was asked to open.
class DesktopOpener : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> urls;
    // Must be invokable, since QDesktopServices calls the handler by its name through the
    // meta-object.
    Q_INVOKABLE void open(const QUrl& url) { urls.push_back(url); }
};

TEST_F(FeedFixture, TheDesktopIsAskedToOpenTheVerifiedPackage)
{
    DesktopOpener opener;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
    // Puts back the default that SetUp replaced, taken from a temporary model. The copied function
    // is called after that model is gone.
    model->openPackage = UpdaterModel(UpdateFeed{}, {}, {}, nullptr).openPackage;
    Outcome<QString> outcome;
    model->downloadInstaller("4.3.0", {}, outcome.Callback());
    ASSERT_TRUE(outcome.Wait());
    // The handler applies to the whole process, so it is removed before the assertions below,
    // which can leave the test early.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_NE(outcome.Value(), nullptr);
    ASSERT_EQ(opener.urls.size(), 1u);
    // The handler receives a file URL, so the path is converted before comparing.
    EXPECT_EQ(opener.urls.front(), QUrl::fromLocalFile(*outcome.Value()));
    EXPECT_EQ(quits, 1);
}

} // namespace UpdaterModelTest

#include "UpdaterModelTest.moc"

