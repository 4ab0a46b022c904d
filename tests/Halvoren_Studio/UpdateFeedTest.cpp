/*
 * Checks the pieces from which an update is decided and trusted, with no network: how versions
 * compare, which feed text counts as a version, how release notes parse, which addresses are built
 * and whether a package's signature holds. All but the address test run a table of inputs against
 * expected results. The signature test works on real files, which its fixture makes anew with
 * openssl in a temporary folder. Its tampering case changes the package on disk for good, so
 * whatever needs the intact package has to run before it.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "OpenSslTool.h"
#include "Update/UpdateFeed.h"

using namespace Halvoren::Shell;
using Halvoren::Test::OpenSsl;
using Halvoren::Test::ReadFile;

namespace UpdateFeedTest {

TEST(UpdateFeedTest, VersionOrder)
{
    // The order says how the installed version stands to the offered one: older means that the
    // offer is an update.
    struct Case {
        const char* installed;
        const char* offered;
        VersionOrder order;
    };
    // Number parts compare as numbers, so 4.2.0 is older than 4.10.0 although "2" sorts after "1"
    // as text. Suffixes do not follow that rule: beta.2 counts as newer than beta.10, rc1 equals
    // rc2 and lies below alpha, and case matters. Empty text and a lone "-" are equal and older
    // than 4.0. The twenty-digit part does not fit in 64 bits and must still come out newer than
    // 4.
    const Case cases[] = {
        {"4.2.0", "4.10.0", VersionOrder::older},
        {"4.10.0", "4.9.9", VersionOrder::newer},
        {"4.9.2", "4.10.0", VersionOrder::older},
        {"4.3.0", "4.3.0", VersionOrder::same},
        {"4.3.0", "4.3.0-beta.1", VersionOrder::newer},
        {"4.3.0-beta.1", "4.3.0", VersionOrder::older},
        {"4.3.0-beta.1", "4.3.0-alpha.5", VersionOrder::newer},
        {"4.3.0-alpha", "4.3.0-rc1", VersionOrder::newer},
        {"4.3.0-rc1", "4.3.0-alpha", VersionOrder::older},
        {"4.3.0-rc1", "4.3.0-rc2", VersionOrder::same},
        {"4.3.0-beta.2", "4.3.0-beta.10", VersionOrder::newer},
        {"4.3.0-Beta.1", "4.3.0-beta.1", VersionOrder::older},
        {"0.0.0", "0.0.1", VersionOrder::older},
        {"4.03.0", "4.3.0", VersionOrder::same},
        {"4.3.0-", "4.3.0", VersionOrder::same},
        {"99999999999999999999.0", "4.0", VersionOrder::newer},
        {"", "4.0", VersionOrder::older},
        {"", "", VersionOrder::same},
        {"-", "", VersionOrder::same},
        {"-", "4.0", VersionOrder::older},
        {"4.0", "", VersionOrder::newer},
        {"4.0", "-", VersionOrder::newer},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compareVersions(c.installed, c.offered), c.order) << c.installed << " against " << c.offered;
}

TEST(UpdateFeedTest, OnlyAVersionIsAccepted)
{
    struct Case {
        const char* text;
        std::optional<QString> accepted;
    };
    // White space around the version is trimmed, but inside it refuses the text, as in "4.3.0
    // 5.0.0". Acceptance is stricter than comparison: "4.3.0-" compares equal to 4.3.0 yet is
    // refused here. Slashes and question marks are refused too, since an accepted version goes on
    // into addresses.
    const Case cases[] = {
        {"4.3.0", QStringLiteral("4.3.0")},
        {"4.3.0\n", QStringLiteral("4.3.0")},
        {"  4.3.0-beta.2 \r\n", QStringLiteral("4.3.0-beta.2")},
        {"4.3.0-rc-1", QStringLiteral("4.3.0-rc-1")},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"4.3.0/../../etc/passwd", std::nullopt},
        {"4.3.0?x=1", std::nullopt},
        {"4.3.0 5.0.0", std::nullopt},
        {"<html>Not Found</html>", std::nullopt},
        {"4.3.0-", std::nullopt},
        {"v4.3.0", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(acceptedVersion(QString::fromUtf8(c.text)), c.accepted) << c.text;
}

TEST(UpdateFeedTest, ReleaseNotes)
{
    struct Case {
        const char* body;
        std::optional<ReleaseNotesEntry> entry;
    };
    // An object always gives an entry, with an empty list for a key that is absent or no list. One
    // element that is not text empties its whole list: ["Rings",3] yields no features, while the
    // fixes beside it are kept. Only a body that is no JSON object gives nullopt, which callers
    // can thus tell from notes that are merely empty.
    const Case cases[] = {
        {R"({"features":["Rings","Toasts"],"bugfixes":["Crash on quit"]})",
         ReleaseNotesEntry{{"Rings", "Toasts"}, {"Crash on quit"}}},
        {R"({"features":["Rings","Toasts"]})", ReleaseNotesEntry{{"Rings", "Toasts"}, {}}},
        {R"({"features":"Rings","bugfixes":null})", ReleaseNotesEntry{}},
        {R"({"features":["Rings",3],"bugfixes":["Fixed"],"other":1})", ReleaseNotesEntry{{}, {"Fixed"}}},
        {R"({})", ReleaseNotesEntry{}},
        {R"(["Rings"])", std::nullopt},
        {"<html>Not Found</html>", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseReleaseNotes(c.body), c.entry) << c.body;
}

TEST(UpdateFeedTest, AddressesEncodeTheVersionAsOneSegment)
{
    // The root has no slash at its end here, and the feed puts one before the file name.
    const UpdateFeed feed{QStringLiteral("https://updates.test/desktop")};
    EXPECT_EQ(feed.currentVersionUrl().toString(), "https://updates.test/desktop/desktop-current-version.txt");
    EXPECT_EQ(feed.releaseNotesUrl("4.3.0-beta.2").toString(),
              "https://updates.test/desktop/desktop-release-notes-4.3.0-beta.2.json");
    EXPECT_EQ(feed.packageUrl("4.3.0").toString(), "https://updates.test/desktop/Halvoren-4.3.0.deb");
    EXPECT_EQ(feed.signatureUrl("4.3.0").toString(), "https://updates.test/desktop/Halvoren-4.3.0.deb.sig");
    // Even text that was never accepted stays inside its segment.
    const QUrl hostile = feed.packageUrl("../../x?y#z");
    // Compared in encoded form, where %2F in a name and a real slash between folders stay
    // distinct.
    EXPECT_EQ(hostile.path(QUrl::FullyEncoded), "/desktop/Halvoren-..%2F..%2Fx%3Fy%23z.deb");
    EXPECT_TRUE(hostile.query().isEmpty());
    EXPECT_TRUE(hostile.fragment().isEmpty());
}

// A package, its detached signature made by openssl, and a second key that did not sign it.
struct SignatureFixture : ::testing::Test {
    QTemporaryDir folder;
    QString Path(const QString& name) const { return folder.filePath(name); }
    void SetUp() override
    {
        QFile package(Path("Halvoren-4.3.0.deb"));
        ASSERT_TRUE(package.open(QIODevice::WriteOnly));
        QByteArray content(300 * 1024, 'p'); // more than one read
        package.write(content);
        package.close();
        // Both keys are of the same kind and curve, so the wrong one is refused because it did not
        // sign and not for its format.
        for (const char* name : {"signer", "other"}) {
            OpenSsl({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", Path(QString(name) + ".key")});
            OpenSsl({"pkey", "-in", Path(QString(name) + ".key"), "-pubout", "-out", Path(QString(name) + ".pub")});
        }
        OpenSsl({"dgst", "-sha256", "-sign", Path("signer.key"), "-out", Path("package.sig"), Path("Halvoren-4.3.0.deb")});
    }
};

TEST_F(SignatureFixture, OnlyTheSignersSignatureOfTheSamePackagePasses)
{
    const QByteArray signature = ReadFile(Path("package.sig"));
    const QByteArray signer = ReadFile(Path("signer.pub")), other = ReadFile(Path("other.pub"));
    QString error;
    // The intact package has to pass first: without this, a function that refuses everything would
    // satisfy the cases below.
    EXPECT_TRUE(verifyPackageSignature(Path("Halvoren-4.3.0.deb"), signature, signer, &error)) << error.toStdString();

    QByteArray flipped = signature;
    // Turns over the lowest bit of the middle byte, for example 0x30 to 0x31, so that the
    // signature keeps its length and differs in one bit.
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x01);
    struct Case {
        const char* name;
        QByteArray signature, key;
        bool tamperPackage;
    };
    // The tampered package stays last, because its change remains on disk and would make the other
    // cases fail for the wrong reason.
    const Case cases[] = {
        {"another key", signature, other, false},
        {"a changed signature", flipped, signer, false},
        {"no signature (a 404 page)", QByteArray("<html>Not Found</html>"), signer, false},
        {"not a key", signature, QByteArray("-----BEGIN PUBLIC KEY-----\nxx\n-----END PUBLIC KEY-----\n"), false},
        {"a tampered package", signature, signer, true},
    };
    for (const Case& c : cases) {
        if (c.tamperPackage) {
            QFile package(Path("Halvoren-4.3.0.deb"));
            // ReadWrite does not truncate: the file keeps its 307200 bytes and only the one at
            // offset 204800 turns from 'p' to 'X'.
            ASSERT_TRUE(package.open(QIODevice::ReadWrite));
            package.seek(200 * 1024);
            package.write("X");
        }
        // Without this, the text of the case before would pass for this one's reason.
        error.clear();
        EXPECT_FALSE(verifyPackageSignature(Path("Halvoren-4.3.0.deb"), c.signature, c.key, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
    // A package that cannot be read counts as not verified.
    EXPECT_FALSE(verifyPackageSignature(Path("missing.deb"), signature, signer, &error));
}

} // namespace UpdateFeedTest
