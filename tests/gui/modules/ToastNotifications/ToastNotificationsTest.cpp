// The main window's toasts as a person sees them (Xvfb, lavapipe): heading and colour by kind, one toast at
// a time (a new one fades the shown one out and then stays its own full time), suppression, "OK" and
// DismissToast; the remote-application banner, which waits for its window and never hides by itself.
// The two room notices of the main window's dialogs. A web page that no browser took, said in a toast.
// Each kind of toast, the banner and both notices are written to the screenshot folder.
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "DesktopServices.h"
#include "HalvorenApp.h"
#include "Interface.h"
#include "NativeUICaller.h"
#include "ShellTestHost.h"
#include "backend/BackendAPIService.h"
#include "config/ConnectionInfo.h"
#include "modules/ModalDialogs/ModalDialogController.h"
#include "modules/ToastNotifications/RemoteAppLoadingNotificationHandler.h"
#include "modules/ToastNotifications/ToastNotificationHandler.h"
#include "support/WaitFor.h"
#include "support/gui/SignedInWindow.h"
#include "windows/MainWindow/MainWindow.h"

using namespace Halvoren;
using Halvoren::Test::WaitFor;
namespace HT = Halvoren::Test;

namespace {

// One Qt application and one ShellTestHost serve the whole suite, while each test gets its own
// main window from SetUp. Tests call the window or its handlers and then look into the QML item
// tree through the helpers below, so the object, state and property names in the documents are
// part of what is tested.
class ToastNotificationsTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The order matters: the application exists before the QML rendering is prepared, and the
        // host's callback table is in place before a test creates a window that may call it.
        GUI_CreateQtApp();
        HalvorenApp::PrepareQMLRendering();
        host = new HT::ShellTestHost();
        NativeUICaller::Instance()->SetCallbacks(host->Table());
    }
    static void TearDownTestSuite()
    {
        // Backwards from SetUpTestSuite: the window goes before the host its callbacks lead to,
        // and the Qt application goes last.
        HalvorenApp::Instance()->DestroyMainWindow();
        delete host;
        GUI_DestroyQtApp();
    }
    void SetUp() override
    {
        // Parks the pointer where a 1024 by 640 window at the screen's origin does not reach, so
        // that each test starts with it in the same place.
        QCursor::setPos(1200, 880);
        window = HalvorenApp::Instance()->CreateMainWindow(static_cast<QWindow*>(nullptr));
        window->resize(1024, 640);
        window->show();
        // The helpers search below the QML root, so nothing may run before the documents are
        // loaded. A failed assertion here makes gtest skip the test's body, but TearDown still
        // runs.
        ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady(); }));
        ASSERT_NE(Handler(), nullptr);
    }
    void TearDown() override
    {
        // The fixture's shared_ptr keeps the window object alive through this call; the reset
        // below then gives up that share.
        HalvorenApp::Instance()->DestroyMainWindow();
        window.reset();
    }

    ToastNotificationHandler* Handler() const { return window->GetToastHandler(); }
    // Gives null while the handler has no current toast, since qobject_cast passes a null through.
    QQuickItem* Current() const { return qobject_cast<QQuickItem*>(Handler()->GetCurrentToast()); }
    // Goes by the object tree and not by what the handler calls current, so it also finds a toast
    // that was replaced but not removed.
    QList<QQuickItem*> Items() const { return window->GetRoot()->findChildren<QQuickItem*>(QStringLiteral("toast")); }
    // An item that is missing or not visible yields a marker text instead of an empty one, so a
    // check for an empty message cannot pass just because nothing is on the screen.
    static QString Text(QQuickItem* toast, const char* name)
    {
        auto* item = toast->findChild<QQuickItem*>(QString::fromUtf8(name));
        return item && item->isVisible() ? item->property("text").toString() : QStringLiteral("<hidden>");
    }
    // Null counts as not shown, so waiting on a toast that has already gone runs into the time
    // limit instead of reading a dead item.
    static bool FullyShown(QQuickItem* toast) { return toast && toast->opacity() == 1.0; }

    static inline HT::ShellTestHost* host = nullptr;
    std::shared_ptr<MainWindow> window;
};

TEST_F(ToastNotificationsTest, HeadingAndColourFollowTheKind)
{
    // The type is a plain int so that the table can also hold 7, a kind the toast does not know.
    struct Case {
        const char* name;
        int type;
        const char* heading;
        const char* shownHeading;
        const char* colour;
    };
    // An empty heading is filled in from the kind, and kind 7 falls back to the heading and the
    // blue of Info. The last row shows that an own heading replaces only the word: type 2 reads
    // "Copied" but keeps the green of Success.
    const Case cases[] = {
        {"error", 0, "", "Error", "#dc2626"},
        {"warning in the error colour", 1, "", "Warning", "#dc2626"},
        {"success", 2, "", "Success", "#059669"},
        {"info", 3, "", "Info", "#2563eb"},
        {"unknown kind", 7, "", "Info", "#2563eb"},
        {"own heading", 2, "Copied", "Copied", "#059669"},
    };
    for (const Case& c : cases) {
        // Persistent, so that the toast cannot hide itself while its texts, place and picture are
        // examined. Each round replaces the toast of the round before, which is why Current is
        // read anew.
        window->ShowToast({static_cast<Toast::Type>(c.type), QString::fromUtf8(c.heading), QStringLiteral("Room link <b>copied</b>"), true},
                          false);
        QQuickItem* toast = Current();
        ASSERT_NE(toast, nullptr) << c.name;
        EXPECT_EQ(Text(toast, "toastHeading"), QString::fromUtf8(c.shownHeading)) << c.name;
        EXPECT_EQ(Text(toast, "toastSeparator"), QStringLiteral(" \u2013 ")) << c.name;
        EXPECT_EQ(Text(toast, "toastMessage"), QStringLiteral("Room link <b>copied</b>")) << c.name << ": shown as it is";
        // QColor::name gives lower-case #rrggbb without the alpha part, so the table's colours are
        // written that way.
        EXPECT_EQ(toast->property("color").value<QColor>().name(), QString::fromUtf8(c.colour)) << c.name;
        // At the bottom centre of the window, 15 px above its edge, once the window's first layout placed it.
        const auto box = [&] { return toast->mapRectToScene(QRectF(0, 0, toast->width(), toast->height())); };
        // Opacity alone would not do: an item that layout has not yet placed could already be
        // opaque, and the checks below would measure the wrong box.
        ASSERT_TRUE(WaitFor([&] { return FullyShown(toast) && box().bottom() > 0; })) << c.name;
        // In scene coordinates: a window 1024 wide expects the centre at 512, with one pixel of
        // play for rounding.
        EXPECT_NEAR(box().center().x(), window->width() / 2.0, 1) << c.name;
        // A window 640 high expects the lower edge at 625.
        EXPECT_NEAR(box().bottom(), window->height() - 15, 1) << c.name;
        // One picture for each known kind. The row with kind 7 also shows "Info" and would
        // overwrite that picture; the row with its own heading adds no new kind.
        if (c.heading[0] == '\0' && c.type != 7)
            HT::SaveWindowPicture(*window, QStringLiteral(HALVOREN_SCREENSHOT_DIR), QStringLiteral("toast-") + c.shownHeading);
    }
    // The handler told an empty message shows an empty text, not the document's own.
    window->ShowToast({Toast::Type::Info, {}, {}, false}, false);
    // Because Text marks hidden items, this also proves that the message item is visible although
    // empty.
    EXPECT_EQ(Text(Current(), "toastMessage"), QString());
}

// Mended: every toast stayed on top of the ones before for 5 s.
TEST_F(ToastNotificationsTest, ANewToastReplacesTheShownOneAndThenStaysItsFullTime)
{
    // The first one never hides by itself, so that only the second can end it: a toast's own time runs
    // from its start, and a slow machine can spend most of it fading the toast in.
    window->ShowToast({Toast::Type::Error, {}, QStringLiteral("Failed to invite to the room"), true}, false);
    // A QPointer turns null when its object is destroyed, which is how these tests notice that a
    // toast has gone.
    const QPointer<QQuickItem> first = Current();
    ASSERT_TRUE(WaitFor([&] { return FullyShown(first); }));
    // The condition never holds, so this is a plain pause of 600 ms whose result is of no
    // interest.
    WaitFor([] { return false; }, 600);
    window->ShowToast({Toast::Type::Success, {}, QStringLiteral("Room link copied to your clipboard"), false}, false);
    // Taken after the call has returned, so the time spent in the call is not counted in the
    // toast's favour.
    const auto shownAt = std::chrono::steady_clock::now();
    const QPointer<QQuickItem> second = Current();
    ASSERT_FALSE(first.isNull()) << "the first went before the second came";
    ASSERT_NE(second, first);
    // No event loop has run since the second ShowToast, so the change of state must happen inside
    // that call and not later.
    EXPECT_EQ(first->state(), QStringLiteral("Closing")) << "the first fades out at once";
    ASSERT_TRUE(WaitFor([&] { return first.isNull(); })) << "and is gone once faded";
    EXPECT_EQ(Items().size(), 1);
    ASSERT_TRUE(WaitFor([&] { return FullyShown(second); }));
    EXPECT_EQ(second->state(), QStringLiteral("Showing"));
    // Nothing dismisses the second toast, so only its own timer can end it.
    ASSERT_TRUE(WaitFor([&] { return second.isNull(); }));
    const auto lasted = std::chrono::steady_clock::now() - shownAt;
    // Only a lower bound is checked, because fading and a slow machine add to the 2 s.
    EXPECT_GE(lasted, std::chrono::milliseconds(2000)) << "the second keeps its own 2 s";
    EXPECT_TRUE(Items().isEmpty());
}

// ShowToast's second argument decides what happens during suppression: false drops the toast, true
// shows it all the same.
TEST_F(ToastNotificationsTest, SuppressedToastsAreDroppedUnlessForcedAndLeaveTheShownOne)
{
    // Persistent, so that its end further down can only come from the forced toast and not from
    // its own timer.
    window->ShowToast({Toast::Type::Info, {}, QStringLiteral("Before"), true}, false);
    const QPointer<QQuickItem> before = Current();
    ASSERT_NE(before, nullptr);
    Handler()->SetSuppressed(true);
    window->ShowToast({Toast::Type::Error, {}, QStringLiteral("Dropped"), false}, false);
    // The refusal has to come before the shown toast is closed; otherwise a dropped toast would
    // still take the old one away.
    EXPECT_EQ(Current(), before.data());
    EXPECT_EQ(before->state(), QStringLiteral("Showing"));
    window->ShowToast({Toast::Type::Error, {}, QStringLiteral("Forced"), false}, true);
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Text(Current(), "toastMessage"), QStringLiteral("Forced"));
    EXPECT_TRUE(WaitFor([&] { return before.isNull(); }));
}

TEST_F(ToastNotificationsTest, APersistentToastStaysUntilOkAndDismissingAfterwardsIsHarmless)
{
    window->ShowToast({Toast::Type::Warning, {}, QStringLiteral("Kept"), true}, false);
    QPointer<QQuickItem> toast = Current();
    ASSERT_TRUE(WaitFor([&] { return FullyShown(toast); }));
    // Looking at the timer itself proves that the toast will not hide, without waiting out a
    // toast's whole life.
    EXPECT_FALSE(toast->property("hideTimer").value<QObject*>()->property("running").toBool());
    // "OK" removes it at once, without fading.
    auto* ok = toast->findChild<QQuickItem*>(QStringLiteral("toastOkButton"));
    ASSERT_NE(ok, nullptr);
    QStringList states;
    // Connected before the click, because the toast is gone afterwards and its state can no longer
    // be read. A fade would pass through "Closing" and leave that name in the list.
    QObject::connect(toast.data(), &QQuickItem::stateChanged, [&states](const QString& state) { states << state; });
    // The click goes to the window, so the middle of the button is mapped from the button's own
    // coordinates to the scene's.
    const QPoint centre = ok->mapToScene(QPointF(ok->width() / 2, ok->height() / 2)).toPoint();
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre);
    ASSERT_TRUE(WaitFor([&] { return toast.isNull(); }));
    EXPECT_TRUE(states.isEmpty()) << "gone without fading: " << states.join(u',').toStdString();
    EXPECT_EQ(Handler()->GetCurrentToast(), nullptr);
    // No toast is current any more, so this call has nothing to act on and must leave the window
    // empty.
    window->DismissToast();
    EXPECT_TRUE(Items().isEmpty());
    // DismissToast fades a persistent one out.
    window->ShowToast({Toast::Type::Info, {}, QStringLiteral("Kept again"), true}, false);
    toast = Current();
    // Comes right after the toast was made, without a wait, so it also covers dismissing one that
    // may still be fading in.
    window->DismissToast();
    EXPECT_EQ(toast->state(), QStringLiteral("Closing"));
    EXPECT_TRUE(WaitFor([&] { return toast.isNull(); }));
    window->DismissToast();
}

TEST_F(ToastNotificationsTest, TheBannerNeedsItsWindowShowsOnceAndStaysUntilDismissed)
{
    // A single instance that is not tied to the test's window, so whatever is set on it here has
    // to be taken back at the end.
    RemoteAppLoadingNotificationHandler* banners = RemoteAppLoadingNotificationHandler::GetInstance();
    ASSERT_EQ(banners, RemoteAppLoadingNotificationHandler::GetInstance());
    auto shownBanners = [&] { return window->GetRoot()->findChildren<QQuickItem*>(QStringLiteral("remoteAppLoadingBanner")); };
    banners->ShowToast({});
    EXPECT_EQ(banners->GetCurrentBanner(), nullptr) << "no window yet";
    EXPECT_TRUE(shownBanners().isEmpty());

    banners->SetMainWindow(window);
    // No text is passed, so the message checked below is the banner's own default.
    banners->ShowToast({});
    const QPointer<QQuickItem> first = qobject_cast<QQuickItem*>(banners->GetCurrentBanner());
    banners->ShowToast({});
    const QPointer<QQuickItem> banner = qobject_cast<QQuickItem*>(banners->GetCurrentBanner());
    // The second call makes a new item instead of reusing the first, and the first still exists at
    // this point because it leaves by fading.
    ASSERT_TRUE(first && banner && first != banner);
    ASSERT_TRUE(WaitFor([&] { return first.isNull(); })) << "the older one fades out";
    EXPECT_EQ(shownBanners().size(), 1);
    EXPECT_EQ(Text(banner, "bannerHeading"), QStringLiteral("Viz Avuze is loading"));
    EXPECT_EQ(Text(banner, "bannerMessage"), QStringLiteral("Your live stream will appear soon"));
    EXPECT_EQ(banner->property("color").value<QColor>().name(), QStringLiteral("#2563eb"));
    const QRectF box = banner->mapRectToScene(QRectF(0, 0, banner->width(), banner->height()));
    // A window 640 high expects 525 here, 100 px above the lower edge of a toast, so a toast less
    // than 100 px high fits below the banner.
    EXPECT_NEAR(box.bottom(), window->height() - 115, 1);
    EXPECT_NEAR(box.center().x(), window->width() / 2.0, 1);
    HT::SaveWindowPicture(*window, QStringLiteral(HALVOREN_SCREENSHOT_DIR), QStringLiteral("remote-app-banner"));
    // Longer than a toast lives: still there.
    WaitFor([] { return false; }, 2000);
    ASSERT_FALSE(banner.isNull());
    EXPECT_EQ(banner->state(), QStringLiteral("Showing"));

    // A text that is passed takes the place of the default message.
    banners->ShowToast("Starting the browser");
    const QPointer<QQuickItem> told = qobject_cast<QQuickItem*>(banners->GetCurrentBanner());
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(Text(told, "bannerMessage"), QStringLiteral("Starting the browser"));
    banners->DismissToast();
    // Both have to go: the older banner because it was replaced, the newer one because it was
    // dismissed.
    EXPECT_TRUE(WaitFor([&] { return told.isNull() && banner.isNull(); }));
    banners->DismissToast();
    // The handler lives on after this test, so it is left without a window, as the start of this
    // test expects to find it.
    banners->SetMainWindow({});
}

TEST_F(ToastNotificationsTest, TheRoomNoticesTellTheRoomAndTheEndedSession)
{
    // Looked up by type alone, anywhere below the root.
    auto* dialogs = window->GetRoot()->findChild<ModalDialogController*>();
    ASSERT_NE(dialogs, nullptr);
    // The named child is only a holder; its "modal" property carries the dialog whose texts and
    // state are read.
    auto modal = [&](const char* name) {
        return dialogs->findChild<QObject*>(QString::fromUtf8(name))->property("modal").value<QObject*>();
    };
    // The room's name stands between backquotes with its markup untouched, and an empty name
    // leaves the two backquotes side by side.
    const std::pair<const char*, const char*> kicked[] = {
        {"Grade <b>review</b>", "You've been removed from the room `Grade <b>review</b>` by a room admin.\n"
                                "Please contact the room owner before re-entering the room."},
        {"", "You've been removed from the room `` by a room admin.\nPlease contact the room owner before re-entering the room."},
    };
    for (const auto& [room, text] : kicked) {
        dialogs->OpenKickedFromRoomModal(room);
        QObject* notice = modal("kickedFromRoomModal");
        // The text and the picture wait for "opened", and the next round waits until "visible" is
        // false, since it opens the same dialog again.
        ASSERT_TRUE(WaitFor([&] { return notice->property("opened").toBool(); })) << room;
        EXPECT_EQ(notice->property("description").toString(), QString::fromUtf8(text)) << room;
        if (room[0] != '\0')
            HT::SaveWindowPicture(*window, QStringLiteral(HALVOREN_SCREENSHOT_DIR), QStringLiteral("notice-removed-from-room"));
        // Called by name through the meta-object, so the test needs no C++ type for the dialog.
        QMetaObject::invokeMethod(notice, "confirm");
        ASSERT_TRUE(WaitFor([&] { return !notice->property("visible").toBool(); })) << "OK closes it";
    }
    dialogs->OpenSessionEndedModal();
    QObject* ended = modal("roomSessionEndedModal");
    ASSERT_TRUE(WaitFor([&] { return ended->property("opened").toBool(); }));
    EXPECT_EQ(ended->property("title").toString(), QStringLiteral("Session ended"));
    EXPECT_EQ(ended->property("description").toString(), QStringLiteral("The room admin has ended this session."));
    HT::SaveWindowPicture(*window, QStringLiteral(HALVOREN_SCREENSHOT_DIR), QStringLiteral("notice-session-ended"));
    // Its title bar's close (the dialog's cancel) closes it as well.
    QMetaObject::invokeMethod(ended, "cancel");
    EXPECT_TRUE(WaitFor([&] { return !ended->property("visible").toBool(); }));
}

// A web page opened (a recording's page from the menu or a chat message, a link in the chat) that no
// browser takes is said in a toast; one that a browser took says nothing. The real xdg-open, which here
// knows no handler for web pages and tries only the browser the environment names.
TEST_F(ToastNotificationsTest, AWebPageNoBrowserTookIsSaid)
{
    // A path without blanks: xdg-open splits the browser it is named at them.
    QTemporaryDir desktop(QDir::tempPath() + QStringLiteral("/web-pages-XXXXXX"));
    ASSERT_TRUE(desktop.isValid());
    const QString opened = desktop.filePath(QStringLiteral("opened"));
    const QString browser = desktop.filePath(QStringLiteral("browser"));
    QFile script(browser);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script appends its first argument as one line, so a page opened twice would leave two
    // lines and fail the comparison of addresses below.
    script.write(QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\n").arg(opened).toUtf8());
    // Closing writes out QFile's buffer and ends the write access before the script is run.
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    std::vector<std::pair<const char*, QByteArray>> saved;
    // The four XDG variables point into the temporary directory, where no desktop entries exist.
    // BROWSER is only saved here, because each case sets its own.
    for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "BROWSER"}) {
        saved.emplace_back(name, qgetenv(name));
        if (std::string_view(name) != "BROWSER")
            qputenv(name, desktop.path().toUtf8());
    }
    // The application's own opener in front of the test host's recording browser, and back after.
    HalvorenApp::Instance()->GetWebPageOpener().Register();
    // A guard, so that the host's handlers come back even when a failed assertion leaves the test
    // early.
    const auto hostBrowserBack = qScopeGuard([] {
        for (const char* scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), host, "OpenInBrowser");
    });
    const QUrl recordings(QStringLiteral("https://127.0.0.1:9/room/r-1/recordings"));
    const QUrl chatLink(QStringLiteral("http://127.0.0.1:9/notes?take=3"));
    const QString failed = QStringLiteral("No web browser could open the page");
    struct Case {
        const char* name;
        QString browser;
        std::function<void()> open;
        QUrl url;
        bool said;
    };
    // The command "false" starts but only reports failure, while the second row names a file that
    // does not exist; both must lead to the same toast. The last two rows repeat both kinds of
    // page with the script that succeeds.
    const Case cases[] = {
        {"the recordings page, no browser starts", QStringLiteral("false"), [&] { DesktopServices::OpenRecordingsURL("r-1"); },
         recordings, true},
        {"a chat link, the named browser missing", desktop.filePath(QStringLiteral("none")),
         [&] { QDesktopServices::openUrl(chatLink); }, chatLink, true},
        {"the recordings page, a browser takes it", browser, [&] { DesktopServices::OpenRecordingsURL("r-1"); }, recordings, false},
        {"a chat link, a browser takes it", browser, [&] { QDesktopServices::openUrl(chatLink); }, chatLink, false},
    };
    // OpenRecordingsURL is given only the room's ID, so the host part of the expected page has to
    // come from here.
    Backend::BackendAPIService::Instance()->OverrideConnectionInfo(
        Configuration::ConnectionInfo{"127.0.0.1:9", "443", "Halvoren test", 2, {}});
    for (const Case& c : cases) {
        // A child process inherits the environment as it is when started, so this must be set
        // before the page is opened.
        qputenv("BROWSER", c.browser.toUtf8());
        // A record left by an earlier case would make the browser look started at once.
        QFile::remove(opened);
        // The handler's list keeps earlier toasts, so only entries from this index on belong to
        // the case. Without it the second failing case would be satisfied by the first one's
        // message.
        const size_t before = Handler()->GetShown().size();
        c.open();
        const auto toastShown = [&] {
            const auto& shown = Handler()->GetShown();
            return std::any_of(shown.begin() + qsizetype(before), shown.end(),
                               [&](const ToastNotification& toast) { return toast.message == failed; });
        };
        if (c.said) {
            // A generous limit, because a real process has to start and fail before the toast can
            // come.
            ASSERT_TRUE(WaitFor(toastShown, 10000)) << c.name;
            EXPECT_EQ(Handler()->GetShown().back().type, Toast::Type::Error) << c.name;
            if (c.url == recordings)
                HT::SaveWindowPicture(*window, QStringLiteral(HALVOREN_SCREENSHOT_DIR), QStringLiteral("toast-no-browser"));
            continue;
        }
        QFile taken(opened);
        EXPECT_TRUE(WaitFor([&] { return taken.exists(); }, 10000)) << c.name << ": the browser was not started";
        ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
        EXPECT_EQ(QUrl(QString::fromUtf8(taken.readAll().trimmed())), c.url) << c.name;
        // Longer than xdg-open takes to end once its browser has.
        WaitFor([] { return false; }, 1000);
        EXPECT_FALSE(toastShown()) << c.name;
    }
    for (const auto& [name, value] : saved) {
        // A null value means that the variable was not set before, which differs from being set to
        // an empty text, so it is removed instead of emptied.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
}

} // namespace
