// The display does not go to sleep while a live room screen exists: in a private D-Bus session a
// screen saver of the test's own answers from a second thread and counts the inhibitions and their
// releases.
#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

#include "display/DisplayPowerManagerImpl.h"
#include "modules/LiveRoom/LiveRoomViewController.h"

using namespace Halvoren;

namespace {

class StandInScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    std::atomic<int> inhibits{0};
    std::atomic<int> releases{0};

public Q_SLOTS:
    uint Inhibit(const QString&, const QString&) { return 100 + ++inhibits; }
    void UnInhibit(uint) { ++releases; }
};

TEST(LiveRoomDisplaySleepTest, BlockedWhileTheScreenLives)
{
    QThread thread;
    auto* screenSaver = new StandInScreenSaver;
    screenSaver->moveToThread(&thread);
    thread.start();
    bool registered = false;
    QMetaObject::invokeMethod(
        screenSaver,
        [&] {
            QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "stand-in-screensaver");
            registered = bus.registerService(DisplayPowerManagerImpl::kService)
                && bus.registerObject(DisplayPowerManagerImpl::kPath, screenSaver, QDBusConnection::ExportAllSlots);
        },
        Qt::BlockingQueuedConnection);
    ASSERT_TRUE(registered);

    {
        LiveRoomViewController screen;
        EXPECT_EQ(screenSaver->inhibits, 1);
        EXPECT_EQ(screenSaver->releases, 0);
    }
    EXPECT_EQ(screenSaver->releases, 1);

    QMetaObject::invokeMethod(
        screenSaver,
        [&] {
            QDBusConnection::disconnectFromBus("stand-in-screensaver");
            delete screenSaver;
        },
        Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
}

} // namespace

#include "LiveRoomDisplaySleepTest.moc"
