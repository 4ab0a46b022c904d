// Names of other people (rooms, participants, devices) reach the design system's text items as they
// are: markup in a name shows literally and fetches nothing. A loopback server stands for anywhere an
// <img> could point; a rich-text control in the same scene shows that such a fetch would be seen.
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Utils.h"
#include "support/WaitFor.h"

using Halvoren::Test::WaitFor;

namespace {

// Records the path of every HTTP request and answers 404.
class RecordingServer : public QTcpServer {
public:
    QStringList paths;
    int open = 0;

    RecordingServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                ++open;
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QList<QByteArray> request = socket->readLine().split(' ');
                    if (request.size() >= 2)
                        paths << QString::fromUtf8(request.at(1));
                    socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                    --open;
                    socket->deleteLater();
                });
            }
        });
    }
};

QByteArray Scene(const QString& name, const QString& control)
{
    const QString qml = uR"(
import QtQuick
import QtQuick.Layouts
import gui

Column {
    width: 900
    property string name: "%1"
    property alias modal: modal
    property alias tooltip: tooltip
    HVLabel { text: name; width: 300; height: 20 }
    RowLayout { HVTextElide { text: name; maxNameLength: 400 } }
    HVChip { chipText: name }
    HVDropdownItem { buttonText: name; width: 300 }
    HVAvatar { avatarText: name }
    HVInactiveText { footerText: name; headerText: name }
    HVComboBox { model: [name, "other"]; width: 400 }
    HVRadioButton { buttonText: name }
    HVToolBarButton { buttonText: name }
    HVModalHeader { title: name; width: 400 }
    HVTitleColumnLayout { title: name; width: 400 }
    HVTextButton { text: name }
    HVLabelPill { title: name }
    HVBackgroundButton { buttonText: name }
    HVActionButton { actionText: name; width: 300; height: 30 }
    HVButtons.TextButton { buttonText: name }
    Item {
        width: 400; height: 120
        ModalWindow { titleBarEnabled: true; modalName: name }
    }
    Item {
        width: 10; height: 10
        HVModal { id: modal; title: name; description: name; modalSize: HVModal.ModalSize.Small }
        HVTooltip { id: tooltip; text: name; persistPopup: true }
    }
    Text { objectName: "control"; textFormat: Text.RichText; text: "%2" }
}
)"_qs;
    QString escaped = name;
    escaped.replace(u'"', u"\\\""_qs);
    QString escapedControl = control;
    escapedControl.replace(u'"', u"\\\""_qs);
    return qml.arg(escaped, escapedControl).toUtf8();
}

TEST(PlainTextNames, MarkupInANameShowsLiterallyAndFetchesNothing)
{
    RecordingServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QString base = u"http://127.0.0.1:%1/"_qs.arg(server.serverPort());
    const QString name = u"<b>x</b><img src=\""_qs + base + u"name.png\">"_qs;
    const QString control = u"<img src=\""_qs + base + u"control.png\">"_qs;

    QTemporaryDir directory;
    QFile document(directory.filePath(u"PlainTextNames.qml"_qs));
    ASSERT_TRUE(document.open(QIODevice::WriteOnly));
    document.write(Scene(name, control));
    document.close();
    QQuickView view;
    GUI::PrepareQmlEngine(*view.engine());
    view.setSource(QUrl::fromLocalFile(document.fileName()));
    QQuickItem* root = view.rootObject();
    ASSERT_TRUE(root) << view.errors().value(0).toString().toStdString();
    view.resize(900, 1400);
    view.show();
    QMetaObject::invokeMethod(root->property("modal").value<QObject*>(), "open");
    QMetaObject::invokeMethod(root->property("tooltip").value<QObject*>(), "open");

    // The control's fetch arrives once the scene has laid its texts out.
    ASSERT_TRUE(WaitFor([&] { return server.paths.contains(u"/control.png"_qs); }))
        << server.paths.join(u' ').toStdString();
    // Every text item showing the name, the popups' in the overlay too, shows it as plain text.
    int shown = 0;
    QList<QQuickItem*> items{view.contentItem()};
    while (!items.isEmpty()) {
        QQuickItem* item = items.takeLast();
        items << item->childItems();
        if (item->property("text").toString() != name || !item->property("textFormat").isValid())
            continue;
        ++shown;
        EXPECT_EQ(item->property("textFormat").toInt(), 0) << item->metaObject()->className(); // Text.PlainText
    }
    EXPECT_GE(shown, 20);
    EXPECT_FALSE(server.paths.contains(u"/name.png"_qs)) << server.paths.join(u' ').toStdString();
    // The image loader's request is finished before the scene goes, or its thread waits for it.
    EXPECT_TRUE(WaitFor([&] { return server.open == 0; }));
}

} // namespace
