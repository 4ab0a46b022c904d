#include "ToastNotificationHandler.h"

#include "QmlItems.h"
#include "windows/MainWindow/MainWindow.h"

ToastNotificationHandler::ToastNotificationHandler(std::weak_ptr<MainWindow> mainWindow)
    : window(std::move(mainWindow))
{
}

ToastNotificationHandler::~ToastNotificationHandler()
{
    for (const QPointer<QQuickItem>& item : items)
        delete item.data();
}

void ToastNotificationHandler::ShowToast(const ToastNotification& toast, bool force)
{
    if (suppressed && !force)
        return;
    const auto main = window.lock();
    QQmlEngine* engine = main ? main->GetEngine() : nullptr;
    if (!engine)
        return;
    shown.push_back(toast);
    QQuickItem* item = GUI::CreateItem(*engine, QUrl(QStringLiteral("qrc:/halvoren/gui/components/Notifications/Toast.qml")),
                                       main->GetRoot(), [&](QQuickItem* created) {
                                           created->setProperty("type", static_cast<int>(toast.type));
                                           created->setProperty("heading", toast.heading);
                                           created->setProperty("message", toast.message);
                                           created->setProperty("persistent", toast.persistent);
                                       });
    if (item)
        items.emplace_back(item);
}
