#pragma once

#include <QFont>
#include <QString>

#include <optional>
#include <vector>

namespace HalvorenUI {

// One face of the library's fonts: its PostScript name (the family without spaces, a hyphen, the
// style), its family, and its file among the library's resources (the PostScript name plus .ttf or .otf).
struct FontConvertible {
    QString name;
    QString family;
    QString path;

    // The face at a size in points, its file registered first when it is not yet; a face that cannot
    // be made stops the process.
    QFont font(double size) const;
    // As font(), or nothing when the face cannot be made.
    std::optional<QFont> fontIfAvailable(double size) const;
    // Registers the file for the process (nothing when the resource is missing).
    void registerFont() const;
    bool isRegistered() const;
    QString styleName() const;
};

namespace FontsAssets {
namespace Display {
const FontConvertible& regular();
std::vector<FontConvertible> all();
} // namespace Display
namespace Text {
const FontConvertible& bold();
const FontConvertible& regular();
std::vector<FontConvertible> all();
} // namespace Text
namespace TextMono {
const FontConvertible& regular();
std::vector<FontConvertible> all();
} // namespace TextMono
namespace Sans {
const FontConvertible& medium();
const FontConvertible& regular();
const FontConvertible& semiBold();
std::vector<FontConvertible> all();
} // namespace Sans
namespace Interface {
const FontConvertible& bold();
const FontConvertible& regular();
const FontConvertible& thinItalic();
std::vector<FontConvertible> all();
} // namespace Interface
// The ten faces, the five families in order.
const std::vector<FontConvertible>& allCustomFonts();
void registerAllCustomFonts();
// How many font files this process has registered (each once).
int registrationCount();
} // namespace FontsAssets

// The library's named font presets of the Interface family, each made once on first use.
namespace Fonts {
const QFont& mainRegularFont();
const QFont& mainFont();
const QFont& welcomeFont();
const QFont& accountFont();
const QFont& actionFont();
const QFont& titleFont();
const QFont& titleBoldFont();
const QFont& subtitleFont();
const QFont& subtitleFontBold();
const QFont& detailsFont();
const QFont& permissionsFont();
const QFont& permissionsBoldFont();
const QFont& connectionStatusFont();
const QFont& metricFont();
const QFont& smallFont();
const QFont& confirmTitleFont();
const QFont& metadataTitleFont();
const QFont& metadataHeadingFont();
const QFont& metadataDataFont();
// The system font at 14 points, made on every call.
QFont defaultFont();
QFont regular(double size);
QFont bold(double size);
QFont italic(double size);
} // namespace Fonts

} // namespace HalvorenUI
