// Runs in a private D-Bus session; a screen saver of our own answers on it from a second thread.
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

#include "display/DisplayPowerManagerImpl.h"

using namespace Halvoren;

namespace {

// Lives on its own thread with its own bus connection, so that blocking calls from the test get
// answered. The counters are atomics read by the test thread.
class FakeScreenSaver : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    std::atomic<int> inhibits{0};
    std::atomic<int> releases{0};
    // Set by the test thread and read by the slot on the service's thread.
    std::atomic<bool> failRelease{false};
    std::atomic<uint> lastReleased{0};

public Q_SLOTS:
    // The slots are exported under their C++ names, so these must stay the method names of the
    // D-Bus interface. A wrong application name gets 0 and is not counted, which the test would
    // notice in the counter.
    uint Inhibit(const QString& application, const QString&)
    {
        if (application != "Halvoren Studio")
            return 0;
        // Cookies are 101, 102 and so on, so a released cookie tells which inhibit it belongs to.
        return 100 + ++inhibits;
    }

    void UnInhibit(uint cookie)
    {
        if (failRelease) {
            // The error takes the place of the normal reply, so the caller sees a failed call.
            // Neither the counter nor the last cookie changes.
            sendErrorReply(QDBusError::Failed, "refused");
            return;
        }
        lastReleased = cookie;
        ++releases;
    }
};

class ScreenSaverService {
public:
    ScreenSaverService()
    {
        // The move comes before the start, and the lambda below then runs in the service's own
        // event loop. The call blocks until that is done, so "registered" can be read as soon as
        // the constructor returns.
        service->moveToThread(&thread);
        thread.start();
        QMetaObject::invokeMethod(
            service,
            [this] {
                QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-screensaver");
                registered = bus.registerService(DisplayPowerManagerImpl::kService) &&
                             bus.registerObject(DisplayPowerManagerImpl::kPath, service,
                                                QDBusConnection::ExportAllSlots);
            },
            Qt::BlockingQueuedConnection);
    }

    ~ScreenSaverService()
    {
        // The connection is closed and the object deleted on the thread they belong to. This needs
        // a running event loop, so quit() may only come afterwards, and wait() is needed because a
        // QThread must not be destroyed while it runs.
        QMetaObject::invokeMethod(
            service,
            [this] {
                QDBusConnection::disconnectFromBus("fake-screensaver");
                delete service;
            },
            Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }

    QThread thread;
    FakeScreenSaver* service = new FakeScreenSaver;
    bool registered = false;
};

} // namespace

TEST(DisplayPowerManager, InhibitsOnceAndReleasesTheCookie)
{
    ScreenSaverService screenSaver;
    ASSERT_TRUE(screenSaver.registered);
    {
        DisplayPowerManagerImpl manager;
        EXPECT_FALSE(manager.IsBlockingDisplaySleep());
        // Nothing is held yet, so turning it off must not send a release.
        manager.SetBlockingDisplaySleep(false);
        EXPECT_EQ(screenSaver.service->releases, 0);

        manager.SetBlockingDisplaySleep(true);
        // A repeated request must not take a second cookie, as only one could be remembered and
        // released.
        manager.SetBlockingDisplaySleep(true);
        EXPECT_TRUE(manager.IsBlockingDisplaySleep());
        EXPECT_EQ(screenSaver.service->inhibits, 1);

        // A refused release leaves it blocking, and the next call tries again.
        screenSaver.service->failRelease = true;
        manager.SetBlockingDisplaySleep(false);
        EXPECT_TRUE(manager.IsBlockingDisplaySleep());
        screenSaver.service->failRelease = false;
        manager.SetBlockingDisplaySleep(false);
        EXPECT_FALSE(manager.IsBlockingDisplaySleep());
        EXPECT_EQ(screenSaver.service->releases, 1);
        // The first inhibit gave 100 + 1, and the refused release must not have lost that cookie.
        EXPECT_EQ(screenSaver.service->lastReleased, 101u);

        manager.SetBlockingDisplaySleep(true);
        EXPECT_EQ(screenSaver.service->inhibits, 2);
    }
    // Destruction while blocking releases the held cookie.
    EXPECT_EQ(screenSaver.service->releases, 2);
    EXPECT_EQ(screenSaver.service->lastReleased, 102u);

    EXPECT_EQ(DisplayPowerManager::Instance(), DisplayPowerManager::Instance());
}

TEST(DisplayPowerManager, NoScreenSaverLeavesItNotBlocking)
{
    DisplayPowerManagerImpl manager;
    // No service is registered on this bus now, so the inhibit call fails and the state must stay
    // off.
    manager.SetBlockingDisplaySleep(true);
    EXPECT_FALSE(manager.IsBlockingDisplaySleep());
}

#include "DisplayPowerManagerTest.moc"
