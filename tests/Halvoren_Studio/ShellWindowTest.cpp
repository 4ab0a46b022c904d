// The shell's main window, menu, links and legacy sign-on in this process under Xvfb and openbox, with
// a recording stand-in of the GUI library whose "main window" is an X window of the test's own.
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include "AppDelegate.h"
#include "AppInfo.h"
#include "GuiStub.h"
#include "config/Configuration.h"
#include "support/FakeService.h"
#include "support/LogTail.h"
#include "support/WaitFor.h"
#include "support/XWindowClient.h"

namespace GuiStub = Halvoren::Test::GuiStub;
using Halvoren::Test::WaitFor;

namespace {

// The desktop's browser: records the pages it is asked to open, and follows each to where it leads.
class Browser : public QObject {
    Q_OBJECT
public:
    // Also takes file, for the logs folder, and http, so that a page wrongly opened in clear is
    // recorded here and not handed to the desktop. The slot is found by its name.
    Browser()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "Open");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "Open");
    }
    // The handlers last as long as the object, so a test with a Browser in each round gets all
    // three registered anew, even after a round that removed one.
    ~Browser() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }
    std::vector<QUrl> pages;

public Q_SLOTS:
    void Open(const QUrl& url) { pages.push_back(url); }
};

// The program's delegate as main builds it, with the arguments given.
class Shell {
public:
    explicit Shell(QStringList arguments = {QStringLiteral("Halvoren")})
    {
        // Set before the delegate exists, so that the launch already sees them; ShellFrame's cases
        // depend on that.
        CommandLine::setArguments(arguments);
        // The launch's update check asks a closed port of this machine.
        Halvoren::Configuration::SetPropertyString("UpdateURLRoot", "http://127.0.0.1:9/");
        // The delegate owns the component and the component the bridge, so the whole chain goes
        // with the delegate.
        delegate = std::make_unique<AppDelegate>(std::make_unique<QtAppContainerComponent>(std::make_unique<HVQtBridge>()));
        delegate->applicationDidFinishLaunching(new AppMenu());
        // Sizes and full screen mean little before the window is on the screen. A wait that runs
        // out is not reported here, since a constructor cannot use the ASSERT macros.
        WaitFor([&] { return delegate->mainWindow()->isVisible() && delegate->mainWindow()->windowHandle()->isExposed(); });
    }
    ~Shell()
    {
        // Closing comes before the termination because it is what keeps the frame and the
        // full-screen state, which tests read once the Shell is gone.
        if (delegate->mainWindow())
            delegate->mainWindow()->close();
        delegate->applicationWillTerminate();
    }
    QMainWindow* Window() { return delegate->mainWindow(); }
    // The cast holds because the constructor above gave the component an HVQtBridge.
    HVQtBridge& Bridge() { return static_cast<HVQtBridge&>(delegate->component().qtBridge()); }
    std::unique_ptr<AppDelegate> delegate;
};

class ShellWindowTest : public testing::Test {
protected:
    // The stub's calls and the user defaults both outlive a test. A frame kept when one test's
    // window closed would otherwise be restored in the next.
    void SetUp() override
    {
        GuiStub::Reset();
        QSettings defaults = AppDelegate::userDefaults();
        defaults.clear();
        defaults.sync();
    }
    static int CountCalls(const std::string& call)
    {
        // Compares the whole text, arguments included, so "NotifyFullScreenState(1)" does not
        // count a call with 0.
        return int(std::count(GuiStub::Calls().begin(), GuiStub::Calls().end(), call));
    }
    // The screen less what panels and docks reserve; full screen is compared with the whole
    // geometry() instead.
    static QRect Usable() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    // The full-screen state the GUI was told last ("" before any).
    static std::string LastFullScreenNotice()
    {
        std::string last;
        // The loop runs to the end without a break, so the latest notice wins.
        for (const std::string& call : GuiStub::Calls())
            if (call.rfind("NotifyFullScreenState(", 0) == 0)
                last = call;
        return last;
    }
};

// Width and height are limited separately, to 1920 and 1102, and the origin is kept: 2560x1415 at
// (0, 25) gives 1920x1102 at (0, 25), while 1600x2000 keeps its width and loses only height.
// Without a screen the result is 1024x600, the window's minimum size.
TEST_F(ShellWindowTest, ContentSizeIsTheUsableAreaUpToAFullHDWindow)
{
    const struct {
        std::optional<QRect> visible;
        QRect content;
    } cases[] = {
        {QRect(0, 0, 1440, 875), QRect(0, 0, 1440, 875)},
        {QRect(0, 25, 2560, 1415), QRect(0, 25, 1920, 1102)},
        {QRect(100, 0, 1600, 2000), QRect(100, 0, 1600, 1102)},
        {std::nullopt, QRect(0, 0, 1024, 600)},
    };
    for (const auto& each : cases)
        EXPECT_EQ(AppDelegate::initialContentRect(each.visible), each.content);
}

TEST_F(ShellWindowTest, MenuWithAndWithoutSettings)
{
    Browser browser;
    for (const bool settings : {false, true}) {
        SCOPED_TRACE(settings ? "settings on" : "settings off");
        GuiStub::Reset();
        // Set before the menu is built, since the entry is there or not from then on, and after
        // the reset, so that each round starts from a known stub.
        GuiStub::SetSettingsEnabled(settings);
        AppMenu bar;
        QStringList entries;
        QAction* settingsEntry = nullptr;
        QAction* quitEntry = nullptr;
        for (QAction* action : bar.applicationMenu()->actions()) {
            entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
            if (action->text() == QStringLiteral("Settings..."))
                settingsEntry = action;
            if (action->text().startsWith(QStringLiteral("Quit")))
                quitEntry = action;
        }
        QStringList expected{QStringLiteral("About Halvoren Studio"), QStringLiteral("-"), QStringLiteral("Show Logs"),
                             QStringLiteral("-"), QStringLiteral("Quit Halvoren Studio")};
        // Index 2 is just after the first separator: About, separator, Settings, Show Logs,
        // separator, Quit.
        if (settings)
            expected.insert(2, QStringLiteral("Settings..."));
        EXPECT_EQ(entries, expected);
        EXPECT_EQ(bar.applicationMenu()->title(), QStringLiteral("Halvoren Studio"));
        ASSERT_NE(quitEntry, nullptr);
        EXPECT_EQ(quitEntry->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        if (settings) {
            ASSERT_NE(settingsEntry, nullptr);
            EXPECT_EQ(settingsEntry->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
            settingsEntry->trigger();
            EXPECT_EQ(CountCalls("ShowSettingsModal()"), 1);
        }
        // The menu asks once while it is built; triggering Settings does not ask again.
        EXPECT_EQ(CountCalls("IsSettingsEnabled()"), 1);
        bar.applicationMenu()->actions().front()->trigger();
        EXPECT_EQ(CountCalls("ShowAboutModal()"), 1);
    }
    // The data folder, which holds the logs' folder, not the Logs folder itself.
    AppMenu bar;
    // Opens a file: address, which the Browser above records, so no file manager starts.
    bar.openLogsFolder();
    ASSERT_EQ(browser.pages.size(), 1u);
    EXPECT_EQ(browser.pages.front(), QUrl::fromLocalFile(QString::fromStdString(Halvoren::Configuration::GetFileLocation())));
}

// A case without a saved frame leaves the key absent. "saved" as the expected place needs a saved
// frame, since the check dereferences it.
struct FrameCase {
    const char* name;
    std::optional<QRect> saved;
    QStringList arguments;
    const char* expected; // "centred", "saved" or "pinned"
};

// Takes the fixture's SetUp, so each case begins with cleared defaults and only its own frame in
// them.
class ShellFrame : public ShellWindowTest, public testing::WithParamInterface<FrameCase> {};

TEST_P(ShellFrame, RestoredOnceElseCentredAndPinnedInATestRun)
{
    if (GetParam().saved) {
        QSettings defaults = AppDelegate::userDefaults();
        defaults.setValue(QString::fromLatin1(AppDelegate::kFrameKey), *GetParam().saved);
        // Written out before the Shell starts, which reads the frame through a QSettings of its
        // own.
        defaults.sync();
    }
    // Declared outside the block because it is compared after the Shell's destructor has closed
    // the window.
    QRect after;
    {
        Shell shell(QStringList{QStringLiteral("Halvoren")} + GetParam().arguments);
        QMainWindow* window = shell.Window();
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Halvoren Studio ") + AppFullVersion());
        EXPECT_FALSE(window->windowIcon().pixmap(QSize(64, 64)).isNull());
        EXPECT_EQ(window->objectName(), QStringLiteral("Halvoren_Studio.Accessibility.Window.main"));
        EXPECT_EQ(window->minimumSize(), QSize(1024, 600));
        const std::string expected = GetParam().expected;
        // Each place has its own measure. A saved frame is the content's geometry and must match
        // exactly; a pinned window is measured with its decorations, which together fill the
        // usable area, within 2 pixels.
        auto placed = [&] {
            const QRect frame = window->frameGeometry();
            if (expected == "saved")
                return window->geometry() == *GetParam().saved;
            if (expected == "pinned")
                return frame.topLeft() == Usable().topLeft() && std::abs(frame.width() - Usable().width()) <= 2 &&
                       std::abs(frame.height() - Usable().height()) <= 2;
            // The vertical room is wider because the title bar sits above the content: with a bar
            // of 24 pixels, a centred frame has its content's centre 12 pixels lower, well within
            // 40.
            return std::abs(window->geometry().center().x() - Usable().center().x()) <= 2 &&
                   std::abs(window->geometry().center().y() - Usable().center().y()) <= 40;
        };
        EXPECT_TRUE(WaitFor(placed)) << window->geometry().x() << "," << window->geometry().y() << " "
                                     << window->geometry().width() << "x" << window->geometry().height();
        // Restored once: nothing moves it back later.
        QTest::qWait(700);
        EXPECT_TRUE(placed());
        // The geometry outside full screen or maximising, read while the window still exists.
        after = window->normalGeometry();
    }
    // Closing keeps the frame for the next run.
    EXPECT_EQ(AppDelegate::userDefaults().value(QString::fromLatin1(AppDelegate::kFrameKey)).toRect(), after);
}

// A frame at (5000, 5000) touches no screen and is passed over. Only the exact word
// "enable-testing" pins the window; with dashes or a capital it is ignored, and the saved frame
// applies. The saved size of 1100x640 is above the minimum of 1024x600, so the minimum cannot
// change it.
INSTANTIATE_TEST_SUITE_P(
    Frames, ShellFrame,
    testing::Values(FrameCase{"noSavedFrame", std::nullopt, {}, "centred"},
                    FrameCase{"savedFrame", QRect(60, 80, 1100, 640), {}, "saved"},
                    FrameCase{"savedFrameOffEveryScreen", QRect(5000, 5000, 1100, 640), {}, "centred"},
                    FrameCase{"testingPinsTheFrame", QRect(60, 80, 1100, 640), {QStringLiteral("enable-testing")}, "pinned"},
                    FrameCase{"aWordWithDashesIsNoTestRun", QRect(60, 80, 1100, 640), {QStringLiteral("--enable-testing")}, "saved"},
                    FrameCase{"otherCaseIsNoTestRun", QRect(60, 80, 1100, 640), {QStringLiteral("Enable-testing")}, "saved"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellWindowTest, FullScreenIsRestoredOnceAndKeptOnlyWhenTheWindowCloses)
{
    {
        QSettings defaults = AppDelegate::userDefaults();
        defaults.setValue(QString::fromLatin1(AppDelegate::kFullScreenKey), true);
        defaults.sync();
    }
    {
        Halvoren::Test::LogTail log;
        Shell shell;
        // Full screen covers the whole screen, not only the usable area, so this tells it from a
        // maximised window.
        ASSERT_TRUE(WaitFor([&] { return shell.Window()->geometry() == QGuiApplication::primaryScreen()->geometry(); }));
        // Time for a second restore, or for the state to fall back, to show itself before the
        // checks.
        QTest::qWait(500);
        EXPECT_TRUE(shell.Window()->isFullScreen());
        EXPECT_EQ(LastFullScreenNotice(), "NotifyFullScreenState(1)");
        EXPECT_TRUE(shell.delegate->mainWindowIsFullScreen());
        EXPECT_EQ(Halvoren::Test::CountLogLines("Main window back in full screen") , 1) << log.Text();
        // The GUI asks to leave it: the window does, and the GUI hears of it.
        shell.Bridge().callbacks.onSetFullScreen(false);
        // Waits for both the window and the delegate's own record, since the two need not change
        // at the same moment.
        ASSERT_TRUE(WaitFor([&] { return !shell.Window()->isFullScreen() && !shell.delegate->mainWindowIsFullScreen(); }));
        QTest::qWait(300);
        EXPECT_EQ(LastFullScreenNotice(), "NotifyFullScreenState(0)");
    }
    // The key was true at the start of the run and is false now, so what was kept is the state at
    // closing, not the one restored.
    EXPECT_FALSE(AppDelegate::userDefaults().value(QString::fromLatin1(AppDelegate::kFullScreenKey)).toBool());
    // Drops the first run's notices; the count of 0 below is about the second run alone.
    GuiStub::Reset();
    {
        Shell shell;
        QTest::qWait(500);
        EXPECT_FALSE(shell.Window()->isFullScreen());
        EXPECT_EQ(CountCalls("NotifyFullScreenState(1)"), 0);
    }
}

// Two requests before the window manager has answered the first ask for the same state: the window
// ends in full screen (a toggle each would leave it as it was).
TEST_F(ShellWindowTest, TwoQuickFullScreenRequestsEndInFullScreen)
{
    Shell shell;
    // Both calls are made without running the event loop between them, so the second one comes
    // before any answer to the first has been handled.
    shell.Bridge().callbacks.onSetFullScreen(true);
    shell.Bridge().callbacks.onSetFullScreen(true);
    EXPECT_TRUE(WaitFor([&] { return shell.Window()->geometry() == QGuiApplication::primaryScreen()->geometry(); }));
    // A toggle back would arrive late, so the state is checked again after a pause and not only
    // when it is first reached.
    QTest::qWait(700);
    EXPECT_TRUE(shell.Window()->isFullScreen());
    EXPECT_EQ(shell.Window()->geometry(), QGuiApplication::primaryScreen()->geometry());
    EXPECT_EQ(LastFullScreenNotice(), "NotifyFullScreenState(1)");
    // A request for the state it is in changes nothing.
    const size_t notices = GuiStub::Calls().size();
    shell.Bridge().callbacks.onSetFullScreen(true);
    QTest::qWait(300);
    EXPECT_EQ(GuiStub::Calls().size(), notices);
}

TEST_F(ShellWindowTest, TheGuiFillsTheContentFollowsResizesAndHasTheKeyboard)
{
    Halvoren::Test::XWindowClient x;
    // The GUI's main window: another toolkit's window as far as the shell's widgets know.
    const xcb_window_t gui = x.Window(0, 0, 50, 50, 0x204060, false);
    // Has to be set before the Shell starts, because the launch presents the GUI, and does so
    // once.
    GuiStub::SetView(gui);
    Shell shell;
    EXPECT_EQ(CountCalls("PresentQtApp()"), 1);
    QWidget* content = shell.Window()->centralWidget();
    // Compares the place the X server reports with where Qt puts the content widget, both measured
    // from the screen's corner, so a wrong parent or offset shows as well as a wrong size.
    auto fills = [&] {
        const auto place = x.PlaceOnScreen(gui);
        const QPoint origin = content->mapToGlobal(QPoint(0, 0));
        return place.x == origin.x() && place.y == origin.y() && place.width == content->width() &&
               place.height == content->height();
    };
    EXPECT_TRUE(WaitFor(fills)) << x.PlaceOnScreen(gui).width << "x" << x.PlaceOnScreen(gui).height;
    auto focus = [&] {
        // Asked of the X server, since Qt does not report focus held by a window it does not know.
        // The reply belongs to the caller and is freed; a failed query gives 0, which is no
        // window.
        auto* reply = xcb_get_input_focus_reply(x.Connection(), xcb_get_input_focus(x.Connection()), nullptr);
        const xcb_window_t focused = reply ? reply->focus : 0;
        std::free(reply);
        return focused;
    };
    EXPECT_TRUE(WaitFor([&] { return focus() == gui; })) << focus();
    // As a user drags its edge; asked again while the window manager has not taken it.
    EXPECT_TRUE(WaitFor([&] {
        if (shell.Window()->width() != 1100)
            shell.Window()->resize(1100, 650);
        return content->width() == 1100 && fills();
    })) << x.PlaceOnScreen(gui).width;
}

// A legacy sign-on: its page in the browser, its answer a halvoren: link through the get-URL path.
class LegacySignOn : public ShellWindowTest {
protected:
    static void SetUpTestSuite()
    {
        // The page is served over https, so the test's authority has to be trusted before Visit
        // can fetch it.
        Halvoren::Test::TrustTestCertificateAuthority();
        service = new Halvoren::Test::FakeService();
        // The provider's page sends the browser to the application's link, with what the query asks.
        service->On("GET", "/sso/authorize", [](const Halvoren::Test::ReceivedRequest& request) -> std::optional<Halvoren::Test::FakeResponse> {
            const QUrlQuery query(request.url);
            QByteArray to = "halvoren://env/login/sso/done";
            if (query.hasQueryItem(QStringLiteral("refuse")))
                to += "?error=access_denied";
            return Halvoren::Test::FakeResponse{302, "", {{"Location", to}}};
        });
    }
    static void TearDownTestSuite() { delete service; }

public:
    // Public, as are the two helpers below, because the cases reach them through a LegacySignOn&,
    // which protected access from the derived test class would not allow. The query is passed with
    // its own "?".
    QString Page(const char* query = "") { return QString::fromStdString(service->BaseUrl()) + QStringLiteral("/sso/authorize") + QString::fromLatin1(query); }
    // What the browser does with the page: it follows it to the link, which the desktop hands to the program.
    void Visit(Shell& shell, const QUrl& page)
    {
        QNetworkAccessManager network;
        QNetworkRequest request(page);
        // The redirect leads to a halvoren: address, which the network manager cannot fetch. Its
        // Location header is what is wanted, so it is read and not followed.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* reply = network.get(request);
        ASSERT_TRUE(WaitFor([&] { return reply->isFinished(); }));
        // Without a Location header the link is empty, and the shell then gets text that is no
        // link.
        const QString link = QString::fromUtf8(reply->rawHeader("Location"));
        reply->deleteLater();
        shell.delegate->handleGetURL(link);
    }
    // Keeps only the answers to a sign-on and the links passed on, in the order they came, so
    // other calls to the GUI do not disturb the comparison.
    std::vector<std::string> Answers()
    {
        std::vector<std::string> answers;
        for (const std::string& call : GuiStub::Calls())
            if (call.rfind("LegacySSO", 0) == 0 || call.rfind("HandleLink", 0) == 0)
                answers.push_back(call);
        return answers;
    }

protected:
    static inline Halvoren::Test::FakeService* service = nullptr;
};

TEST_F(LegacySignOn, AnswersTheGuiOnceForEachRequest)
{
    // One second, so the waits of 1600 and 1300 ms below both run past it. Set before the first
    // request and removed at the end, so that later tests do not inherit it.
    Halvoren::Configuration::SetPropertyInt(ShellCallbacks::kTimeoutKey, 1);
    // act drives the shell through one course of events; answers is the exact list the GUI must
    // get, so a missing, extra or reordered answer fails the case.
    struct Case {
        const char* name;
        std::function<void(LegacySignOn&, Shell&, Browser&)> act;
        std::vector<std::string> answers;
    };
    const std::vector<Case> cases = {
        {"complete",
         [](LegacySignOn& t, Shell& s, Browser& b) {
             // The temporary byte array lives until the end of this statement, so the pointer is
             // good for the length of the call only.
             s.Bridge().callbacks.onLegacySSOAuthRequest("company", t.Page().toUtf8().constData(), "track-1");
             ASSERT_EQ(b.pages.size(), 1u);
             t.Visit(s, b.pages.back());
         },
         {"LegacySSOAuthComplete()"}},
        {"errorCallback",
         [](LegacySignOn& t, Shell& s, Browser& b) {
             // The page sends the browser to the link with "?error=access_denied", which must be
             // reported as failed, not as cancelled.
             s.Bridge().callbacks.onLegacySSOAuthRequest("company", t.Page("?refuse=1").toUtf8().constData(), "track-1");
             ASSERT_EQ(b.pages.size(), 1u);
             t.Visit(s, b.pages.back());
         },
         {"LegacySSOAuthFailed()"}},
        {"timeOut",
         [](LegacySignOn& t, Shell& s, Browser&) {
             s.Bridge().callbacks.onLegacySSOAuthRequest("company", t.Page().toUtf8().constData(), "track-1");
             // No visit is made, so only the time limit of one second can answer the request.
             QTest::qWait(1600);
         },
         {"LegacySSOAuthCanceled()"}},
        {"newerRequest",
         [](LegacySignOn& t, Shell& s, Browser& b) {
             s.Bridge().callbacks.onLegacySSOAuthRequest("company", t.Page().toUtf8().constData(), "track-1");
             // The newer request cancels the waiting one at once, and the visit then completes the
             // newer: two requests, two answers, in that order.
             s.Bridge().callbacks.onLegacySSOAuthRequest("apple", t.Page().toUtf8().constData(), "track-2");
             t.Visit(s, b.pages.back());
         },
         {"LegacySSOAuthCanceled()", "LegacySSOAuthComplete()"}},
        {"noBrowser",
         [](LegacySignOn& t, Shell& s, Browser&) {
             // Removing the handler is not enough: Qt would then look for a browser program, so
             // PATH and BROWSER are taken away too. PATH is put back after the call, and the next
             // case's Browser registers https again.
             QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
             const QByteArray path = qgetenv("PATH");
             qputenv("PATH", "/nonexistent");
             qunsetenv("BROWSER");
             s.Bridge().callbacks.onLegacySSOAuthRequest("company", t.Page().toUtf8().constData(), "track-1");
             qputenv("PATH", path);
         },
         {"LegacySSOAuthFailed()"}},
        {"notAnAddress",
         [](LegacySignOn&, Shell& s, Browser&) { s.Bridge().callbacks.onLegacySSOAuthRequest("company", "not an address", "t"); },
         {"LegacySSOAuthFailed()"}},
        // The browser opens only web pages over https: no file, no program, no page in clear.
        {"aFile",
         [](LegacySignOn&, Shell& s, Browser& b) {
             // The Browser takes file: addresses as well, so an empty list means that the shell
             // did not ask, not that nobody was listening.
             s.Bridge().callbacks.onLegacySSOAuthRequest("company", "file:///etc/passwd", "t");
             EXPECT_TRUE(b.pages.empty());
         },
         {"LegacySSOAuthFailed()"}},
        {"aPageInClear",
         [](LegacySignOn& t, Shell& s, Browser& b) {
             // The same page with only the scheme changed, so the refusal can come from nothing
             // else; http is recorded by the Browser too.
             s.Bridge().callbacks.onLegacySSOAuthRequest("company", t.Page().replace("https:", "http:").toUtf8().constData(), "t");
             EXPECT_TRUE(b.pages.empty());
         },
         {"LegacySSOAuthFailed()"}},
        // A room link opened while the sign-on waits is the GUI's, and the sign-on goes on.
        {"aRoomLinkWhilePending",
         [](LegacySignOn& t, Shell& s, Browser& b) {
             s.Bridge().callbacks.onLegacySSOAuthRequest("company", t.Page().toUtf8().constData(), "track-1");
             // The link shares the scheme and host of the sign-on's answer but not its path, so it
             // goes to the GUI, and the visit after it still completes the sign-on.
             s.delegate->handleGetURL(QStringLiteral("halvoren://env/room/3f2a9c"));
             t.Visit(s, b.pages.back());
         },
         {"HandleLink(halvoren://env/room/3f2a9c)", "LegacySSOAuthComplete()"}},
        {"aLinkWhileNonePending",
         [](LegacySignOn&, Shell& s, Browser&) { s.delegate->handleGetURL(QStringLiteral("halvoren://env/login/sso/done")); },
         {"HandleLink(halvoren://env/login/sso/done)"}},
        {"answeredRequestLeavesLaterLinksToTheGui",
         [](LegacySignOn& t, Shell& s, Browser& b) {
             s.Bridge().callbacks.onLegacySSOAuthRequest("company", t.Page().toUtf8().constData(), "track-1");
             t.Visit(s, b.pages.back());
             s.delegate->handleGetURL(QStringLiteral("halvoren://env/login/sso/done"));
             // Runs past the time limit, so a timer still alive after the answer would add a
             // "LegacySSOAuthCanceled()" to the list.
             QTest::qWait(1300);
         },
         {"LegacySSOAuthComplete()", "HandleLink(halvoren://env/login/sso/done)"}},
    };
    // One Shell serves every case, so each case has to leave no request waiting; one left over
    // would answer into the next case's list.
    Shell shell;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Cleared after the launch and before each act, so neither the launch's calls nor an
        // earlier case's are compared.
        GuiStub::Calls().clear();
        Browser browser;
        each.act(*this, shell, browser);
        EXPECT_EQ(Answers(), each.answers);
    }
    Halvoren::Configuration::RemoveProperty(ShellCallbacks::kTimeoutKey);
}

TEST_F(ShellWindowTest, TextThatIsNoLinkShowsTheAlertAndReachesNothing)
{
    Shell shell;
    // Text with spaces, empty text, and a path without a scheme: none of them is an absolute
    // address.
    for (const QString& text : {QStringLiteral("not a link"), QString(), QStringLiteral("relative/path")}) {
        SCOPED_TRACE(text.toStdString());
        QString shown;
        // The alert runs a loop of its own: it is answered from inside it.
        QTimer answer;
        // Fires every 50 ms until it finds the alert, since the moment it opens is not known. It
        // is started before handleGetURL, which may not return until the alert is closed.
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = alert->text();
                alert->accept();
            }
        });
        answer.start(50);
        shell.delegate->handleGetURL(text);
        EXPECT_TRUE(WaitFor([&] { return !shown.isEmpty(); }));
        // Stopped before the next round, so that a box is only ever answered by the timer of its
        // own round.
        answer.stop();
        EXPECT_EQ(shown, QStringLiteral("Failed to handle a link"));
    }
    // Counted after all three texts, so none of them may have reached the GUI as a link.
    EXPECT_EQ(std::count_if(GuiStub::Calls().begin(), GuiStub::Calls().end(),
                            [](const std::string& call) { return call.rfind("HandleLink", 0) == 0; }),
              0);
    // A link is passed on whatever the GUI answers.
    GuiStub::SetLinkTaken(false);
    // The stub now declines the link, yet the call is still made, and an https address is passed
    // on just as a halvoren: one is.
    shell.delegate->handleGetURL(QStringLiteral("https://127.0.0.1/rooms/1"));
    EXPECT_EQ(CountCalls("HandleLink(https://127.0.0.1/rooms/1)"), 1);
}

} // namespace

#include "ShellWindowTest.moc"
