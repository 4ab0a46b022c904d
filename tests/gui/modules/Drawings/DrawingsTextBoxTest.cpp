// The text box: its font text both ways, the text reading helpers, the pointer and key protocol of
// the text tool, what it paints (probed in an image), and the bounds on received boxes.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>

#include "modules/DesignSystem/FontFaces.h"
#include "modules/Drawings/DrawingsJson.h"
#include "modules/Drawings/DrawingsTextBox.h"

using nlohmann::json;

namespace {

const std::string kTextRed = "rgba(255, 0, 0, 1.000000)";

json TextData(const json& changes = json::object())
{
    json data{{"x", 40}, {"y", 30}, {"text", "Fix"}, {"color", kTextRed}, {"font", "bold 32px Georgia"}};
    data.update(changes);
    return data;
}

TEST(DrawingsTextBoxTest, FontTextsAreReadAsTheWebClientWritesThem)
{
    struct Case {
        std::string font;
        bool italic, bold, underline;
        int pixelSize;
        std::string family;
    };
    const std::vector<Case> cases{
        {"italic bold 24px Times New Roman", true, true, false, 24, "Times New Roman"},
        {"24px bold Arial", false, false, false, 24, "bold Arial"},
        {"bold", false, true, false, -1, ""},
        {"", false, false, false, -1, ""},
        {"32.5px Arial", false, false, false, 32, "Arial"},
        {"underline 12px  Two  Blanks", false, false, true, 12, " Two  Blanks"},
        // A size of 0 is ignored, so what follows still counts as style words.
        {"0px Arial", false, false, false, -1, ""},
    };
    for (const Case& c : cases) {
        const auto box = DrawingsTextBox::FromJSON(TextData({{"font", c.font}}));
        EXPECT_EQ(box->GetFont().style() == QFont::StyleItalic, c.italic) << c.font;
        EXPECT_EQ(box->GetFont().weight() == QFont::Bold, c.bold) << c.font;
        EXPECT_EQ(box->GetFont().underline(), c.underline) << c.font;
        EXPECT_EQ(box->GetFontSize() < 1 ? -1 : box->GetFontSize(), c.pixelSize) << c.font;
        EXPECT_EQ(box->GetFont().family().toStdString(), c.family) << c.font;
        EXPECT_TRUE(box->IsCommitted()) << c.font;
    }
}

TEST(DrawingsTextBoxTest, ElementRoundTripsAndAnEmptyFamilyIsWrittenAsArial)
{
    DrawingsTextBox box;
    box.SetId("t-1");
    box.SetStartingPoint(40, 30);
    box.SetText("Two\nlines");
    box.SetFontColor(QColor(255, 0, 0));
    box.SetFontName("Georgia");
    box.SetFontPixelSize(32);
    box.SetFontBold(true);
    const json element = box.ToJSON();
    EXPECT_EQ(element.at("className"), "Text");
    EXPECT_EQ(element.at("id"), "t-1");
    EXPECT_EQ(element.at("controlId"), "t-1");
    const json& data = element.at("data");
    EXPECT_EQ(data.at("font"), "bold 32px Georgia");
    EXPECT_EQ(data.at("color"), kTextRed);
    EXPECT_EQ(data.at("strokeWidth"), 0);
    EXPECT_EQ(data.at("forcedWidth"), 0);
    EXPECT_EQ(data.at("forcedHeight"), 0);
    EXPECT_EQ(data.at("v"), 1);
    const auto read = DrawingsTextBox::FromJSON(data);
    EXPECT_EQ(read->GetText(), "Two\nlines");
    EXPECT_EQ(read->GetBox().topLeft(), QPointF(40, 30));
    EXPECT_EQ(read->ToJSON().at("data"), data);

    DrawingsTextBox unnamed;
    unnamed.SetFontPixelSize(12);
    unnamed.SetFontName("");
    EXPECT_EQ(unnamed.FontText(), "12px Arial");
}

TEST(DrawingsTextBoxTest, ReceivedBoxesOutsideTheirBoundsAreRefused)
{
    const std::vector<std::pair<const char*, json>> cases{
        {"size without digits", {{"font", "px Arial"}}},
        {"letters before px", {{"font", "bold apx Arial"}}},
        {"size past an int", {{"font", "99999999999px Arial"}}},
        {"size past any screen", {{"font", "5000px Arial"}}},
        {"corner not finite", {{"x", std::nan("")}}},
        {"corner far away", {{"y", 1e12}}},
        {"text of a megabyte", {{"text", std::string(1 << 20, 'a')}}},
        {"text not a string", {{"text", 12}}},
    };
    for (const auto& [name, changes] : cases)
        EXPECT_ANY_THROW(DrawingsTextBox::FromJSON(TextData(changes))) << name;
    json missing = TextData();
    missing.erase("font");
    EXPECT_ANY_THROW(DrawingsTextBox::FromJSON(missing));
}

TEST(DrawingsTextBoxTest, SplitAndStripSpacesCutAsLineReadingDoes)
{
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"", {}},
        {"a b", {"a", "b"}},
        {" a", {"", "a"}},
        {"a  b", {"a", "", "b"}},
        {"a b ", {"a", "b"}},
    };
    for (const auto& [text, pieces] : cases)
        EXPECT_EQ(Split(text, ' '), pieces) << "\"" << text << "\"";
    std::string spaced = " a\tb\nc\rd\ve\ff ";
    StripSpaces(spaced);
    EXPECT_EQ(spaced, "abcdef");
}

void Press(DrawingsTextBox& box, QPointF at)
{
    box.MousePressEvent(at, Qt::LeftButton, true);
    box.MouseReleaseEvent(at, Qt::LeftButton, true);
}

void Key(DrawingsTextBox& box, Qt::Key key, const QString& text = {})
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    box.KeyPressEvent(&event);
}

TEST(DrawingsTextBoxTest, TheTextToolPlacesTypesMovesAndCommitsOnTheSecondPressOutside)
{
    DrawingsTextBox box;
    box.SetFontPixelSize(20);
    // Placed: the corner never goes off the picture.
    Press(box, {-10, 40});
    EXPECT_EQ(box.GetBox().topLeft(), QPointF(0, 40));
    EXPECT_TRUE(box.IsActive());
    // Typed: two lines; a backspace on an empty text changes nothing and still activates.
    for (const char* letter : {"a", "b"})
        Key(box, Qt::Key_A, QString::fromLatin1(letter));
    Key(box, Qt::Key_Return);
    for (const char* letter : {"c", "d", "e"})
        Key(box, Qt::Key_C, QString::fromLatin1(letter));
    Key(box, Qt::Key_Left);
    EXPECT_EQ(box.GetText(), "ab\ncde");
    DrawingsTextBox empty;
    Key(empty, Qt::Key_Backspace);
    EXPECT_EQ(empty.GetText(), "");
    EXPECT_TRUE(empty.IsActive());
    Key(box, Qt::Key_Backspace);
    EXPECT_EQ(box.GetText(), "ab\ncd");

    // One press outside only makes it inactive; a press inside moves it and restarts the count.
    Press(box, {600, 600});
    EXPECT_FALSE(box.IsActive());
    EXPECT_FALSE(box.IsCommitted());
    Press(box, {10, 50});
    EXPECT_TRUE(box.IsActive());
    EXPECT_EQ(box.GetBox().topLeft(), QPointF(10, 50));
    // A drag started inside moves it while the pointer stays on the picture.
    box.MousePressEvent({12, 52}, Qt::LeftButton, true);
    box.MouseMoveEvent({80, 90}, Qt::LeftButton, true);
    box.MouseMoveEvent({900, 900}, Qt::LeftButton, false);
    box.MouseReleaseEvent({900, 900}, Qt::LeftButton, false);
    EXPECT_EQ(box.GetBox().topLeft(), QPointF(80, 90));
    Press(box, {600, 600});
    EXPECT_FALSE(box.IsCommitted());
    Press(box, {600, 600});
    EXPECT_TRUE(box.IsCommitted());
    // Committed: keys are ignored.
    Key(box, Qt::Key_Z, QStringLiteral("z"));
    EXPECT_EQ(box.GetText(), "ab\ncd");
}

// What each key does to a box holding "AA": Return breaks the line, Backspace takes a character back,
// a key with printable text types it, and a key whose text is a control character types nothing.
TEST(DrawingsTextBoxTest, KeysTypeTheirTextAndNeverAControlCharacter)
{
    struct Case {
        const char* name;
        Qt::Key key;
        QString text;
        std::string after;
    };
    const std::vector<Case> cases{
        {"letter", Qt::Key_B, QStringLiteral("B"), "AAB"},
        {"accented letter", Qt::Key_Eacute, QStringLiteral("\u00e9"), "AA\u00e9"},
        {"blank", Qt::Key_Space, QStringLiteral(" "), "AA "},
        {"return", Qt::Key_Return, QStringLiteral("\r"), "AA\n"},
        {"backspace", Qt::Key_Backspace, QStringLiteral("\b"), "A"},
        {"escape", Qt::Key_Escape, QStringLiteral("\x1b"), "AA"},
        {"tab", Qt::Key_Tab, QStringLiteral("\t"), "AA"},
        {"keypad enter", Qt::Key_Enter, QStringLiteral("\r"), "AA"},
        {"delete", Qt::Key_Delete, QStringLiteral("\x7f"), "AA"},
        {"control and a letter", Qt::Key_C, QStringLiteral("\x03"), "AA"},
        {"arrow", Qt::Key_Left, QString(), "AA"},
    };
    for (const Case& each : cases) {
        DrawingsTextBox box;
        box.SetText("AA");
        Press(box, {600, 600});
        Press(box, {10, 10});
        ASSERT_FALSE(box.IsActive()) << each.name;
        Key(box, each.key, each.text);
        EXPECT_EQ(box.GetText(), each.after) << each.name;
        EXPECT_TRUE(box.IsActive()) << each.name << ": any key selects the box";
    }
}

// Another client's text: its line breaks stay, any other control character is dropped before it is drawn.
TEST(DrawingsTextBoxTest, AReceivedTextKeepsItsLinesAndLosesControlCharacters)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"AA\x1b" "BB", "AABB"},
        {"two\nlines", "two\nlines"},
        {"win\r\nlines", "win\nlines"},
        {"tab\there", "tabhere"},
        {"bell\a\x7f", "bell"},
        {"caf\u00e9 \u2713", "caf\u00e9 \u2713"},
    };
    for (const auto& [sent, kept] : cases)
        EXPECT_EQ(DrawingsTextBox::FromJSON(TextData({{"text", sent}}))->GetText(), kept) << sent;
}

int CountColour(const QImage& image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == colour;
    return count;
}

TEST(DrawingsTextBoxTest, PaintsItsTextAndWhileOpenADottedFrameTheSizeOfItsText)
{
    struct Case {
        const char* name;
        std::string text;
        bool committed;
        bool expectText;
        bool expectFrame;
    };
    const std::vector<Case> cases{
        {"typed, open", "HV", false, true, true},
        {"empty, open", "", false, false, true},
        {"empty, committed", "", true, false, false},
        {"typed, committed", "HV", true, true, false},
    };
    for (const Case& c : cases) {
        json data = TextData({{"text", c.text}, {"x", 20}, {"y", 20}, {"font", "40px DejaVu Sans"}});
        auto box = c.committed ? DrawingsTextBox::FromJSON(data) : std::make_shared<DrawingsTextBox>();
        if (!c.committed) {
            box->SetStartingPoint(20, 20);
            box->SetText(c.text);
            box->SetFontColor(QColor(255, 0, 0));
            box->SetFontPixelSize(40);
            box->SetFontName("DejaVu Sans");
            box->MousePressEvent({20, 20}, Qt::LeftButton, true);
        }
        QImage image(200, 120, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            box->Paint(&painter);
        }
        EXPECT_EQ(CountColour(image, qRgb(255, 0, 0)) > 20, c.expectText) << c.name;
        EXPECT_EQ(CountColour(image, qRgb(0, 0, 0)) > 20, c.expectFrame) << c.name;
        // The box now fits what was drawn (or the two placeholder letters) at its corner.
        EXPECT_EQ(box->GetBox().topLeft(), QPointF(20, 20)) << c.name;
        EXPECT_GT(box->GetBox().width(), 40) << c.name;
        EXPECT_GT(box->GetBox().height(), 30) << c.name;
    }
    // No colour: nothing at all.
    DrawingsTextBox colourless;
    colourless.SetText("HV");
    QImage image(50, 50, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    colourless.Paint(&painter);
    painter.end();
    EXPECT_EQ(CountColour(image, qRgb(255, 255, 255)), 50 * 50);
}

// A family this machine lacks is drawn by the font configuration's substitute, which can be a face of
// pictures (Impact is drawn in Dingbats on a Debian desktop): the box then writes its letters in the
// system's general family, and keeps the family asked for in what it sends.
TEST(DrawingsTextBoxTest, AFamilyDrawnInSymbolsIsWrittenInLetters)
{
    const auto paint = [](const std::string& family) {
        DrawingsTextBox box;
        box.SetStartingPoint(10, 10);
        box.SetText("aabb");
        box.SetFontColor(QColor(255, 0, 0));
        box.SetFontPixelSize(40);
        box.SetFontName(family);
        box.MousePressEvent({10, 10}, Qt::LeftButton, true);
        box.CommitShape();
        QImage image(240, 80, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        box.Paint(&painter);
        painter.end();
        EXPECT_NE(box.FontText().find(family), std::string::npos);
        return image;
    };
    const QImage letters = paint(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family().toStdString());
    for (const char* family : {"Impact", "D050000L", "Dingbats"}) {
        QFont asked(QString::fromLatin1(family));
        asked.setPixelSize(40);
        if (FontFaces::DrawsSymbols(asked)) {
            EXPECT_EQ(paint(family), letters) << family << " is drawn in symbols";
        }
    }
}

} // namespace
