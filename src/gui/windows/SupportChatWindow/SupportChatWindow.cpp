#include "SupportChatWindow.h"

#include <QDesktopServices>
#include <QUrlQuery>

#include "config/ConnectionInfo.h"
#include "log/Logger.h"

std::shared_ptr<SupportChatWindow> SupportChatWindow::Create(const std::string&, const std::string&)
{
    return nullptr;
}

QUrl SupportChatWindow::ChatUrl(const std::string& roomName, const std::string& roomHash)
{
    QUrl url(QString::fromStdString(Halvoren::Configuration::GetChatSupportURL()));
    QUrlQuery query(url);
    if (!roomName.empty())
        query.addQueryItem(QStringLiteral("roomName"), QString::fromStdString(roomName));
    if (!roomHash.empty())
        query.addQueryItem(QStringLiteral("roomHash"), QString::fromStdString(roomHash));
    url.setQuery(query);
    return url;
}

void SupportChatWindow::ShowBrowserFallback(const std::string& roomName, const std::string& roomHash)
{
    const QUrl url = ChatUrl(roomName, roomHash);
    LOG(Halvoren::Logger::Debug, "Support", "Live chat URL: %s", url.toEncoded().constData());
    QDesktopServices::openUrl(url);
}
