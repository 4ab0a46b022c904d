// The update window and the shell's update hooks under Xvfb and openbox: the fake service as the update
// feed (versions, notes, a package and its detached signature made here with openssl), the launch's
// check, and the required update that takes the GUI's place in the main window (a recording stand-in
// of the GUI library whose "main window" is an X window of the test's own).
#include <algorithm>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QProgressBar>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include "AppDelegate.h"
#include "GuiStub.h"
#include "HalvorenUI/Controls/Toast.h"
#include "OpenSslTool.h"
#include "Update/UpdaterCoordinator.h"
#include "config/Configuration.h"
#include "support/FakeService.h"
#include "support/LogTail.h"
#include "support/WaitFor.h"
#include "support/XWindowClient.h"
#include "support/gui/WindowImage.h"

namespace GuiStub = Halvoren::Test::GuiStub;
using Halvoren::Shell::UpdateFeed;
using Halvoren::Shell::UpdaterModel;
using Halvoren::Test::FakeResponse;
using Halvoren::Test::OpenSsl;
using Halvoren::Test::ReadFile;
using Halvoren::Test::WaitFor;

namespace {

// The pictures are for people to look at: no test compares them or fails when one cannot be saved.
const QString kScreenshots = QStringLiteral(HALVOREN_SCREENSHOT_DIR);

// What the screen shows of the widget's window (native child windows such as toasts included).
void SaveShot(QWidget* widget, const QString& name)
{
    QDir().mkpath(kScreenshots);
    Halvoren::Test::XWindowClient x;
    // Taken in screen coordinates, because the picture is cut out of the root window, where native
    // child windows are already composed over the widget.
    const QRect frame(widget->window()->mapToGlobal(QPoint()), widget->window()->size());
    Halvoren::Test::ReadWindowImage(x.Root(), frame).save(kScreenshots + QStringLiteral("/") + name + QStringLiteral(".png"));
}

// The error toasts over a view, by their text.
QStringList ErrorToasts(QWidget* view)
{
    // No view gives an empty list, so a wait can poll this before there is a screen. Hidden toasts
    // and those of another kind are left out.
    QStringList texts;
    if (!view)
        return texts;
    // A toast is a plain QWidget to the meta-object system: told apart by its C++ type.
    for (QWidget* child : view->findChildren<QWidget*>())
        if (const auto* toast = dynamic_cast<HalvorenUI::Toast*>(child);
            toast && toast->type().kind == HalvorenUI::ToastType::Kind::error && toast->isVisible())
            texts << toast->type().message;
    return texts;
}

// Plays a whole release on the fake service: version 4.3.0, its notes, a package and a signature
// that matches the public key given to the model. The model claims to be 4.2.0, so an update is on
// offer unless a test replaces an answer.
class UpdateWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        Halvoren::Test::TrustTestCertificateAuthority();
        package = Halvoren::Test::MakeDebianPackage(folder.path(), "4.3.0", 512 * 1024);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
        // empty package.
        ASSERT_FALSE(package.isEmpty());
        // openssl signs a file while the service sends the bytes from memory: both must hold the
        // same content or no download would verify.
        QFile file(folder.filePath("package"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(package);
        file.close();
        OpenSsl({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", folder.filePath("key.pem")});
        OpenSsl({"pkey", "-in", folder.filePath("key.pem"), "-pubout", "-out", folder.filePath("public.pem")});
        OpenSsl({"dgst", "-sha256", "-sign", folder.filePath("key.pem"), "-out", folder.filePath("package.sig"),
                 folder.filePath("package")});
        // The line end is deliberate: the feed's file is text, and the version has to be accepted
        // once trimmed.
        Serve("/desktop/desktop-current-version.txt", {200, "4.3.0\n", {}});
        Serve("/desktop/desktop-release-notes-4.3.0.json",
              {200, R"({"features":["Rings that spin","Badges"],"bugfixes":["Quitting <b>twice</b>"]})", {}});
        // Needed by the required update, which offers the installed version itself.
        Serve("/desktop/desktop-release-notes-4.2.0.json", {200, R"({"features":["This one"],"bugfixes":[]})", {}});
        Serve("/desktop/Halvoren-4.3.0.deb", {200, package, {{"Content-Length", QByteArray::number(package.size())}}});
        Serve("/desktop/Halvoren-4.3.0.deb.sig", {200, ReadFile(folder.filePath("package.sig")), {}});
        settings = std::make_unique<QSettings>(folder.filePath("settings.ini"), QSettings::IniFormat);
        // The time-out is static and shared by all toasts. It is made long here so that an error
        // toast is still up when a wait or a screenshot gets to it.
        HalvorenUI::Toast::timeout = std::chrono::milliseconds(20000);
    }
    // Puts back the shorter time for the tests that follow in this process.
    void TearDown() override { HalvorenUI::Toast::timeout = std::chrono::milliseconds(6000); }

    // Ends in a slash, unlike the root in the feed's own tests: the requests arrive under
    // /desktop/ with a single slash either way.
    QString Base() const { return QString::fromStdString(feed.BaseUrl()) + QStringLiteral("/desktop/"); }

    // A model on the feed whose hand-over and quit are recorded.
    std::shared_ptr<UpdaterModel> Model()
    {
        // Each call builds a new model on the same settings file, so two models in a row act like
        // two launches of one installation.
        auto model = std::make_shared<UpdaterModel>(UpdateFeed{Base()}, QStringLiteral("4.2.0"),
                                                     ReadFile(folder.filePath("public.pem")), settings.get());
        // Replaces the step that would open the package on the desktop. True reports that it was
        // taken, after which the model is expected to quit.
        model->openPackage = [this](const QString& path) {
            opened.push_back(path);
            return true;
        };
        model->quit = [this] { ++quits; };
        return model;
    }

    // The file's answer from now on; a null answer holds the request.
    void Serve(const QString& path, FakeResponse response) { Answer(path, std::move(response)); }
    void Answer(const QString& path, std::optional<FakeResponse> response)
    {
        // The route is registered once for each path and looks its answer up in files when a
        // request arrives. A later call therefore only swaps the entry, and the swap holds for the
        // next request, even of a model that already exists.
        const bool routed = files.count(path) > 0;
        files[path] = std::move(response);
        if (!routed)
            feed.On("GET", path, [this, path](const auto&) { return files.at(path); });
    }
    size_t Asked(const QString& path) const { return feed.RequestsTo(path).size(); }

    // The coordinator's check run to its end: the feed asked and its answer taken in.
    void Check(UpdaterCoordinator& coordinator)
    {
        // Earlier checks may have asked already, so the wait is for a growing count and not for a
        // first request.
        const size_t before = Asked("/desktop/desktop-current-version.txt");
        coordinator.coordinate();
        WaitFor([&] { return Asked("/desktop/desktop-current-version.txt") > before; });
        // The count rises when the request arrives, before its reply is handled. Where no window
        // is due there is nothing to wait for, so a fixed pause gives the reply its time.
        QTest::qWait(300);
    }

    // Declared before settings and so destroyed after it: the settings still have their folder
    // when they write themselves out at the end.
    QTemporaryDir folder;
    Halvoren::Test::FakeService feed;
    std::map<QString, std::optional<FakeResponse>> files;
    std::unique_ptr<QSettings> settings;
    QByteArray package;
    std::vector<QString> opened;
    int quits = 0;
};

TEST_F(UpdateWindowTest, AnOptionalUpdateShowsItsNotesInAWindowThatEachWayOutCloses)
{
    struct Case {
        const char* name;
        // Runs the action of one button, as a click on it would.
        std::function<void(UpdaterViewController&)> leave;
        bool skipped;
    };
    const Case cases[] = {
        {"close", [](UpdaterViewController& screen) { screen.closeButton()->onAction()(); }, false},
        {"remind me later", [](UpdaterViewController& screen) { screen.remindLaterButton()->onAction()(); }, false},
        {"skip this version", [](UpdaterViewController& screen) { screen.skipVersionButton()->onAction()(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins with nothing skipped, whatever an earlier one stored.
        settings->remove(UpdaterModel::kSkippedVersionsKey);
        UpdaterCoordinator coordinator(Model(), false);
        coordinator.coordinate();
        // There is no window until the feed has answered with a newer version, hence the null
        // check inside the wait.
        ASSERT_TRUE(WaitFor([&] { return coordinator.window() && coordinator.window()->isVisible(); }));
        UpdaterViewController& screen = *coordinator.screen();
        EXPECT_EQ(screen.headerText(), "New version available: Halvoren Studio 4.3.0 for Linux");
        EXPECT_EQ(coordinator.window()->size(), UpdaterViewController::preferredSize);
        EXPECT_TRUE(coordinator.window()->windowFlags().testFlag(Qt::FramelessWindowHint));
        // The notes come by a request of their own and may arrive after the window is already up.
        EXPECT_TRUE(WaitFor([&] { return screen.featureLines().size() == 2; }));
        EXPECT_EQ(screen.featureLines(), (QStringList{"•\tRings that spin", "•\tBadges"}));
        // The tags have to remain visible characters: text from the feed is not to be treated as
        // markup.
        EXPECT_EQ(screen.fixLines(), (QStringList{"•\tQuitting <b>twice</b>"}));
        EXPECT_EQ(screen.updateButton()->title(), "UPDATE");
        for (QWidget* way : std::initializer_list<QWidget*>{screen.closeButton(), screen.remindLaterButton(), screen.skipVersionButton()})
            EXPECT_TRUE(way->isVisible());
        EXPECT_FALSE(screen.progressIndicator()->isVisible());
        // Compares addresses to pick the first case, which works because the loop variable is a
        // reference into the table.
        if (&c == &cases[0]) {
            QTest::qWait(300);
            SaveShot(coordinator.window(), QStringLiteral("update-window-optional"));
        }
        c.leave(screen);
        EXPECT_TRUE(WaitFor([&] { return !coordinator.window()->isVisible(); })) << "the window stays";
        // Only skipping is remembered. Closing and postponing leave the list without 4.3.0, which
        // is why the next launch offers it again.
        EXPECT_EQ(settings->value(UpdaterModel::kSkippedVersionsKey).toStringList().contains("4.3.0"), c.skipped);
        // The next launch: a skipped version is not offered again.
        UpdaterCoordinator next(Model(), false);
        // Uses Check and not a wait for the window, since after a skip the right outcome is that
        // none appears.
        Check(next);
        EXPECT_EQ(next.window() != nullptr, !c.skipped);
    }
}

// The window has no title bar: a press on its background drags it, as the window manager moves it.
TEST_F(UpdateWindowTest, TheWindowMovesWithItsBackground)
{
    Halvoren::Test::XWindowClient x;
    x.MovePointerTo(5, 5);
    UpdaterCoordinator coordinator(Model(), false);
    coordinator.coordinate();
    // Visible is not enough here: the window must be exposed on the X server before real pointer
    // events can reach it.
    ASSERT_TRUE(WaitFor([&] { return coordinator.window() && coordinator.window()->windowHandle() &&
                                     coordinator.window()->windowHandle()->isExposed(); }));
    QWidget* window = coordinator.window();
    QTest::qWait(300);
    const QPoint before = window->frameGeometry().topLeft();
    // Between the header and the notes: the screen's own ground.
    const QPoint grip = window->mapToGlobal(QPoint(250, 8));
    x.MovePointerTo(grip.x(), grip.y());
    QTest::qWait(100);
    x.PressLeftButton();
    // The pointer moves in small steps with pauses, as a hand would, so that the window manager
    // sees a drag. Ten steps of 12 and 6 pixels end at (120, 60), the offset expected of the
    // window below.
    for (int step = 1; step <= 10; ++step) {
        QTest::qWait(30);
        x.MovePointerTo(grip.x() + 12 * step, grip.y() + 6 * step);
    }
    QTest::qWait(100);
    x.ReleaseLeftButton();
    // Waited for, because the window manager moves the window and Qt learns its new place only
    // afterwards.
    EXPECT_TRUE(WaitFor([&] { return window->frameGeometry().topLeft() - before == QPoint(120, 60); }))
        << window->frameGeometry().x() - before.x() << "," << window->frameGeometry().y() - before.y();
}

// Its corners are rounded on a screen without a compositor too: what lies behind shows through them,
// at any size of the window.
TEST_F(UpdateWindowTest, TheWindowsRoundedCornersShowWhatLiesBehindIt)
{
    Halvoren::Test::XWindowClient x;
    x.MovePointerTo(1, 1);
    // A strong magenta that the update window's own ground must not use, as every check below
    // tells the two apart by this colour alone.
    const QColor behind(255, 0, 255);
    QWidget backdrop(nullptr, Qt::Window | Qt::FramelessWindowHint);
    // Without the fill the palette's colour would not be painted for certain, and the corners
    // would have nothing known to show.
    backdrop.setAutoFillBackground(true);
    QPalette palette = backdrop.palette();
    palette.setColor(QPalette::Window, behind);
    backdrop.setPalette(palette);
    backdrop.setGeometry(QGuiApplication::primaryScreen()->geometry());
    backdrop.show();
    // The backdrop has to be on screen before the update window opens, so that it ends up behind
    // it.
    ASSERT_TRUE(WaitFor([&] { return backdrop.windowHandle() && backdrop.windowHandle()->isExposed(); }));

    UpdaterCoordinator coordinator(Model(), false);
    coordinator.coordinate();
    ASSERT_TRUE(WaitFor([&] { return coordinator.window() && coordinator.window()->windowHandle() &&
                                     coordinator.window()->windowHandle()->isExposed(); }));
    QWidget* window = coordinator.window();
    // The screen at the window's place, once its ground is drawn.
    const auto shown = [&] {
        QImage image;
        // The outcome of the wait is not looked at: when time runs out the last picture is
        // returned, and the checks on it then fail with their own messages.
        WaitFor([&] {
            image = Halvoren::Test::ReadWindowImage(x.Root(), QRect(window->mapToGlobal(QPoint()), window->size()));
            // The middle of the top edge, two rows down, lies well away from the rounded corners.
            // While it still shows the backdrop, the window is not drawn yet.
            return !image.isNull() && QColor(image.pixel(image.width() / 2, 2)) != behind;
        });
        return image;
    };
    struct Case {
        const char* name;
        QSize size;
    };
    // The second size shows that the shape follows a resize and is not cut once when the window
    // opens.
    for (const Case& c : {Case{"as opened", UpdaterViewController::preferredSize}, Case{"made smaller", QSize(420, 480)}}) {
        SCOPED_TRACE(c.name);
        window->resize(c.size);
        ASSERT_TRUE(WaitFor([&] { return window->size() == c.size; }));
        QTest::qWait(100);
        const QImage image = shown();
        ASSERT_EQ(image.size(), c.size);
        // The last pixel lies one before the size: a window of 420 by 480 has its bottom right
        // corner at (419, 479).
        const int right = c.size.width() - 1;
        const int bottom = c.size.height() - 1;
        for (const QPoint corner : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)})
            EXPECT_EQ(QColor(image.pixel(corner)).name().toStdString(), behind.name().toStdString())
                << corner.x() << "," << corner.y();
        // The edges between the corners are the window's own ground.
        for (const QPoint edge : {QPoint(c.size.width() / 2, 0), QPoint(0, c.size.height() / 2), QPoint(right, c.size.height() / 2)})
            EXPECT_NE(QColor(image.pixel(edge)).name().toStdString(), behind.name().toStdString())
                << edge.x() << "," << edge.y();
        // One picture of the corner is enough, so the smaller size leaves none.
        if (c.size == UpdaterViewController::preferredSize) {
            // The top left corner, eight times as large.
            QDir().mkpath(kScreenshots);
            image.copy(0, 0, 24, 24).scaled(192, 192).save(kScreenshots + QStringLiteral("/update-window-corner.png"));
            SaveShot(window, QStringLiteral("update-window-rounded"));
        }
    }
}

TEST_F(UpdateWindowTest, NothingIsShownWithoutANewerVersion)
{
    struct Case {
        const char* name;
        FakeResponse answer;
    };
    // The first two answers are proper versions that bring no update; the last two cannot be used
    // as a version at all. None may open a window, but only the latter count as a failed fetch.
    const Case cases[] = {
        {"the installed version", {200, "4.2.0", {}}},
        {"an older one", {200, "4.1.9", {}}},
        {"no feed", {404, "", {}}},
        {"no version", {200, "<html>4.3.0</html>", {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Serve("/desktop/desktop-current-version.txt", c.answer);
        // Created before the check, so that the lines it writes are caught.
        Halvoren::Test::LogTail log;
        UpdaterCoordinator coordinator(Model(), false);
        Check(coordinator);
        EXPECT_EQ(coordinator.window(), nullptr);
        EXPECT_EQ(coordinator.screen(), nullptr);
        // True for the 404 and the HTML page, false for 4.2.0 and 4.1.9: a feed with nothing new
        // must not be logged as a failure.
        EXPECT_EQ(log.Contains("Failed to fetch an update version"), c.answer.status != 200 || c.answer.body.startsWith('<'))
            << log.Text();
    }
}

TEST_F(UpdateWindowTest, UpdateDownloadsOnceWithProgressAndHandsThePackageOver)
{
    UpdaterCoordinator coordinator(Model(), false);
    coordinator.coordinate();
    ASSERT_TRUE(WaitFor([&] { return coordinator.screen() && coordinator.window()->isVisible(); }));
    UpdaterViewController& screen = *coordinator.screen();
    // The package held back while the download is looked at.
    Answer("/desktop/Halvoren-4.3.0.deb", std::nullopt);
    // onAction() hands back the button's action and the second pair of brackets runs it. Two runs
    // with no event loop between them are the quickest double click there can be.
    screen.updateButton()->onAction()();
    screen.updateButton()->onAction()();
    EXPECT_TRUE(screen.updateButton()->isAnimating());
    EXPECT_TRUE(screen.progressIndicator()->isVisible());
    EXPECT_EQ(screen.progressIndicator()->value(), 0);
    // The service now holds the request unanswered, so the download is certainly under way and
    // cannot finish by itself.
    ASSERT_TRUE(WaitFor([&] { return feed.StalledCount() == 1; }));
    // Leaves time for a mistaken second request to arrive before they are counted.
    QTest::qWait(300);
    EXPECT_EQ(Asked("/desktop/Halvoren-4.3.0.deb"), 1u) << "a second click started a second download";
    feed.AnswerStalled({200, package, {{"Content-Length", QByteArray::number(package.size())}}});
    ASSERT_TRUE(WaitFor([&] { return !opened.empty(); }));
    // The file handed over must match the served package byte for byte, not merely exist.
    EXPECT_EQ(ReadFile(opened.front()), package);
    // Read without a wait of its own: the quit has to follow directly on the hand-over.
    EXPECT_EQ(quits, 1);
}

TEST_F(UpdateWindowTest, TheBarShowsTheDownloadedFractionAndStaysAtZeroWithoutALength)
{
    const struct {
        const char* name;
        bool withLength;
    } cases[] = {{"a server that tells the length", true}, {"a server that sends no length", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is shared by both cases, and the wait further down expects exactly one
        // package from this one.
        opened.clear();
        UpdaterCoordinator coordinator(Model(), false);
        coordinator.coordinate();
        ASSERT_TRUE(WaitFor([&] { return coordinator.screen() && coordinator.window()->isVisible(); }));
        UpdaterViewController& screen = *coordinator.screen();
        QProgressBar* bar = screen.progressIndicator();
        std::vector<int> values;
        // The signal comes only when the value changes, so a bar that stays at 0 records nothing.
        // The second case relies on that.
        QObject::connect(bar, &QProgressBar::valueChanged, bar, [&values](int value) { values.push_back(value); });
        Answer("/desktop/Halvoren-4.3.0.deb", std::nullopt);
        screen.updateButton()->onAction()();
        ASSERT_TRUE(WaitFor([&] { return feed.StalledCount() == 1; }));
        // The reply tells its progress at most every 100 ms from its start: the first bytes come later.
        QTest::qWait(200);
        FakeResponse answer{200, package, {}};
        // Drops the length from the answer, and without a total there is no fraction to show.
        answer.withoutLength = !c.withLength;
        // Sends a quarter and keeps the rest back, so that the bar can be looked at halfway
        // through.
        feed.AnswerStalledPartly(answer, package.size() / 4);
        if (c.withLength) {
            // At most a quarter of the package: at most a quarter of the bar.
            ASSERT_TRUE(WaitFor([&] { return bar->value() > 0; }));
            // An upper bound and not an equality, because the client may have taken in only part
            // of what was sent.
            EXPECT_LE(bar->value(), bar->maximum() / 4);
        }
        // Checked in both cases: without a length the running download still has to show, though
        // the bar does not move.
        EXPECT_TRUE(screen.updateButton()->isAnimating());
        EXPECT_TRUE(bar->isVisible());
        feed.FinishPartialAnswers();
        ASSERT_TRUE(WaitFor([&] { return opened.size() == 1; }));
        EXPECT_EQ(ReadFile(opened.front()), package);
        if (c.withLength) {
            // Rising to full, then back to 0 as the bar goes.
            ASSERT_GE(values.size(), 3u);
            EXPECT_TRUE(std::is_sorted(values.begin(), values.end() - 1));
            EXPECT_EQ(values[values.size() - 2], bar->maximum());
            EXPECT_EQ(values.back(), 0);
        } else {
            // The message reads front() only when the check fails, that is when there is a first
            // value.
            EXPECT_TRUE(values.empty()) << "the bar moved to " << values.front();
        }
        EXPECT_FALSE(bar->isVisible());
        Serve("/desktop/Halvoren-4.3.0.deb", {200, package, {}});
    }
}

TEST_F(UpdateWindowTest, AFailureIsToldInAToastAndTheScreenStaysUsable)
{
    struct Case {
        const char* name;
        QString path;
        FakeResponse answer;
        QString told;
    };
    // The path names the step that goes wrong and, by its ending, how the test sets it off. The
    // tampered package arrives whole with status 200, so only its signature can give it away; the
    // user is told the same as for a missing one.
    const Case cases[] = {
        {"no package", "/desktop/Halvoren-4.3.0.deb", {404, "", {}}, "Failed to download installer."},
        {"a tampered package", "/desktop/Halvoren-4.3.0.deb", {200, QByteArray(512 * 1024, 'q'), {}}, "Failed to download installer."},
        {"no notes", "/desktop/desktop-release-notes-4.3.0.json", {404, "", {}}, "Failed to fetch data."},
        {"notes that are no notes", "/desktop/desktop-release-notes-4.3.0.json", {200, "[1]", {}}, "Failed to fetch data."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy and not a reference, because Serve overwrites this very entry on the next line.
        const auto kept = files.at(c.path);
        Serve(c.path, c.answer);
        UpdaterCoordinator coordinator(Model(), false);
        coordinator.coordinate();
        ASSERT_TRUE(WaitFor([&] { return coordinator.screen() && coordinator.window()->isVisible(); }));
        UpdaterViewController& screen = *coordinator.screen();
        // Notes are fetched as the screen opens, but a package only after a click.
        if (c.path.endsWith(".deb"))
            screen.updateButton()->onAction()();
        ASSERT_TRUE(WaitFor([&] { return ErrorToasts(screen.view()).contains(c.told); })) << ErrorToasts(screen.view()).join(", ").toStdString();
        // The button must come to rest after a failure, or the user could not try again.
        EXPECT_TRUE(WaitFor([&] { return !screen.updateButton()->isAnimating(); }));
        EXPECT_FALSE(screen.progressIndicator()->isVisible());
        // A package that did not verify must never reach the hand-over.
        EXPECT_TRUE(opened.empty());
        if (c.path.endsWith(".json")) {
            // Notes that failed leave both lists empty, with no half-filled screen.
            EXPECT_TRUE(screen.featureLines().isEmpty());
            EXPECT_TRUE(screen.fixLines().isEmpty());
        } else {
            QTest::qWait(300);
            SaveShot(coordinator.window(), QStringLiteral("update-window-download-failed"));
        }
        // Puts the good answer back, so that the next case differs from a sound release in one
        // thing only.
        Answer(c.path, kept);
    }
}

// The program's delegate with the stand-in GUI inside its main window.
class ForcedUpdateTest : public UpdateWindowTest {
protected:
    void SetUp() override
    {
        // Comes first, because the lines below need the service's address and the public key that
        // it prepares.
        UpdateWindowTest::SetUp();
        GuiStub::Reset();
        // Takes the part of the GUI library's window. The test owns it, so it can be asked for its
        // place after the program has let go of it.
        gui = x.Window(0, 0, 50, 50, 0x204060, false);
        GuiStub::SetView(gui);
        // The delegate builds its own updater, so the test reaches it through the configuration.
        // Both properties have to be set before Launch.
        Halvoren::Configuration::SetPropertyString("UpdateURLRoot", Base().toStdString());
        Halvoren::Configuration::SetPropertyString("UpdatePublicKeyFile", folder.filePath("public.pem").toStdString());
    }
    void Launch(QStringList arguments)
    {
        // Arguments come before the delegate, so that they are in place for whatever reads them as
        // it starts.
        CommandLine::setArguments(arguments);
        delegate = std::make_unique<AppDelegate>(std::make_unique<QtAppContainerComponent>(std::make_unique<HVQtBridge>()));
        delegate->applicationDidFinishLaunching(new AppMenu());
        WaitFor([&] { return delegate->mainWindow()->isVisible() && delegate->mainWindow()->windowHandle()->isExposed(); });
    }
    void TearDown() override
    {
        // Tests that launch several times end and reset the delegate themselves, which leaves
        // nothing to close here.
        if (delegate) {
            delegate->mainWindow()->close();
            delegate->applicationWillTerminate();
        }
        GuiStub::SetView(0);
        UpdateWindowTest::TearDown();
    }
    UpdaterCoordinator* Updater() const
    {
        // The updater of a required update is found as a child of the main window. Null means that
        // there is none, which is what the waits poll for.
        return delegate->mainWindow() ? delegate->mainWindow()->findChild<UpdaterCoordinator*>() : nullptr;
    }
    // Whether the GUI's X window still lies inside the main window, and is mapped.
    std::pair<bool, bool> GuiPlace()
    {
        // A connection of its own asks the X server directly, so the answer does not rest on what
        // Qt believes about the windows.
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        bool inside = false;
        xcb_window_t at = gui;
        const xcb_window_t top = xcb_window_t(delegate->mainWindow()->winId());
        // Climbs from the GUI's window parent by parent and notes whether one of them is the main
        // window. A frame put around the main window by the window manager does no harm: the climb
        // goes on past it and ends below the root.
        while (at) {
            auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, at), nullptr);
            // No reply means that the window is gone, and the climb stops with what it has found.
            if (!tree)
                break;
            at = tree->parent == tree->root ? 0 : tree->parent;
            inside = inside || tree->parent == top;
            // xcb replies are allocated with malloc and belong to the caller.
            free(tree);
        }
        auto* attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, gui), nullptr);
        // A window that is mapped inside a hidden parent is "unviewable" in X and counts as mapped
        // here: the window's own state is asked for, not whether it can be seen.
        const bool mapped = attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
        free(attributes);
        xcb_disconnect(c);
        return {inside, mapped};
    }

    Halvoren::Test::XWindowClient x;
    xcb_window_t gui = 0;
    // Declared last and therefore destroyed first, while the X window and the feed it works with
    // still exist.
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(ForcedUpdateTest, TheLaunchChecksUnlessTesting)
{
    const struct {
        QStringList arguments;
        // Only the bare word turns the check off. The same word with dashes is another argument,
        // and the launch checks as usual.
        bool checks;
    } cases[] = {{{"Halvoren", "enable-testing"}, false}, {{"Halvoren", "--enable-testing"}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // Each case counts requests from zero, whatever the launch before it asked.
        feed.ClearRequests();
        Launch(c.arguments);
        EXPECT_EQ(delegate->launchUpdater() != nullptr, c.checks);
        if (c.checks) {
            ASSERT_TRUE(WaitFor([&] { return delegate->launchUpdater()->window() && delegate->launchUpdater()->window()->isVisible(); }));
            EXPECT_EQ(delegate->launchUpdater()->screen()->headerText(), "New version available: Halvoren Studio 4.3.0 for Linux");
        } else {
            // Nothing is expected to happen, so there is no event to wait for: half a second
            // stands in for it.
            QTest::qWait(500);
            EXPECT_EQ(Asked("/desktop/desktop-current-version.txt"), 0u);
        }
        delegate->mainWindow()->close();
        delegate->applicationWillTerminate();
        // The next launch builds a new delegate, and after the last case TearDown finds none to
        // end a second time.
        delegate.reset();
    }
}

TEST_F(ForcedUpdateTest, ARequiredUpdateTakesTheGuisPlaceOnceWithOnlyTheUpgrade)
{
    // Whatever the feed names, even the installed version, is offered.
    Serve("/desktop/desktop-current-version.txt", {200, "4.2.0", {}});
    // Testing mode holds back the launch's own check, so that the only updater here is the one the
    // service's demand creates.
    Launch({"Halvoren", "enable-testing"});
    // The GUI has to be inside and mapped first; otherwise its absence later would prove nothing.
    ASSERT_TRUE(WaitFor([&] { return GuiPlace() == std::make_pair(true, true); })) << "the GUI is not in the window";
    Halvoren::Test::LogTail log;
    // Calls the hook through the table the program gave to the GUI library, the same way the real
    // library would.
    GuiStub::PresentedTable().onForceUpdateRequired();
    ASSERT_TRUE(WaitFor([&] { return Updater() && Updater()->screen(); }));
    UpdaterViewController& screen = *Updater()->screen();
    EXPECT_EQ(delegate->mainWindow()->centralWidget(), Updater()->view());
    EXPECT_EQ(screen.headerText(), "Upgrade required: Halvoren Studio 4.2.0 for Linux");
    EXPECT_EQ(screen.updateButton()->title(), "UPGRADE");
    EXPECT_TRUE(WaitFor([&] { return screen.updateButton()->isVisible(); }));
    // An upgrade that is required offers no way round it, so the three buttons that leave the
    // optional window are hidden.
    for (QWidget* way : std::initializer_list<QWidget*>{screen.closeButton(), screen.remindLaterButton(), screen.skipVersionButton()})
        EXPECT_FALSE(way->isVisible());
    EXPECT_EQ(Updater()->window(), nullptr) << "a window of its own";
    // The GUI's window left the main window, hidden, and lives on; its coordinator went.
    EXPECT_EQ(GuiPlace(), std::make_pair(false, false));
    // Waited for, because the coordinator need not be gone yet when the new screen is up.
    EXPECT_TRUE(WaitFor([&] { return delegate->coordinator() == nullptr; }));
    QTest::qWait(300);
    SaveShot(delegate->mainWindow(), QStringLiteral("update-forced-in-the-main-window"));

    // A second request finds nobody to ask.
    GuiStub::PresentedTable().onForceUpdateRequired();
    QTest::qWait(500);
    // Together with the single log line, this shows that the second demand was dropped and did not
    // merely fail to show.
    EXPECT_EQ(delegate->mainWindow()->findChildren<UpdaterCoordinator*>().size(), 1);
    EXPECT_EQ(QString::fromStdString(log.Text()).count("The service asks for an update"), 1) << log.Text();
    // The identity handlers hold only the bridge: they still answer (a keyring with no credentials).
    GuiStub::Calls().clear();
    GuiStub::PresentedTable().onAuth0LoadCredentials();
    // Either answer is accepted, since a desktop's keyring may hold credentials or not. What
    // counts is that the hook still answers after the GUI has left.
    EXPECT_TRUE(WaitFor([&] {
        const auto& calls = GuiStub::Calls();
        return std::count(calls.begin(), calls.end(), "Auth0CredentialsLoadFailed()") == 1 ||
               std::any_of(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("Auth0CredentialsReceived", 0) == 0; });
    }));
    // Window hooks have to work on as well, now with the upgrade screen inside the window.
    GuiStub::PresentedTable().onSetFullScreen(true);
    EXPECT_TRUE(WaitFor([&] { return delegate->mainWindow()->isFullScreen(); }));
}

TEST_F(ForcedUpdateTest, ARequiredUpdateWhoseNotesFailSaysSoOverTheUpgradeScreen)
{
    Serve("/desktop/desktop-release-notes-4.3.0.json", {404, "", {}});
    Launch({"Halvoren", "enable-testing"});
    GuiStub::PresentedTable().onForceUpdateRequired();
    ASSERT_TRUE(WaitFor([&] { return Updater() && Updater()->screen(); }));
    UpdaterViewController& screen = *Updater()->screen();
    // Compares the whole list, so a second toast or another text fails as well.
    ASSERT_TRUE(WaitFor([&] { return ErrorToasts(screen.view()) == QStringList{"Failed to fetch data."}; }))
        << ErrorToasts(screen.view()).join(", ").toStdString();
    EXPECT_TRUE(screen.featureLines().isEmpty());
    // Missing notes must not block the upgrade itself.
    EXPECT_TRUE(screen.updateButton()->isVisible());
    // The toast lies over the upgrade screen inside the main window, in view.
    QWidget* toast = nullptr;
    for (QWidget* child : screen.view()->findChildren<QWidget*>())
        if (dynamic_cast<HalvorenUI::Toast*>(child))
            toast = child;
    ASSERT_NE(toast, nullptr);
    // The toast's place is translated into the main window's coordinates, and its whole area has
    // to fit, not just a corner.
    EXPECT_TRUE(delegate->mainWindow()->rect().contains(
        QRect(toast->mapTo(delegate->mainWindow(), QPoint()), toast->size())));
    QTest::qWait(400);
    SaveShot(delegate->mainWindow(), QStringLiteral("update-forced-notes-failed"));
}

TEST_F(ForcedUpdateTest, ARequiredUpdateThatShowsNoScreenSaysSoInAnErrorToast)
{
    // Laid out like an installed snap, so that pointing SNAP at it makes the program take itself
    // for a store's copy.
    QTemporaryDir snap;
    QDir(snap.path()).mkpath("meta");
    // Opening for writing is enough to create the file; it stays empty.
    QFile(snap.filePath("meta/snap.yaml")).open(QIODevice::WriteOnly);
    struct Case {
        const char* name;
        std::optional<FakeResponse> version;
        bool store;
        QString told;
    };
    // The store case has a perfectly good version on the feed, so the missing screen can only come
    // from being a store's copy.
    const Case cases[] = {
        {"no version from the feed", FakeResponse{404, "", {}}, false, UpdaterCoordinator::kNoScreenMessage},
        {"a store's copy", FakeResponse{200, "4.3.0", {}}, true, UpdaterCoordinator::kStoreMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer("/desktop/desktop-current-version.txt", c.version);
        // Set before the launch, so that the program runs as a store's copy from its start.
        if (c.store)
            qputenv("SNAP", snap.path().toUtf8());
        feed.ClearRequests();
        Launch({"Halvoren", "enable-testing"});
        GuiStub::PresentedTable().onForceUpdateRequired();
        ASSERT_TRUE(WaitFor([&] { return Updater() != nullptr; }));
        // The updater has a view even without a screen, and the toast lies over that view.
        EXPECT_TRUE(WaitFor([&] { return ErrorToasts(Updater()->view()) == QStringList{c.told}; }))
            << ErrorToasts(Updater()->view()).join(", ").toStdString();
        EXPECT_EQ(Updater()->screen(), nullptr);
        // A store's copy must not even ask the feed: 0 requests against 1 in the other case.
        EXPECT_EQ(Asked("/desktop/desktop-current-version.txt"), c.store ? 0u : 1u);
        QTest::qWait(400);
        SaveShot(delegate->mainWindow(), QStringLiteral("update-forced-no-screen-%1").arg(c.store ? "store" : "feed"));
        // The variable belongs to the whole process and would turn later launches into store
        // copies. Removing it when it was never set does nothing.
        qunsetenv("SNAP");
        delegate->mainWindow()->close();
        delegate->applicationWillTerminate();
        delegate.reset();
    }
}

} // namespace
