// The program Halvoren started natively on a Wayland compositor (headless sway): one top-level window,
// the GUI drawn inside it below the menu, taking keys typed on the desktop's keyboard, following the
// window's size and full screen, and closing it ends the program.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include "config/Configuration.h"
#include "support/SwayDesktop.h"
#include "support/WaitFor.h"

namespace {

using namespace Halvoren::Test;

// Start-up on the software renderer beside other work can take long: this only bounds the wait.
constexpr int kStartUpMs = 180000;
// The GUI's background where the sign-in screen draws nothing over it; the shell's own is lighter.
constexpr int kBackground = 0x0f;

QString ProgramLog()
{
    QString text;
    const QString folder = QString::fromStdString(Halvoren::Configuration::GetFileLocation()) + QStringLiteral("/Logs");
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
        QFile log(file.filePath());
        if (log.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(log.readAll());
    }
    return text;
}

bool IsBackground(const QImage& screen, QPoint point)
{
    if (!screen.rect().contains(point))
        return false;
    const QColor colour(screen.pixel(point));
    return std::abs(colour.red() - kBackground) <= 2 && std::abs(colour.green() - kBackground) <= 2
           && std::abs(colour.blue() - kBackground) <= 2;
}

// The sign-in screen's text field: the rows of the window that are mostly its grey; empty when none.
QRect TextField(const QImage& screen, QRect window)
{
    constexpr int kFieldGrey = 62;
    QRect field;
    for (int y = window.top(); y <= window.bottom() && y < screen.height(); ++y) {
        int left = -1, right = -1, count = 0;
        for (int x = window.left(); x <= window.right() && x < screen.width(); ++x) {
            const QColor c(screen.pixel(x, y));
            if (std::abs(c.red() - kFieldGrey) <= 3 && c.red() == c.green() && c.green() == c.blue()) {
                left = left < 0 ? x : left;
                right = x;
                ++count;
            }
        }
        if (count >= 300)
            field |= QRect(QPoint(left, y), QPoint(right, y));
    }
    return field;
}

// The columns, from the first to the last, that hold text drawn in white (the grey placeholder does
// not count); 0 when there is none.
int WhiteTextWidth(const QImage& screen, QRect area)
{
    int left = -1, right = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (QColor(screen.pixel(x, y)).lightness() > 200) {
                left = left < 0 ? x : std::min(left, x);
                right = std::max(right, x);
            }
    return left < 0 ? 0 : right - left + 1;
}

// Keys typed through the compositor's virtual keyboard (wtype's arguments). Each run makes a new
// keyboard, whose first key the client may miss while it takes the keyboard in: it waits first.
bool Type(QStringList keys)
{
    keys.prepend(QStringLiteral("200"));
    keys.prepend(QStringLiteral("-s"));
    return QProcess::execute(QStringLiteral("wtype"), keys) == 0;
}

} // namespace

TEST(HalvorenOnWayland, OneWindowWithTheGuiInsideThatTakesKeysAndFollowsItsSizeAndFullScreen)
{
    // Nothing leaves the machine: the service and the update feed are a closed loopback port.
    Halvoren::Configuration::SetPropertyString("HostServer", "127.0.0.1");
    Halvoren::Configuration::SetPropertyString("HostPort", "9");
    Halvoren::Configuration::SetPropertyString("UpdateURLRoot", "http://127.0.0.1:9/");
    ASSERT_EQ(qgetenv("QT_QPA_PLATFORM"), "wayland");
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(HALVOREN_PROGRAM), {QStringLiteral("enable-testing")});
    ASSERT_TRUE(program.waitForStarted());
    ASSERT_TRUE(WaitFor([&] { return ProgramLog().contains(QStringLiteral("First frame presented"))
                                  || program.state() == QProcess::NotRunning; }, kStartUpMs)
                && program.state() == QProcess::Running)
        << ProgramLog().toStdString();
    const qint64 pid = program.processId();

    // The GUI's window was the second top-level, beside an empty shell window.
    std::vector<SwayWindow> windows;
    ASSERT_TRUE(WaitFor([&] { return !(windows = SwayWindows(pid)).empty(); }));
    QImage screen;
    const auto guiFills = [&](QRect window) {
        // Below the menu bar at the left and at the bottom right: the GUI's area reaches both.
        screen = SwayScreen();
        return IsBackground(screen, window.topLeft() + QPoint(8, 40))
               && IsBackground(screen, window.bottomRight() - QPoint(8, 8));
    };
    EXPECT_TRUE(WaitFor([&] { return guiFills(windows.front().rect); }))
        << "the GUI does not fill the main window";
    QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
    screen.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/wayland-main-window.png"));
    // Give the other window, if there is one, time to appear: it came with the first frame.
    WaitFor([&] { return SwayWindows(pid).size() > 1; }, 2000);
    windows = SwayWindows(pid);
    EXPECT_EQ(windows.size(), 1u);

    // Keys of the compositor's virtual keyboard (the headless desktop has no pointer to click with):
    // Tab on to the e-mail field, then text, which shows there, though the compositor gave the
    // keyboard to the shell's window.
    const QRect field = TextField(screen, windows.front().rect);
    ASSERT_GE(field.height(), 20) << "no text field on the sign-in screen";
    const QRect inside = field.adjusted(4, 4, -4, -4);
    EXPECT_EQ(WhiteTextWidth(screen, inside), 0) << "the empty field shows only its grey placeholder";
    // Buttons on the way take no letters; the field shows the first one.
    int oneLetter = 0;
    for (int tab = 0; tab < 6 && !oneLetter; ++tab) {
        ASSERT_TRUE(Type({QStringLiteral("-k"), QStringLiteral("Tab"), QStringLiteral("m")}));
        WaitFor([&] { return (oneLetter = WhiteTextWidth(SwayScreen(), inside)) > 0; }, 1000);
    }
    ASSERT_GT(oneLetter, 0) << "no key reached the field";
    ASSERT_TRUE(Type({QStringLiteral("ona@example.com")}));
    EXPECT_TRUE(WaitFor([&] {
        screen = SwayScreen();
        return WhiteTextWidth(screen, inside) > 8 * oneLetter;
    })) << "the text typed is not in the field";
    screen.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/wayland-main-window-typed.png"));

    // Made smaller by the compositor, as a user's resize does: the GUI follows.
    const QString criteria = QStringLiteral("[pid=%1] ").arg(pid);
    ASSERT_TRUE(SwayCommand(criteria + QStringLiteral("floating enable, resize set width 1100 px height 640 px, "
                                                      "move position 0 0")));
    QRect resized;
    ASSERT_TRUE(WaitFor([&] {
        const auto now = SwayWindows(pid);
        return !now.empty() && (resized = now.front().rect).width() == 1100;
    }));
    // The screen right of the window is the desktop's again, not the GUI's.
    EXPECT_TRUE(WaitFor([&] {
        return guiFills(resized) && !IsBackground(screen, QPoint(resized.right() + 20, resized.top() + 100));
    })) << "the GUI did not follow the window's new size";
    screen.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/wayland-main-window-resized.png"));

    // Full screen as the compositor sets it: the GUI fills the whole output, and back at the size before.
    ASSERT_TRUE(SwayCommand(criteria + QStringLiteral("fullscreen enable")));
    QRect full;
    EXPECT_TRUE(WaitFor([&] {
        const auto now = SwayWindows(pid);
        full = now.empty() ? QRect() : now.front().rect;
        screen = SwayScreen();
        return full == screen.rect() && guiFills(full);
    })) << "the GUI does not fill the full screen";
    EXPECT_TRUE(WaitFor([] { return ProgramLog().contains(QStringLiteral("Main window entered full screen")); }));
    screen.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/wayland-main-window-full-screen.png"));
    ASSERT_TRUE(SwayCommand(criteria + QStringLiteral("fullscreen disable")));
    EXPECT_TRUE(WaitFor([] { return ProgramLog().contains(QStringLiteral("Main window left full screen")); }));
    EXPECT_TRUE(WaitFor([&] {
        const auto now = SwayWindows(pid);
        return !now.empty() && now.front().rect == resized && guiFills(resized);
    })) << "the window did not come back from full screen";

    ASSERT_TRUE(SwayCommand(criteria + QStringLiteral("kill")));
    EXPECT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}
