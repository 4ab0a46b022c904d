/*
 * Styles a button's title through the palette for its colour, the font, and a dynamic property
 * that keeps the alignment so that titleAlignment can read it back. A push button also gets a
 * style sheet, since its text is moved by text-align.
 */
#include "HalvorenUI/Inputs/ButtonStyling.h"

#include <QPushButton>

namespace HalvorenUI {

namespace {
const char* const kAlignment = "halvoren.titleAlignment";
}

void setTitleStyle(QAbstractButton* button, const QColor& textColor, const QFont& font, Qt::Alignment alignment)
{
    if (!button)
        return;
    // Only the active and inactive groups change, so a disabled button keeps the palette's
    // disabled colour.
    QPalette palette = button->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText})
            palette.setColor(group, role, textColor);
    button->setPalette(palette);
    const QFont before = button->font();
    QFont styled = font;
    // Decorations the title had are kept, as other attributes of a styled title would be.
    styled.setUnderline(font.underline() || before.underline());
    styled.setOverline(font.overline() || before.overline());
    styled.setStrikeOut(font.strikeOut() || before.strikeOut());
    button->setFont(styled);
    button->setProperty(kAlignment, int(alignment));
    if (qobject_cast<QPushButton*>(button)) {
        // Left wins over right; flags with neither, such as AlignCenter or a vertical flag alone,
        // give center.
        const char* side = alignment & Qt::AlignLeft ? "left" : alignment & Qt::AlignRight ? "right" : "center";
        button->setStyleSheet(QStringLiteral("text-align: %1;").arg(QLatin1String(side)));
    }
}

Qt::Alignment titleAlignment(const QAbstractButton* button)
{
    const QVariant value = button ? button->property(kAlignment) : QVariant();
    return value.isValid() ? Qt::Alignment(value.toInt()) : Qt::AlignCenter;
}

} // namespace HalvorenUI
