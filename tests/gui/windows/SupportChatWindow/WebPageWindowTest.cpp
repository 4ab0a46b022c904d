// The web-page windows as the application makes them (Qt Quick on Vulkan, Qt WebView over WebEngine):
// the support chat asks a loopback server for the page at its address, the page's colour reaches the
// X server in the window, and the general web-page window reports each close. Under Xvfb on lavapipe.
#include <QDir>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include "HalvorenApp.h"
#include "Interface.h"
#include "config/Configuration.h"
#include "support/WaitFor.h"
#include "support/gui/WindowImage.h"
#include "windows/SupportChatWindow/SupportChatWindow.h"
#include "windows/WebViewWindow/WebViewWindow.h"

using Halvoren::Test::WaitFor;

namespace {

// Answers every request with one page and keeps the request lines.
class PageServer : public QObject {
public:
    explicit PageServer(QByteArray page)
    {
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this, page] {
            QTcpSocket* socket = server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, page] {
                const QByteArray request = socket->readAll();
                if (!request.contains("\r\n\r\n"))
                    return;
                requestLines << request.left(request.indexOf("\r\n"));
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                              QByteArray::number(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
                socket->disconnectFromHost();
            });
        });
    }
    QString Url(const char* path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(QLatin1String(path));
    }
    QTcpServer server;
    QList<QByteArray> requestLines;
};

const QByteArray kPage = "<html><body style=\"margin:0;background:#2e8b57\"><h1>Support</h1></body></html>";

class WebPageWindowTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        GUI_CreateQtApp();
        HalvorenApp::PrepareQMLRendering();
    }
    // Within main, as the application ends it: the browser engine cannot outlive its application object.
    static void TearDownTestSuite() { GUI_DestroyQtApp(); }
};

// What the X server shows of the window: the browser engine draws into the scene by its own path, which
// a re-render of the scene for a grab does not take.
QImage OnScreen(QQuickWindow& window)
{
    return Halvoren::Test::ReadWindowImage(window.winId(), QRect(QPoint(0, 0), window.size()));
}

bool ShowsThePage(QQuickWindow& window)
{
    const QImage image = OnScreen(window);
    // The page's green, inside the frame.
    return !image.isNull() && QColor(image.pixel(image.width() / 2, image.height() - 40)) == QColor(0x2e, 0x8b, 0x57);
}

TEST_F(WebPageWindowTest, TheSupportChatAsksForThePageOfItsAddress)
{
    PageServer server(kPage);
    Halvoren::Configuration::SetPropertyString("ChatSupportURL", server.Url("/chat").toStdString());
    const auto window = SupportChatWindow::Create("Grade", "");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(400, 700));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    window->show();
    ASSERT_TRUE(WaitFor([&] { return !server.requestLines.isEmpty(); }, 30000));
    EXPECT_TRUE(server.requestLines[0].startsWith("GET /chat?noBrowserCheck=true&room_name=Grade&client="))
        << server.requestLines[0].constData();
    EXPECT_TRUE(WaitFor([&] { return ShowsThePage(*window); }, 30000));
    QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
    OnScreen(*window).save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/support-chat-window.png"));
    window->hide();
}

// The page's own colour where the X server shows the window: the browser engine draws beside Qt Quick
// on Vulkan.
TEST_F(WebPageWindowTest, ThePageReachesTheScreen)
{
    PageServer server(kPage);
    const auto window = WebViewWindow::Create(QUrl(server.Url("/page")), QStringLiteral("Page"), QSize(500, 600));
    window->show();
    EXPECT_TRUE(WaitFor([&] { return ShowsThePage(*window); }, 30000));
    QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
    OnScreen(*window).save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/web-page-window.png"));
    window->hide();
}

TEST_F(WebPageWindowTest, TheWebPageWindowAsksForItsPageAndReportsEachClose)
{
    PageServer server(kPage);
    const auto window = WebViewWindow::Create(QUrl(server.Url("/sign-in?state=s3cret")), QStringLiteral("Sign in"),
                                              QSize(500, 600));
    QSignalSpy closed(window.get(), &WebViewWindow::WindowClosed);
    EXPECT_EQ(window->size(), QSize(500, 600));
    window->show();
    ASSERT_TRUE(WaitFor([&] { return !server.requestLines.isEmpty(); }, 30000));
    EXPECT_TRUE(server.requestLines[0].startsWith("GET /sign-in?state=s3cret ")) << server.requestLines[0].constData();
    window->close();
    window->show();
    window->close();
    EXPECT_EQ(closed.count(), 2);
}

} // namespace
