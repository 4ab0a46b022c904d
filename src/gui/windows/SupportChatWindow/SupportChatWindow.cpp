/*
 * Shows the support chat as a QML page inside a modal window, or hands the same address to the
 * desktop's browser. Create builds the window and then applies the native floating setup, while
 * the constructor loads the document, whose callback computes the address and installs the item as
 * content.
 */
#include "SupportChatWindow.h"

#include <QCloseEvent>

#include "NativeWindowUtils.h"
#include "QmlItems.h"
#include "SupportLiveChatURL.h"
#include "Utils.h"
#include "log/Logger.h"
#include "DesktopServices.h"
#include "windows/WebViewWindow/WebPageModal.h"

namespace {

constexpr QSize kChatWindowSize(400, 700);

} // namespace

std::shared_ptr<SupportChatWindow> SupportChatWindow::Create(const std::string& roomName, const std::string& roomHash)
{
    auto window = std::make_shared<SupportChatWindow>(roomName, roomHash);
    NativeWindowUtils::SetUpFloatingNativeWindow(window.get());
    return window;
}

void SupportChatWindow::ShowBrowserFallback(const std::string& roomName, const std::string& roomHash)
{
    const QUrl url = GetSupportLiveChatURL(roomName, roomHash);
    // The query can hold the user's name and e-mail, so only the loggable form is written.
    LOG(Halvoren::Logger::Debug, "Support", "Live chat URL: %s", GUI::LoggableURL(url).constData());
    if (!url.isEmpty())
        DesktopServices::OpenURL(url);
}

SupportChatWindow::SupportChatWindow(std::string roomName, std::string roomHash)
    : roomName_(std::move(roomName))
    , roomHash_(std::move(roomHash))
{
    LoadQML();
    WebPageModal::SetUp(*this, kChatWindowSize, QStringLiteral("Support Live Chat"));
}

void SupportChatWindow::LoadQML()
{
    GUI::CreateItem(*engine(), QUrl(QStringLiteral("qrc:/halvoren/gui/windows/SupportChatWindow/SupportChatWindow.qml")),
                    nullptr, [this](QQuickItem* item) {
                        // The callback reads both room strings, which the initialiser list has
                        // filled before LoadQML is called.
                        url_ = GetSupportLiveChatURL(roomName_, roomHash_);
                        LOG(Halvoren::Logger::Debug, "Support", "Live chat URL: %s",
                            GUI::LoggableURL(url_).constData());
                        item->setProperty("url", url_);
                        SetContentItem(item);
                    });
}

void SupportChatWindow::closeEvent(QCloseEvent* event)
{
    // Emitted while the close event is still being handled, so a directly connected slot must not
    // destroy the window.
    Q_EMIT Closed();
    event->accept();
}
