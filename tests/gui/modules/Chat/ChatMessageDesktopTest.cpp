// A chat message on a real X screen: clicking a link hands its address to the desktop (a handler that
// records stands in for the browser) and clicking elsewhere hands over nothing; the message's "Copy"
// puts the whole text, or only the selection, on the system clipboard as plain and rich text, and the
// Copy keys copy the selection.
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMimeData>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include "Utils.h"
#include "support/WaitFor.h"

using Halvoren::Test::WaitFor;

namespace {

// Qt calls a URL handler by slot name with a QUrl argument, so this has to be a QObject with a
// slot called open. Q_OBJECT in a .cpp is also why the .moc file is included at the end.
class RecordingBrowser : public QObject {
    Q_OBJECT
public:
    // Kept in order of arrival, so a link opened twice shows as two entries.
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

// Depth-first search over the visual children, not the QObject children. The item passed in is not
// tested itself, the first match wins, and null means no match; the item passed in must not be
// null.
QQuickItem* Named(QQuickItem* under, const QString& name)
{
    for (QQuickItem* child : under->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem* found = Named(child, name))
            return found;
    }
    return nullptr;
}

// SetUp loads one message document into a view and keeps its text item. Each test then fills the
// message through Show, clicks at points that At works out, and reads the result from the recorder
// or the clipboard.
class ChatMessageDesktopTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Handlers are registered per scheme for the whole process, so both are taken over here
        // and TearDown gives both back before the recorder is destroyed.
        for (const char* scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &browser, "open");
        // Text left by an earlier test could otherwise satisfy a wait for the copied text.
        QGuiApplication::clipboard()->clear();
        // This comes before setSource, because setSource loads the document with this engine.
        GUI::PrepareQmlEngine(*view.engine());
        view.setSource(QUrl(QStringLiteral("qrc:/halvoren/gui/components/Chat/ChatMessage.qml")));
        message = view.rootObject();
        ASSERT_NE(message, nullptr) << view.errors().value(0).toString().toStdString();
        // The root item takes the view's size, so the resize below also sets the width the message
        // is laid out in.
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(340, 160);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        text = Named(message, QStringLiteral("contentText"));
        ASSERT_NE(text, nullptr);
    }
    void TearDown() override
    {
        for (const char* scheme : {"http", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    // Replaces the whole model item, then waits for the text to follow. A failed ASSERT leaves
    // just this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
    void Show(const QString& content)
    {
        message->setProperty("chatModelItem", QVariantMap{{"messageID", "m-1"},
                                                           {"messageContent", content},
                                                           {"profileDisplayName", "Ines"},
                                                           {"date", "TUE, DEC 15, 2026 AT 3:04 PM"},
                                                           {"isEditAvailable", false},
                                                           {"isEdited", false},
                                                           {"isRecordingAvailable", false},
                                                           {"recordingSessionTime", "0"},
                                                           {"recordingSessionId", ""}});
        // Equal lengths mean that tags are shown as characters, not interpreted. That lets an
        // index into content serve as a text position in At and select.
        ASSERT_TRUE(WaitFor([&] { return text->property("length").toInt() == content.size(); }))
            << text->property("length").toInt();
    }
    // The middle of the character at `position`, in the window.
    QPoint At(int position)
    {
        QRectF box;
        // The rectangle is that of a cursor standing before the character. Its centre lies on the
        // character's left edge, so the point is moved 3 pixels right to land on the character.
        QMetaObject::invokeMethod(text, "positionToRectangle", Q_RETURN_ARG(QRectF, box), Q_ARG(int, position));
        return text->mapToScene(box.center() + QPointF(3, 0)).toPoint();
    }
    QString Selected() const { return text->property("selectedText").toString(); }
    // Right button on the text, then "Copy" in the menu that opens there.
    void CopyFromMenu(int position)
    {
        QTest::mouseClick(&view, Qt::RightButton, {}, At(position));
        // The menu is found as a QObject under the message, but its row is searched for from the
        // window's content item, since an open popup is drawn in the window's overlay and not
        // inside the message.
        auto* menu = message->findChild<QObject*>(QStringLiteral("copyMenu"));
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(WaitFor([&] { return menu->property("opened").toBool(); }));
        QQuickItem* row = nullptr;
        // A row not yet laid out has no width, and its centre would be a wrong place to click. The
        // condition also stores the row for the lines after it.
        ASSERT_TRUE(WaitFor([&] { return (row = Named(view.contentItem(), QStringLiteral("copyRow"))) && row->width() > 0; }));
        const QPoint on = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
        QTest::mouseMove(&view, on);
        QTest::mouseClick(&view, Qt::LeftButton, {}, on);
        // Gone, its fading out ended too.
        ASSERT_TRUE(WaitFor([&] { return !menu->property("visible").toBool(); })) << "Copy closes the menu";
    }

    RecordingBrowser browser;
    QQuickView view;
    // Both pointers belong to the view's item tree and are not deleted here.
    QQuickItem* message = nullptr;
    QQuickItem* text = nullptr;
};

TEST_F(ChatMessageDesktopTest, ALinkClickedOpensItsAddressAndPlainTextOpensNothing)
{
    struct Case {
        const char* name;
        QString content;
        QString clickedWord;
        QString opened;
    };
    const Case cases[] = {
        {"a web address", "see https://cuts.example.test/reel?id=4 today", "cuts", "https://cuts.example.test/reel?id=4"},
        {"in capitals", "see HTTP://CUTS.example.test now", "CUTS", "HTTP://CUTS.example.test"},
        {"www. without a scheme", "at www.example.test/grade please", "example", "https://www.example.test/grade"},
        {"text beside a link", "see https://cuts.example.test today", "today", ""},
        {"markup that is no link", "<a href=\"https://evil.example.test\">click</a>", "click", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one recorder, so what the case before opened has to go first.
        browser.opened.clear();
        ASSERT_NO_FATAL_FAILURE(Show(c.content));
        QTest::mouseClick(&view, Qt::LeftButton, {}, At(int(c.content.indexOf(c.clickedWord))));
        // When nothing should open there is nothing to wait for; running the pending events gives
        // an unwanted opening the chance to show up.
        QCoreApplication::processEvents();
        if (c.opened.isEmpty()) {
            EXPECT_TRUE(browser.opened.isEmpty()) << browser.opened.value(0).toString().toStdString();
        } else {
            ASSERT_TRUE(WaitFor([&] { return !browser.opened.isEmpty(); }));
            EXPECT_EQ(browser.opened, QList<QUrl>{QUrl(c.opened)});
        }
    }
}

TEST_F(ChatMessageDesktopTest, CopyTakesTheWholeMessageOrTheSelection)
{
    // Tags, an ampersand, quotes and a line break must all come back from the clipboard unchanged.
    const QString content = QStringLiteral("Grade <b>reel 4</b> & \"5\"\nthen send");
    ASSERT_NO_FATAL_FAILURE(Show(content));
    QClipboard* clipboard = QGuiApplication::clipboard();

    // Nothing selected: the whole message, and the cursor and the empty selection stay as they were.
    QMetaObject::invokeMethod(text, "forceActiveFocus");
    // A known position away from the click: the right click at 2 must leave the cursor at 6.
    text->setProperty("cursorPosition", 6);
    ASSERT_NO_FATAL_FAILURE(CopyFromMenu(2));
    ASSERT_TRUE(WaitFor([&] { return clipboard->text() == content; })) << clipboard->text().toStdString();
    ASSERT_NE(clipboard->mimeData(), nullptr);
    EXPECT_TRUE(clipboard->mimeData()->hasHtml()) << "the rich form goes with the text";
    EXPECT_EQ(Selected(), "");
    EXPECT_EQ(text->property("cursorPosition").toInt(), 6);

    // A selection: only it.
    QMetaObject::invokeMethod(text, "select", Q_ARG(int, 6), Q_ARG(int, 15));
    // "Grade " takes positions 0 to 5, and the nine characters of "<b>reel 4" take 6 to 14, with
    // 15 as the exclusive end. The right click at 8 below therefore falls inside the selection.
    ASSERT_EQ(Selected(), "<b>reel 4");
    ASSERT_NO_FATAL_FAILURE(CopyFromMenu(8));
    ASSERT_TRUE(WaitFor([&] { return clipboard->text() == "<b>reel 4"; })) << clipboard->text().toStdString();

    // The Copy keys while the text has the focus.
    QMetaObject::invokeMethod(text, "forceActiveFocus");
    // "Grade" differs from what the menu copied last, so the wait below cannot pass on old
    // clipboard content.
    QMetaObject::invokeMethod(text, "select", Q_ARG(int, 0), Q_ARG(int, 5));
    // Key events go to the item with active focus, so the keys are sent after the text has it
    // again.
    ASSERT_TRUE(WaitFor([&] { return text->hasActiveFocus(); }));
    QTest::keySequence(&view, QKeySequence::Copy);
    ASSERT_TRUE(WaitFor([&] { return clipboard->text() == "Grade"; })) << clipboard->text().toStdString();
}

} // namespace

#include "ChatMessageDesktopTest.moc"
