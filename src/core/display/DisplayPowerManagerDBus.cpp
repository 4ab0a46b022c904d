#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>

#include "display/DisplayPowerManagerImpl.h"
#include "log/Logger.h"

namespace Halvoren {

namespace {

constexpr const char* kInterface = "org.freedesktop.ScreenSaver";
// A screen saver that does not answer must not freeze the GUI thread.
constexpr int kCallTimeoutMs = 2000;

} // namespace

std::shared_ptr<DisplayPowerManager> DisplayPowerManager::Instance()
{
    static std::shared_ptr<DisplayPowerManager> instance = std::make_shared<DisplayPowerManagerImpl>();
    return instance;
}

DisplayPowerManagerImpl::~DisplayPowerManagerImpl()
{
    // At process exit the bus may be gone already; the screen saver then drops the inhibition
    // with our connection.
    if (QCoreApplication::instance())
        SetBlockingDisplaySleep(false);
}

void DisplayPowerManagerImpl::SetBlockingDisplaySleep(bool block)
{
    if (block == blocking_)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        LOG(Logger::Warning, "Display", "No session bus: display sleep cannot be %s",
            block ? "blocked" : "released");
        return;
    }
    if (block) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Inhibit");
        call << QStringLiteral("Halvoren Studio") << QStringLiteral("Watching a live room");
        const QDBusReply<uint32_t> reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
        if (!reply.isValid()) {
            LOG(Logger::Warning, "Display", "Display sleep not blocked: %s",
                reply.error().message().toStdString().c_str());
            return;
        }
        assertionID_ = reply.value();
        blocking_ = true;
    } else {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "UnInhibit");
        call << assertionID_;
        const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
        // Still blocking after a failed release, so that a later call tries again.
        if (reply.type() == QDBusMessage::ErrorMessage) {
            LOG(Logger::Warning, "Display", "Display sleep not released: %s",
                reply.errorMessage().toStdString().c_str());
            return;
        }
        blocking_ = false;
    }
}

} // namespace Halvoren
