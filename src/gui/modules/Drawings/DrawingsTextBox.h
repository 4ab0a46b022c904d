#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QFont>
#include <QRectF>
#include <QString>

#include "modules/Drawings/DrawingsShape.h"

// The text tool's shape: text placed with a click, typed with the keys, moved by presses and drags
// inside it and finished by two presses outside it. Its box is its top left corner and, after each
// paint, the bounding rectangle of what was drawn. The only shape that takes keys. GUI thread.
class DrawingsTextBox : public DrawingsShape {
    Q_OBJECT
public:
    void SetStartingPoint(double x, double y) override;
    void SetEndPoint(double x, double y) override;
    nlohmann::json ToJSON() override;
    void Paint(QPainter* painter) override;
    int GetType() override { return static_cast<int>(DrawingsShapeType::Text); }
    void MousePressEvent(QPointF position, Qt::MouseButton button, bool inside) override;
    void MouseReleaseEvent(QPointF position, Qt::MouseButton button, bool inside) override;
    void MouseMoveEvent(QPointF position, Qt::MouseButton button, bool inside) override;
    void KeyPressEvent(QKeyEvent* event) override;

    void SetText(const std::string& text) { text_ = QString::fromStdString(text); }
    std::string GetText() const { return text_.toStdString(); }
    void SetFontColor(const DrawingsColor& color) { fontColor_ = color; }
    void SetFontName(const std::string& name) { font_.setFamily(QString::fromStdString(name)); }
    void SetFontPixelSize(int size) { font_.setPixelSize(size); }
    void SetFontBold(bool bold) { font_.setWeight(bold ? QFont::Bold : QFont::Normal); }
    void SetFontItalic(bool italic) { font_.setStyle(italic ? QFont::StyleItalic : QFont::StyleNormal); }
    void SetFontUnderline(bool underline) { font_.setUnderline(underline); }
    int GetFontSize() const { return font_.pixelSize(); }
    const QFont& GetFont() const { return font_; }
    QRectF GetBox() const { return box_; }
    bool IsActive() const { return active_; }

    // The "Text" element's data; received text and sizes are bounded like every drawing's numbers.
    static std::shared_ptr<DrawingsTextBox> FromJSON(const nlohmann::json& data);
    // "italic bold underline 32px Family", each word only when it applies; an empty family is "Arial".
    std::string FontText() const;

private:
    QRectF box_;
    QString text_;
    DrawingsColor fontColor_;
    QFont font_;
    // What paints font_ (the same, unless its family would be drawn in a symbol face), and the font it
    // was found for.
    QFont paintedFont_;
    std::optional<QFont> paintedFor_;
    bool active_ = false;
    bool moving_ = false;
};

// The pieces between the delimiters, as line reading cuts them: none for an empty text, an empty piece
// for a leading or doubled delimiter, none after a final delimiter.
std::vector<std::string> Split(const std::string& text, char delimiter);
// Removes every white-space character in place.
void StripSpaces(std::string& text);
