/*
 * Replaces only the family of a font whose matched face supports symbols.
 */
#include "modules/DesignSystem/FontFaces.h"

#include <QFontDatabase>
#include <QFontInfo>

bool FontFaces::DrawsSymbols(const QFont& font)
{
    // QFontInfo reports the matched family, which can differ from the requested one.
    return QFontDatabase::writingSystems(QFontInfo(font).family()).contains(QFontDatabase::Symbol);
}

QFont FontFaces::Readable(const QFont& font)
{
    if (!DrawsSymbols(font))
        return font;
    QFont readable = font;
    readable.setFamilies({QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()});
    return readable;
}
