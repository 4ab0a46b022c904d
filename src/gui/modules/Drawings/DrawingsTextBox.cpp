#include "modules/Drawings/DrawingsTextBox.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>

#include <QKeyEvent>
#include <QPainter>
#include <QPen>

#include "modules/DesignSystem/FontFaces.h"
#include "modules/Drawings/DrawingsJson.h"

using nlohmann::json;

namespace {

// A new box's size until its first paint measures the text.
constexpr double kPlacedSize = 25;
// Received boxes: enough for any note typed over a picture, not enough to stall the painter.
constexpr size_t kMaxTextLength = 10000;
constexpr int kMaxFontPixelSize = 1000;

// The decimal integer a font size piece starts with ("32.5px" is 32); a piece without one fails.
int ReadPixelSize(const std::string& piece)
{
    const std::string number = piece.substr(0, piece.find("px"));
    int size = 0;
    const char* begin = number.data();
    if (!number.empty() && number[0] == '+')
        ++begin;
    const auto [end, error] = std::from_chars(begin, number.data() + number.size(), size);
    if (error != std::errc() || end == begin)
        throw DrawingsJson::DrawingsValueError("font size is not a number: " + piece);
    if (size > kMaxFontPixelSize)
        throw DrawingsJson::DrawingsValueError("font size out of range: " + piece);
    return size;
}

// Control characters have no glyph: a font draws a box or a symbol for them, and other clients would
// draw what we sent. Line breaks are the one kind a text keeps, and only where kept is asked for.
QString WithoutControlCharacters(const QString& text, bool keepLineBreaks)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar character : text) {
        if (character.category() != QChar::Other_Control || (keepLineBreaks && character == QLatin1Char('\n')))
            kept.append(character);
    }
    return kept;
}

} // namespace

std::vector<std::string> Split(const std::string& text, char delimiter)
{
    std::vector<std::string> pieces;
    std::istringstream stream(text);
    std::string piece;
    while (std::getline(stream, piece, delimiter))
        pieces.push_back(piece);
    return pieces;
}

void StripSpaces(std::string& text)
{
    text.erase(std::remove_if(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; }),
               text.end());
}

void DrawingsTextBox::SetStartingPoint(double x, double y)
{
    if (box_.width() == 0)
        box_.setWidth(kPlacedSize);
    if (box_.height() == 0)
        box_.setHeight(kPlacedSize);
    box_.moveTo(std::max(x, 0.0), std::max(y, 0.0));
}

void DrawingsTextBox::SetEndPoint(double x, double y)
{
    box_.setWidth(std::max(x, box_.x() + kPlacedSize) - box_.x());
    box_.setHeight(std::max(y, box_.y() + kPlacedSize) - box_.y());
}

void DrawingsTextBox::MousePressEvent(QPointF position, Qt::MouseButton, bool)
{
    if (box_.width() <= 0 || box_.height() <= 0) {
        active_ = true;
    } else {
        // QRectF::contains counts the edges in.
        active_ = box_.contains(position);
        if (!active_)
            return;
    }
    moving_ = true;
    SetStartingPoint(position.x(), position.y());
}

void DrawingsTextBox::MouseMoveEvent(QPointF position, Qt::MouseButton button, bool inside)
{
    if (button == Qt::LeftButton && inside && !committed_ && moving_)
        SetStartingPoint(position.x(), position.y());
}

void DrawingsTextBox::MouseReleaseEvent(QPointF, Qt::MouseButton, bool)
{
    if (committed_)
        return;
    if (!moving_ && !active_)
        CommitShape();
    moving_ = active_;
}

void DrawingsTextBox::KeyPressEvent(QKeyEvent* event)
{
    DrawingsShape::KeyPressEvent(event);
    if (committed_ || !event)
        return;
    if (event->key() == Qt::Key_Return)
        text_.append(QLatin1Char('\n'));
    else if (event->key() == Qt::Key_Backspace)
        text_.chop(1);
    else
        // Escape, Tab, Enter and the like carry a control character as their text: they type nothing.
        text_.append(WithoutControlCharacters(event->text(), false));
    active_ = true;
}

void DrawingsTextBox::Paint(QPainter* painter)
{
    if (!painter || !painter->isActive() || !fontColor_.isValid())
        return;
    painter->setBrush(fontColor_);
    painter->setPen(QPen(fontColor_));
    // A family this machine lacks can be drawn in a substitute of pictures; the shape keeps the family
    // asked for, which other machines may have.
    if (paintedFor_ != font_) {
        paintedFor_ = font_;
        paintedFont_ = FontFaces::Readable(font_);
    }
    painter->setFont(paintedFont_);
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip;
    // Nothing typed yet: the box takes the size of two letters, so the frame shows where typing goes.
    const QRectF drawn = painter->boundingRect(box_, flags, text_.isEmpty() ? QStringLiteral("HV") : text_);
    // Over a mirrored picture the box lands mirrored, its letters still read from left to right.
    const bool mirrored = painter->worldTransform().m11() < 0;
    struct Restore {
        QPainter* painter;
        ~Restore()
        {
            if (painter)
                painter->restore();
        }
    } restore{mirrored ? painter : nullptr};
    if (mirrored) {
        painter->save();
        painter->translate(2 * drawn.center().x(), 0);
        painter->scale(-1, 1);
    }
    if (!text_.isEmpty())
        painter->drawText(box_, flags, text_);
    box_ = drawn;
    if (committed_)
        return;
    QPen frame(QColor(0, 0, 0, active_ ? 255 : 128), 1, Qt::DotLine);
    painter->setPen(frame);
    painter->setBrush(Qt::transparent);
    if (box_.width() > 0 && box_.height() > 0)
        painter->drawRect(box_);
}

std::string DrawingsTextBox::FontText() const
{
    std::string text;
    if (font_.style() != QFont::StyleNormal)
        text += "italic ";
    if (font_.weight() > 500)
        text += "bold ";
    if (font_.underline())
        text += "underline ";
    text += std::to_string(font_.pixelSize()) + "px ";
    const std::string family = font_.family().toStdString();
    text += family.empty() ? "Arial" : family;
    return text;
}

json DrawingsTextBox::ToJSON()
{
    return Element("Text", json{{"x", box_.x()},
                                {"y", box_.y()},
                                {"text", GetText()},
                                {"color", fontColor_.ToRgbaString()},
                                {"strokeWidth", strokeWidth_},
                                {"font", FontText()},
                                {"forcedWidth", 0},
                                {"forcedHeight", 0},
                                {"v", 1}});
}

std::shared_ptr<DrawingsTextBox> DrawingsTextBox::FromJSON(const json& data)
{
    auto box = std::make_shared<DrawingsTextBox>();
    box->SetStartingPoint(DrawingsJson::ReadCoordinate(data, "x"), DrawingsJson::ReadCoordinate(data, "y"));
    const std::string text = data.at("text").get<std::string>();
    if (text.size() > kMaxTextLength)
        throw DrawingsJson::DrawingsValueError("text too long: " + std::to_string(text.size()) + " bytes");
    box->text_ = WithoutControlCharacters(QString::fromStdString(text), true);
    box->fontColor_ = DrawingsColor::FromString(data.at("color").get<std::string>());
    // Style words count only before the size; everything after it is the family, blanks kept.
    std::string family;
    for (std::string piece : Split(data.at("font").get<std::string>(), ' ')) {
        StripSpaces(piece);
        if (box->font_.pixelSize() < 1) {
            if (piece == "italic")
                box->SetFontItalic(true);
            else if (piece == "bold")
                box->SetFontBold(true);
            else if (piece == "underline")
                box->SetFontUnderline(true);
        } else {
            family += piece + " ";
        }
        if (piece.find("px") != std::string::npos) {
            const int size = ReadPixelSize(piece);
            if (size > 0)
                box->SetFontPixelSize(size);
        }
    }
    if (!family.empty())
        family.pop_back();
    box->SetFontName(family);
    box->committed_ = true;
    return box;
}
