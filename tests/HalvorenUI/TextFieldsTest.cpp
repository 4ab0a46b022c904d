// Link text, tappable text and the next-responder chain, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QTest>

#include "HalvorenUI/Forms/TextFields.h"
#include "support/WaitFor.h"

using namespace HalvorenUI;
using Halvoren::Test::WaitFor;

namespace {

// Stands in for the desktop's opener of one scheme.
class RecordingOpener : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    // Qt calls this by name through the meta-object system, so it must remain a slot taking one
    // QUrl.
    void open(const QUrl& url) { opened << url; }
};

// The centre of a character of the field's text, in the field.
QPoint CharacterAt(const LinkTextField& field, int index)
{
    // Searches column by column, on every second row, for the first point the field reports as
    // this character, so the tests depend on no font measurements. The result is moved 2 pixels
    // right, away from the edge shared with the character before.
    for (int x = 0; x < field.width(); ++x)
        for (int y = 0; y < field.height(); y += 2)
            if (field.indexOfCharacter(QPointF(x, y)) == index)
                return QPoint(x + 2, y);
    // Signals that no point of the field matched the index.
    return QPoint(-1, -1);
}

const QString kText = QStringLiteral("Read the help centre or write to us");

struct LinkFixture : ::testing::Test {
    QWidget window;
    LinkTextField* field = new LinkTextField(&window);
    void SetUp() override
    {
        window.setGeometry(600, 600, 420, 80);
        field->setGeometry(10, 10, 400, 60);
        window.show();
        QApplication::processEvents();
    }
    void Links(QVariant first, QVariant second)
    {
        // The ranges are start and length in kText: 9 and 11 cover "help centre" (characters 9 to
        // 19), 24 and 5 cover "write" (24 to 28). Changing the text means changing these numbers
        // and the indices the tests click on.
        field->setText(kText, {{9, 11, std::move(first)}, {24, 5, std::move(second)}});
    }
};

TEST_F(LinkFixture, AClickOnALinkCharacterGoesToTheHandlerOnly)
{
    std::vector<QUrl> handled;
    field->onHandleURL = [&](const QUrl& url) { handled.push_back(url); };
    // The second range is a link whose target is a plain string, so a click there finds a link but
    // must not reach the handler.
    Links(QUrl(QStringLiteral("https://help.example.test/")), QStringLiteral("not a URL"));
    const struct {
        const char* name;
        QPoint at;
        std::size_t handled;
    } clicks[] = {
        {"on the link", CharacterAt(*field, 12), 1},
        {"on plain text", CharacterAt(*field, 2), 0},
        {"on a target that is no URL", CharacterAt(*field, 25), 0},
        {"outside the text", QPoint(2, 2), 0},
    };
    for (const auto& c : clicks) {
        handled.clear();
        // Without this check a failed lookup would click off the field, and the cases expecting no
        // call would pass for the wrong reason.
        ASSERT_NE(c.at, QPoint(-1, -1)) << c.name;
        QTest::mouseClick(field, Qt::LeftButton, {}, c.at);
        EXPECT_EQ(handled.size(), c.handled) << c.name;
    }
    EXPECT_EQ(field->indexOfCharacter(QPointF(2, 2)), -1);
}

// Without a handler only web addresses reach the desktop's opener; a link to a file or another
// program's scheme is logged and dropped.
TEST_F(LinkFixture, WithoutAHandlerOnlyWebAddressesAreOpened)
{
    const char* schemes[] = {"https", "http", "file", "mailto", "ssh"};
    std::map<std::string, std::unique_ptr<RecordingOpener>> openers;
    // The schemes that must be refused get an opener too, so a link opened by mistake is recorded
    // here instead of starting a real program.
    for (const char* scheme : schemes) {
        openers[scheme] = std::make_unique<RecordingOpener>();
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), openers[scheme].get(), "open");
    }
    const struct {
        const char* scheme;
        QString url;
        bool opened;
    } cases[] = {
        {"https", QStringLiteral("https://help.example.test/"), true},
        {"http", QStringLiteral("http://help.example.test/"), true},
        {"file", QStringLiteral("file:///etc/passwd"), false},
        {"mailto", QStringLiteral("mailto:someone@example.test"), false},
        {"ssh", QStringLiteral("ssh://example.test/"), false},
    };
    for (const auto& c : cases) {
        // No onHandleURL is set in this test, so the click takes the path without a handler.
        // Character 12 lies in the first link, the one given the URL under test.
        Links(QUrl(c.url), QVariant());
        QTest::mouseClick(field, Qt::LeftButton, {}, CharacterAt(*field, 12));
        EXPECT_EQ(openers[c.scheme]->opened.size(), c.opened ? 1 : 0) << c.scheme;
    }
    // URL handlers are registered for the whole process, so they are removed before the openers
    // are destroyed and before other tests run.
    for (const char* scheme : schemes)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

TEST_F(LinkFixture, HoverUnderlinesTheWholeTextOrClearsUnderlines)
{
    Links(QUrl(QStringLiteral("https://help.example.test/")), QVariant());
    for (bool show : {true, false}) {
        field->showUnderlineOnHover = show;
        // The event is sent straight to the field, so the outcome doesn't depend on where the real
        // pointer is.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), field->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(field, &enter);
        EXPECT_EQ(field->isUnderlined(), show) << show;
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(field, &leave);
        // Leaving clears the underline under either setting, so each pass ends without one.
        EXPECT_FALSE(field->isUnderlined()) << show;
    }
    // Markup in the text is shown as written.
    field->setText(QStringLiteral("<b>bold</b>"));
    EXPECT_EQ(field->text(), "<b>bold</b>");
}

TEST(TappableTextFieldTest, APressRunsTheActionOncePerPress)
{
    int taps = 0;
    TappableTextField tappable(QStringLiteral("Forgot password?"), [&] { ++taps; });
    // Has no action; clicking it must do nothing and must not call an empty function.
    TappableTextField silent(QStringLiteral("Nothing"));
    for (QWidget* w : {static_cast<QWidget*>(&tappable), static_cast<QWidget*>(&silent)}) {
        w->resize(160, 24);
        QTest::mouseClick(w, Qt::LeftButton);
        QTest::mouseClick(w, Qt::LeftButton);
    }
    // Both taps come from the first field's two clicks.
    EXPECT_EQ(taps, 2);
    EXPECT_EQ(tappable.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(tappable.textFormat(), Qt::PlainText);
}

TEST(NextResponderBehaviorTest, TabMovesOnAndReturnInTheLastFieldIsDoneOnce)
{
    // With a count of 1 the first field is also the last, so Tab must stay put and Return must
    // finish at once.
    for (int count : {3, 1}) {
        QWidget form;
        form.setGeometry(600, 600, 300, 200);
        std::vector<QLineEdit*> fields;
        for (int i = 0; i < count; ++i) {
            auto* field = new QLineEdit(&form);
            field->setGeometry(10, 10 + i * 40, 200, 30);
            fields.push_back(field);
        }
        // Created after the chain's fields, so Qt's default tab order would lead here from the
        // last one. It also serves as somewhere outside the chain to send the focus.
        auto* other = new QLineEdit(&form);
        other->setGeometry(10, 160, 200, 30);
        int done = 0;
        QPointer<NextResponderBehavior> behavior = new NextResponderBehavior(fields, [&] { ++done; }, &form);
        form.show();
        // hasFocus() is true only in the active window, so the form is activated and events are
        // processed before the behavior is asked to focus the first field.
        form.activateWindow();
        QApplication::processEvents();
        behavior->apply(true);
        QApplication::processEvents();
        EXPECT_TRUE(fields[0]->hasFocus()) << count;
        for (int i = 1; i < count; ++i) {
            // The key goes to whichever widget has the focus, so each Tab continues from where the
            // previous one led.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), fields[i]) << count << " " << i;
        }
        // The last field has no next one: Tab there goes nowhere, not on to the form's other field.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), fields.back()) << count;
        // Return elsewhere does nothing; leaving the last field is no "done".
        if (count > 1)
            QTest::keyClick(fields[0], Qt::Key_Return);
        fields.back()->setFocus();
        other->setFocus();
        EXPECT_EQ(done, 0) << count;
        // The key is sent directly to the last field although the focus is on the other one;
        // receiving Return is what counts as done.
        QTest::keyClick(fields.back(), Qt::Key_Return);
        EXPECT_EQ(done, 1) << count;
        // Applied again: still one done per Return, and no focus request when not asked.
        other->setFocus();
        // Passing false must leave the focus where it is.
        behavior->apply(false);
        EXPECT_TRUE(other->hasFocus()) << count;
        QTest::keyClick(fields.back(), Qt::Key_Return);
        // One more Return raises the count from 1 to 2. Had the second apply hooked the last field
        // up again, the count would reach 3.
        EXPECT_EQ(done, 2) << count;
    }
}

} // namespace

#include "TextFieldsTest.moc"
