// The About window's release notes from a loopback file server: what each answer leaves in the lists,
// and what an entry shows and links to.
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <memory>

#include "QmlItems.h"
#include "Utils.h"
#include "support/WaitFor.h"
#include "windows/AboutModal/AboutModal.h"

using Halvoren::Test::WaitFor;

namespace {

// At file scope because a Qt message handler is a plain function pointer and cannot carry captured
// state.
QStringList messages;
void Capture(QtMsgType, const QMessageLogContext&, const QString& message)
{
    messages << message;
}

// Answers every request with one status and body, and counts the requests.
class FileServer : public QObject {
public:
    FileServer(int status, QByteArray body)
    {
        // Without a port argument the system picks a free one, which Url() reads back, so Url() is
        // meaningful only after this call.
        server.listen(QHostAddress::LocalHost);
        // Status and body are captured by value: the constructor's arguments are gone by the time
        // a connection arrives.
        connect(&server, &QTcpServer::newConnection, this, [this, status, body] {
            QTcpSocket* socket = server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, status, body] {
                // A request is counted and answered when the chunk just read holds the blank line
                // that ends its headers.
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                ++requests;
                // The length is taken in bytes from the body itself, so the "{}" of the 404 case
                // is announced as 2. The reason phrase is a mere filler.
                socket->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\nContent-Length: " +
                              QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                // Closes only after the pending bytes are written, so the answer goes out whole.
                socket->disconnectFromHost();
            });
        });
    }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/desktop-release-notes-4.2.json").arg(server.serverPort()); }
    QTcpServer server;
    int requests = 0;
};

struct NotesCase {
    const char* name;
    // 0 is no HTTP status: it means that no server is started for the case.
    int status;
    QByteArray body;
    // Expected entry counts. When both are 0 the test waits for a log message instead of entries
    // and expects the notice to show.
    int features;
    int bugfixes;
    QString logged; // a message that must appear; empty: none about the notes
};

class ReleaseNotesFetch : public testing::TestWithParam<NotesCase> {};

TEST_P(ReleaseNotesFetch, FillsTheListsFromTheAnswer)
{
    const NotesCase& c = GetParam();
    // Emptied for each case, or a message left by an earlier one could satisfy this one's checks.
    messages.clear();
    qInstallMessageHandler(Capture);
    std::unique_ptr<FileServer> server;
    QString url = QStringLiteral("http://127.0.0.1:9/none.json"); // the discard port: nobody listens
    // With status 0 the address stays on the closed port, and the request count at the end is
    // skipped.
    if (c.status != 0) {
        server = std::make_unique<FileServer>(c.status, c.body);
        url = server->Url();
    }
    // Declared after the server and before the item, so destruction runs item, engine, server and
    // nothing outlives what it uses.
    QQmlEngine engine;
    GUI::PrepareQmlEngine(engine);
    std::unique_ptr<QQuickItem> notes(GUI::CreateItem(engine, QUrl(QStringLiteral("qrc:/halvoren/gui/windows/AboutModal/ReleaseNotes.qml")),
                                                      nullptr, [&](QQuickItem* item) { item->setSize({400, 400}); }));
    ASSERT_TRUE(notes);
    // findChild matches objectName, so these strings must change together with the names in the
    // QML.
    auto* features = notes->findChild<QQuickItem*>(QStringLiteral("featureList"));
    auto* bugfixes = notes->findChild<QQuickItem*>(QStringLiteral("bugfixList"));
    ASSERT_TRUE(features && bugfixes);
    notes->setProperty("releaseNotesUrl", url);
    // Filled lists announce themselves, and summing the counts lets a case such as 0 features and
    // 3 bugfixes end the wait. Empty lists look the same before and after the answer, so there the
    // logged message is the sign that the fetch is over.
    if (c.features + c.bugfixes > 0) {
        EXPECT_TRUE(WaitFor([&] { return features->property("count").toInt() + bugfixes->property("count").toInt() > 0; }));
    } else {
        EXPECT_TRUE(WaitFor([&] { return !messages.filter(QStringLiteral("Release notes")).isEmpty(); }));
    }
    EXPECT_EQ(features->property("count").toInt(), c.features);
    EXPECT_EQ(bugfixes->property("count").toInt(), c.bugfixes);
    // Nothing to list, whatever the reason: the person is told, not left with two empty boxes.
    auto* notice = notes->findChild<QQuickItem*>(QStringLiteral("releaseNotesNotice"));
    ASSERT_TRUE(notice);
    const bool empty = c.features + c.bugfixes == 0;
    // Checked both ways: the notice must show when nothing is listed and must be hidden once
    // anything is.
    EXPECT_TRUE(WaitFor([&] { return notice->property("visible").toBool() == empty; }));
    if (empty) {
        EXPECT_EQ(notice->property("text").toString(), QStringLiteral("No release notes are available for this version."));
    }
    if (!c.logged.isEmpty()) {
        EXPECT_FALSE(messages.filter(c.logged).isEmpty()) << messages.join(u'\n').toStdString();
    }
    if (server) {
        // Exactly one: the address is fetched once, with no repeat after a 404 or an unreadable
        // body.
        EXPECT_EQ(server->requests, 1);
    }
    // Puts Qt's default handler back, so later tests no longer write into the list.
    qInstallMessageHandler(nullptr);
}

// "both" carries an extra key that must be ignored, leaving 2 and 1. "wrongKinds" is valid JSON
// whose values are not arrays, so it must count as nothing to list. "closedPort" never gets an
// HTTP answer, hence the 0 in its message.
INSTANTIATE_TEST_SUITE_P(
    Answers, ReleaseNotesFetch,
    testing::Values(
        NotesCase{"both", 200, R"({"features":["<b>New</b> tiles","Chat"],"bugfixes":["Crash on exit"],"other":1})", 2, 1, {}},
        NotesCase{"bugfixesOnly", 200, R"({"bugfixes":["One","Two","Three"]})", 0, 3, {}},
        NotesCase{"wrongKinds", 200, R"({"features":"text","bugfixes":null})", 0, 0, QStringLiteral("Release notes")},
        NotesCase{"notFound", 404, "{}", 0, 0, QStringLiteral("Release notes not found: 404")},
        NotesCase{"notJson", 200, "<html>maintenance</html>", 0, 0, QStringLiteral("Release notes are not JSON")},
        NotesCase{"closedPort", 0, {}, 0, 0, QStringLiteral("Release notes not found: 0")}),
    [](const auto& info) { return std::string(info.param.name); });

// QDesktopServices calls its handler by slot name through the meta-object, which is why this needs
// Q_OBJECT and the moc include at the end.
class NotesLinkRecorder : public QObject {
    Q_OBJECT
public:
    // Keeps order and duplicates; the tabs test relies on seeing the same page twice.
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

// An entry is shown as the text it is, markup and all; only its https addresses are links, and only
// https links are opened.
TEST(ReleaseNotesEntries, ShowTheirTextLiterallyAndOpenOnlyHttpsLinks)
{
    // The ampersand checks that escaping survives the round trip, and the final full stop must
    // stay outside the link.
    const QString entry = QStringLiteral("<b>New</b> <img src=\"http://127.0.0.1:9/x.png\"> tiles, see "
                                         "https://notes.example.test/4.2?a=1&b=2.");
    const QString plainLink = QStringLiteral("Older notes at http://notes.example.test/old");
    QJsonObject notesJson{{"features", QJsonArray{entry, plainLink}}, {"bugfixes", QJsonArray{}}};
    FileServer server(200, QJsonDocument(notesJson).toJson(QJsonDocument::Compact));
    QQmlEngine engine;
    GUI::PrepareQmlEngine(engine);
    std::unique_ptr<QQuickItem> notes(GUI::CreateItem(engine, QUrl(QStringLiteral("qrc:/halvoren/gui/windows/AboutModal/ReleaseNotes.qml")),
                                                      nullptr, [&](QQuickItem* item) { item->setSize({400, 400}); }));
    ASSERT_TRUE(notes);
    notes->setProperty("releaseNotesUrl", server.Url());
    auto* features = notes->findChild<QQuickItem*>(QStringLiteral("featureList"));
    ASSERT_TRUE(features);
    QStringList shown;
    QStringList links;
    ASSERT_TRUE(WaitFor([&] {
        // The condition runs repeatedly while entries are being made. Without starting afresh,
        // entries from an earlier round would be counted again.
        shown.clear();
        links.clear();
        // Walks the visual tree with an explicit stack, because a view's delegates are visual
        // children of its content. The order found is arbitrary, so the texts are checked with
        // contains.
        QList<QQuickItem*> items{features};
        while (!items.isEmpty()) {
            QQuickItem* item = items.takeLast();
            items << item->childItems();
            const QString text = item->property("text").toString();
            // Entries are recognised by the list markup around them; an item without a text
            // property yields an empty string and is skipped.
            if (!text.startsWith(QStringLiteral("<ul>")))
                continue;
            QTextDocument document;
            // Parsing the markup back gives what a reader sees. Had the entry's <b> been taken as
            // a tag, it would be missing from the plain text and the comparison would fail.
            document.setHtml(text);
            shown << document.toPlainText().trimmed();
            for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
                for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
                    if (fragment.fragment().charFormat().isAnchor())
                        links << fragment.fragment().charFormat().anchorHref();
        }
        return shown.size() == 2;
    }));
    EXPECT_TRUE(shown.contains(entry)) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown.contains(plainLink)) << shown.join(u'|').toStdString();
    // The whole list is compared, so a link made from the http address or the image source would
    // fail too.
    EXPECT_EQ(links, QStringList{QStringLiteral("https://notes.example.test/4.2?a=1&b=2")});

    NotesLinkRecorder browser;
    const QStringList schemes{QStringLiteral("https"), QStringLiteral("http"), QStringLiteral("file"), QStringLiteral("javascript")};
    // Each scheme tried below gets the recorder, so a link wrongly let through is recorded instead
    // of reaching the desktop.
    for (const QString& scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, &browser, "open");
    // Called by name with QVariant, the argument type of an untyped QML function. The https link
    // arriving proves that the calls get through.
    for (const char* link : {"https://notes.example.test/4.2", "http://notes.example.test/old", "file:///etc/passwd",
                             "javascript:alert(1)"})
        QMetaObject::invokeMethod(notes.get(), "openLink", Q_ARG(QVariant, QString::fromLatin1(link)));
    // Handlers are process-wide and point at a local object, so they go before it does.
    for (const QString& scheme : schemes)
        QDesktopServices::unsetUrlHandler(scheme);
    EXPECT_EQ(browser.opened, QList<QUrl>{QUrl(QStringLiteral("https://notes.example.test/4.2"))});
}

// The tabs: the two pages switch the content; each page of the maker's site opens in the browser from
// its row and from the row's open-window button alike, and leaves the shown page as it was.
struct SiteTab {
    const char* row;
    const char* page;
};

class AboutTabs : public testing::TestWithParam<SiteTab> {};

TEST_P(AboutTabs, OpenTheSitesPageFromTheRowAndItsButton)
{
    QQmlEngine engine;
    GUI::PrepareQmlEngine(engine);
    std::unique_ptr<QQuickItem> about(GUI::CreateItem(engine, QUrl(QStringLiteral("qrc:/halvoren/gui/windows/AboutModal/AboutModal.qml")),
                                                      nullptr, [&](QQuickItem* item) {
                                                          item->setSize({640, 504});
                                                          item->setProperty("webSite", QStringLiteral("https://site.example.test"));
                                                      }));
    ASSERT_TRUE(about);
    QObject* menu = about->findChild<QObject*>(QStringLiteral("menuOptions"));
    QObject* licences = about->findChild<QObject*>(QStringLiteral("licensesTab"));
    QObject* row = about->findChild<QObject*>(QLatin1String(GetParam().row));
    ASSERT_TRUE(menu && licences && row);
    // Invoking a signal by name emits it. This puts the window on a known page for the last check
    // to compare with.
    QMetaObject::invokeMethod(licences, "clicked");
    ASSERT_EQ(menu->property("selectedTab").toInt(), 1);

    NotesLinkRecorder browser;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    QMetaObject::invokeMethod(row, "clicked");
    // invokeMethod returns false when the row has no such member, so its result doubles as the
    // check for the button.
    const bool hasButton = QMetaObject::invokeMethod(row, "openWindow");
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    EXPECT_TRUE(hasButton) << "the row has no open-window button";
    const QUrl page(QStringLiteral("https://site.example.test") + QLatin1String(GetParam().page));
    // One opening from the row and one from its button, for example /privacy twice. The outer
    // parentheses keep the macro from splitting at the comma.
    EXPECT_EQ(browser.opened, (QList<QUrl>{page, page}));
    EXPECT_EQ(menu->property("selectedTab").toInt(), 1) << "the shown page changed";
}

INSTANTIATE_TEST_SUITE_P(SitePages, AboutTabs,
                         testing::Values(SiteTab{"privacyTab", "/privacy"}, SiteTab{"termsTab", "/terms-conditions"},
                                         SiteTab{"termsOfServiceTab", "/terms-of-service"}),
                         [](const testing::TestParamInfo<SiteTab>& info) { return std::string(info.param.row); });

TEST(ReleaseNotesAddress, IsThisVersionsFileBelowTheUpdateRoot)
{
    // Only the ending is compared, leaving the root free. The name carries the version, so it must
    // change along with it.
    EXPECT_TRUE(AboutModal::ReleaseNotesUrl().endsWith(QStringLiteral("/desktop-release-notes-4.2.json")));
}

} // namespace

#include "ReleaseNotesTest.moc"
