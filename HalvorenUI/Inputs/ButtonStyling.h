#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>

namespace HalvorenUI {

// Sets a button's title colour, font and alignment at once, leaving its words alone; the font's
// underline, overline and strike-out on the button stay.
void setTitleStyle(QAbstractButton* button, const QColor& textColor, const QFont& font, Qt::Alignment alignment);
// The alignment the last setTitleStyle gave (centred before any).
Qt::Alignment titleAlignment(const QAbstractButton* button);

} // namespace HalvorenUI
