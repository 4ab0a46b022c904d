// The addresses the GUI hands to the browser (a recording handler stands in for it) and the forced
// update's call to the shell. Room and session texts are encoded: a "/" or "?" in them used to go into
// the address raw, leaving the room's part or starting the query early.
#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DesktopServices.h"
#include "Interface.h"
#include "NativeUICaller.h"
#include "backend/BackendAPIService.h"
#include "config/ConnectionInfo.h"
#include "support/WaitFor.h"

using Halvoren::Test::WaitFor;

namespace {

class RecordingBrowser : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    // Qt calls this slot by the name given to setUrlHandler, so the two must match. That lookup
    // needs Q_OBJECT, and the class being in a .cpp file is why the .moc is included at the end.
    void open(const QUrl& url) { opened << url; }
};

// Global because the callback that counts is a lambda without captures.
int updates = 0;

class DesktopServicesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The override names a port as well, yet the addresses expected below carry just the host
        // name.
        Halvoren::Backend::BackendAPIService::Instance()->OverrideConnectionInfo(
            Halvoren::Configuration::ConnectionInfo{"studio.example.test", "8443", "Halvoren test", 2, {}});
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    }
    // The registration is process-wide and points at the fixture's browser, so it must be gone
    // before the fixture is destroyed.
    void TearDown() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }

    RecordingBrowser browser;
};

TEST_F(DesktopServicesTest, RecordingAddressesKeepRoomAndSessionInTheirOwnParts)
{
    EXPECT_EQ(DesktopServices::GetRecordingsHostname(), "studio.example.test");
    struct Case {
        const char* name;
        std::string room, session;
        int start;
        bool one;
        const char* url;
    };
    // Reserved characters in a room or session must come out escaped: "a/b?c=1" becomes
    // a%2Fb%3Fc%3D1 and "#" becomes %23, while ü is escaped as its two UTF-8 bytes, %C3%BC. The
    // start time is passed on as given, even 0 or a negative one.
    const Case cases[] = {
        {"room page", "h-1", "", 0, false, "https://studio.example.test/room/h-1/recordings"},
        {"room with slash and query", "a/b?c=1", "", 0, false, "https://studio.example.test/room/a%2Fb%3Fc%3D1/recordings"},
        {"one recording", "h-1", "s-9", 75, true, "https://studio.example.test/room/h-1/recordings/s-9?startTime=75"},
        {"start at zero", "h-1", "s-9", 0, true, "https://studio.example.test/room/h-1/recordings/s-9?startTime=0"},
        {"negative start", "h-1", "s-9", -5, true, "https://studio.example.test/room/h-1/recordings/s-9?startTime=-5"},
        {"session with slash and query", "h-1", "s/1?x=2#y", 3, true,
         "https://studio.example.test/room/h-1/recordings/s%2F1%3Fx%3D2%23y?startTime=3"},
        {"spaces and non-ASCII", "Grade rev\u00fc", "", 0, false, "https://studio.example.test/room/Grade%20rev%C3%BC/recordings"},
    };
    for (const Case& c : cases) {
        browser.opened.clear();
        if (c.one)
            DesktopServices::OpenRecordingsURL(c.room, c.session, c.start);
        else
            DesktopServices::OpenRecordingsURL(c.room);
        ASSERT_EQ(browser.opened.size(), 1) << c.name;
        // FullyEncoded keeps the escapes in the text. The default form may decode some of them and
        // hide a difference.
        EXPECT_EQ(browser.opened.first().toString(QUrl::FullyEncoded).toStdString(), c.url) << c.name;
        // The room's part reads back as the room, whatever it holds.
        const QStringList path = browser.opened.first().path(QUrl::FullyEncoded).split(u'/');
        ASSERT_GE(path.size(), 4) << c.name;
        // The path starts with "/", so part 0 is empty: "/room/h-1/recordings/s-9" has the room at
        // index 2 and the session at index 4.
        EXPECT_EQ(QUrl::fromPercentEncoding(path[2].toUtf8()).toStdString(), c.room) << c.name;
        if (c.one) {
            EXPECT_EQ(QUrl::fromPercentEncoding(path[4].toUtf8()).toStdString(), c.session) << c.name;
            // The query must hold nothing but the start time, which shows that a "?" in the
            // session didn't begin it early.
            EXPECT_EQ(browser.opened.first().query(), QStringLiteral("startTime=%1").arg(c.start)) << c.name;
        }
    }
}

TEST_F(DesktopServicesTest, TheHelpCentreAndTheForcedUpdate)
{
    DesktopServices::OpenSupportURL();
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.opened.first().path(), QStringLiteral("/hc/en-us"));
    EXPECT_EQ(browser.opened.first().scheme(), QStringLiteral("https"));

    MacCallbacks table{};
    table.onForceUpdateRequired = [] { ++updates; };
    NativeUICaller::Instance()->SetCallbacks(table);
    DesktopServices::StartUpdater(false);
    // A condition that stays false uses up the whole timeout, which gives an unwanted call time to
    // arrive before the count is checked.
    WaitFor([] { return false; }, 100);
    EXPECT_EQ(updates, 0);
    DesktopServices::StartUpdater(true);
    EXPECT_TRUE(WaitFor([] { return updates == 1; }));
    // Waits once more after the first call, so that a second one would be noticed.
    WaitFor([] { return false; }, 100);
    EXPECT_EQ(updates, 1);
    // The caller object is shared and outlives this test, so the counting callback is taken out
    // again.
    NativeUICaller::Instance()->SetCallbacks(MacCallbacks{});
}

} // namespace

#include "DesktopServicesTest.moc"
