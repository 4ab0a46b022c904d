#pragma once

#include <QLabel>
#include <QPushButton>
#include <QRectF>

namespace HalvorenUI {

// The title rectangle centred on its natural height: moved down by half of what the frame has to
// spare (up when it is shorter), the natural height kept; x and width unchanged.
QRectF verticallyCenteredTitleRect(const QRectF& titleRect, double naturalHeight);

// A text label whose text sits vertically centred in whatever frame it gets.
class VerticallyCenteredTextFieldCell : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A button whose title sits vertically centred in whatever frame it gets.
class VerticallyCenteredButtonCell : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace HalvorenUI
