/*
 * Paints label text and button titles at the vertical middle of their frame. Each paint handler
 * finds the text's natural height, passes it to verticallyCenteredTitleRect and draws top-aligned
 * in the rectangle it gets back.
 */
#include "HalvorenUI/Cells/VerticallyCentered.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace HalvorenUI {

QRectF verticallyCenteredTitleRect(const QRectF& titleRect, double naturalHeight)
{
    // In a frame 40 high at y 0, a title 16 high starts at y 12; in one 10 high it starts at y -3.
    return QRectF(titleRect.x(), titleRect.y() + (titleRect.height() - naturalHeight) / 2, titleRect.width(),
                  naturalHeight);
}

void VerticallyCenteredTextFieldCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF bounds = contentsRect();
    // Measured with the same alignment and wrapping as the drawing, so wrapped lines count in the
    // height.
    const double natural = fontMetrics().boundingRect(bounds.toRect(), int(alignment() & Qt::AlignHorizontal_Mask)
                                                                           | (wordWrap() ? Qt::TextWordWrap : 0),
                                                      text())
                               .height();
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(verticallyCenteredTitleRect(bounds, natural),
                     int(alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop | (wordWrap() ? Qt::TextWordWrap : 0),
                     text());
}

void VerticallyCenteredButtonCell::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString title = option.text;
    // Cleared so that the style paints no title of its own under the one drawn last.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    const QRectF bounds = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    painter.drawText(verticallyCenteredTitleRect(bounds, fontMetrics().height()), Qt::AlignHCenter | Qt::AlignTop,
                     title);
}

} // namespace HalvorenUI
