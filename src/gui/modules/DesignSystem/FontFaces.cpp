#include "modules/DesignSystem/FontFaces.h"

#include <QFontDatabase>
#include <QFontInfo>

bool FontFaces::drawsSymbols(const QFont& font) const
{
    return QFontDatabase::writingSystems(QFontInfo(font).family()).contains(QFontDatabase::Symbol);
}
