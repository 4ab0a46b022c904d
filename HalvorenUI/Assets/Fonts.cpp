/*
 * Turns descriptions of font faces into usable QFonts, registering their resource files with Qt on
 * demand. FontConvertible::font() calls fontIfAvailable(), which runs registerOnce(), checks that
 * the family is known and lets make() set size, weight and slant. One Registry behind a mutex
 * remembers which files were handed to Qt. Faces and presets are function-local statics, built at
 * their first call. Qt's font database needs a QGuiApplication, so one must exist before a font is
 * asked for.
 */
#include "HalvorenUI/Assets/Fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>

#include <map>
#include <mutex>

namespace HalvorenUI {

namespace {

constexpr const char* kFontResources = ":/halvoren-ui/fonts/";

// ids maps a file name to the id Qt gave it, with -1 kept for a file Qt refused. registrations
// goes up with each file handed to Qt, whatever id came back.
struct Registry {
    std::mutex mutex;
    std::map<QString, int> ids;
    int registrations = 0;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

FontConvertible face(const char* family, const char* style, const char* extension)
{
    // "DejaVu Sans Mono" with "Regular" and "ttf" gives the name "DejaVuSansMono-Regular" and the
    // file "DejaVuSansMono-Regular.ttf"; the family keeps its spaces, since that is what Qt is
    // asked for.
    QString postScript = QString::fromLatin1(family).remove(' ') + '-' + QString::fromLatin1(style);
    return {postScript, QString::fromLatin1(family), postScript + '.' + QString::fromLatin1(extension)};
}

// Registers the face's file once for the process; the id, or -1.
int registerOnce(const FontConvertible& font)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // The lock is held from this check to the insertion, so two threads cannot add the same file
    // twice. A stored -1 is returned as well, which means a refused file is not tried again.
    if (auto found = r.ids.find(font.path); found != r.ids.end())
        return found->second;
    const QString resource = QString::fromLatin1(kFontResources) + font.path;
    // A missing resource is not recorded, so the next call looks for it again.
    if (!QFile::exists(resource))
        return -1;
    const int id = QFontDatabase::addApplicationFont(resource);
    r.ids[font.path] = id;
    ++r.registrations;
    return id;
}

QFont make(const FontConvertible& font, double size)
{
    QFont made(font.family);
    made.setPointSizeF(size);
    const QString style = font.styleName();
    // Slant and weight are derived separately from the style: "ThinItalic" contains "Italic" and
    // starts with "Thin", so it gets both. The other weights need an exact match, and "Regular" or
    // an unknown style falls through to Normal.
    made.setItalic(style.contains(QLatin1String("Italic")));
    if (style.startsWith(QLatin1String("Thin")))
        made.setWeight(QFont::Thin);
    else if (style == QLatin1String("Medium"))
        made.setWeight(QFont::Medium);
    else if (style == QLatin1String("SemiBold"))
        made.setWeight(QFont::DemiBold);
    else if (style == QLatin1String("Bold"))
        made.setWeight(QFont::Bold);
    else
        made.setWeight(QFont::Normal);
    return made;
}

QFont presetOrDie(const FontConvertible& font, double size)
{
    return font.font(size);
}

} // namespace

QString FontConvertible::styleName() const
{
    // Takes what follows the first hyphen: "Roboto-ThinItalic" gives "ThinItalic". A name without
    // a hyphen gives an empty style, which make() renders upright at normal weight.
    return name.section('-', 1);
}

void FontConvertible::registerFont() const
{
    registerOnce(*this);
}

bool FontConvertible::isRegistered() const
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto found = r.ids.find(path);
    // False both for a file not yet handed to Qt and for one it refused. A family that is only
    // installed on the system also reads as false here, although fontIfAvailable() would accept
    // it.
    return found != r.ids.end() && found->second >= 0;
}

std::optional<QFont> FontConvertible::fontIfAvailable(double size) const
{
    // A face of that family available by another route serves as well.
    registerOnce(*this);
    // Tests the family, not the style: with only another style of it present, a font is still
    // returned and Qt picks the closest match.
    if (!QFontDatabase::families().contains(family))
        return std::nullopt;
    return make(*this, size);
}

QFont FontConvertible::font(double size) const
{
    std::optional<QFont> made = fontIfAvailable(size);
    // qFatal ends the process, so the dereference below is reached only with a value.
    if (!made)
        qFatal("Unable to initialize font '%s' (%s)", qPrintable(name), qPrintable(family));
    return *made;
}

namespace FontsAssets {

// The families behind the roles: DejaVu (fonts-dejavu-core), Inter (fonts-inter) and Roboto
// (fonts-roboto-unhinted), copied under these names at build time.
namespace Display {
// Like the other face accessors below, returns a reference to a static made at the first call, so
// callers may keep it. Building the description touches neither the registry nor the file.
const FontConvertible& regular()
{
    static const FontConvertible f = face("DejaVu Serif", "Regular", "ttf");
    return f;
}
std::vector<FontConvertible> all() { return {regular()}; }
} // namespace Display
namespace Text {
const FontConvertible& bold()
{
    static const FontConvertible f = face("DejaVu Sans", "Bold", "ttf");
    return f;
}
const FontConvertible& regular()
{
    static const FontConvertible f = face("DejaVu Sans", "Regular", "ttf");
    return f;
}
std::vector<FontConvertible> all() { return {bold(), regular()}; }
} // namespace Text
namespace TextMono {
const FontConvertible& regular()
{
    static const FontConvertible f = face("DejaVu Sans Mono", "Regular", "ttf");
    return f;
}
std::vector<FontConvertible> all() { return {regular()}; }
} // namespace TextMono
namespace Sans {
const FontConvertible& medium()
{
    static const FontConvertible f = face("Inter", "Medium", "otf");
    return f;
}
const FontConvertible& regular()
{
    static const FontConvertible f = face("Inter", "Regular", "otf");
    return f;
}
const FontConvertible& semiBold()
{
    static const FontConvertible f = face("Inter", "SemiBold", "otf");
    return f;
}
std::vector<FontConvertible> all() { return {medium(), regular(), semiBold()}; }
} // namespace Sans
namespace Interface {
const FontConvertible& bold()
{
    static const FontConvertible f = face("Roboto", "Bold", "ttf");
    return f;
}
const FontConvertible& regular()
{
    static const FontConvertible f = face("Roboto", "Regular", "ttf");
    return f;
}
const FontConvertible& thinItalic()
{
    static const FontConvertible f = face("Roboto", "ThinItalic", "ttf");
    return f;
}
std::vector<FontConvertible> all() { return {bold(), regular(), thinItalic()}; }
} // namespace Interface

const std::vector<FontConvertible>& allCustomFonts()
{
    // Gathers 1 + 2 + 1 + 3 + 3 = 10 faces. A new family has to be added to this list by hand, or
    // registerAllCustomFonts() will not see it.
    static const std::vector<FontConvertible> fonts = [] {
        std::vector<FontConvertible> list;
        for (const auto& family : {Display::all(), Text::all(), TextMono::all(), Sans::all(), Interface::all()})
            list.insert(list.end(), family.begin(), family.end());
        return list;
    }();
    return fonts;
}

void registerAllCustomFonts()
{
    // Optional preparation: font() registers its own face anyway, and afterwards finds the stored
    // id.
    for (const FontConvertible& font : allCustomFonts())
        font.registerFont();
}

int registrationCount()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.registrations;
}

} // namespace FontsAssets

namespace Fonts {

// Here face is the name of an accessor in FontsAssets::Interface, not the helper function above.
// The font is made at the preset's first call, so a face that cannot be made stops the process
// then and not at startup.
#define HALVOREN_UI_PRESET(preset, face, size)                                                                         \
    const QFont& preset()                                                                                              \
    {                                                                                                                  \
        static const QFont font = presetOrDie(FontsAssets::Interface::face(), size);                                   \
        return font;                                                                                                   \
    }
HALVOREN_UI_PRESET(mainRegularFont, regular, 28)
HALVOREN_UI_PRESET(mainFont, regular, 29)
HALVOREN_UI_PRESET(welcomeFont, regular, 56)
HALVOREN_UI_PRESET(accountFont, regular, 19)
HALVOREN_UI_PRESET(actionFont, regular, 16)
HALVOREN_UI_PRESET(titleFont, regular, 16)
HALVOREN_UI_PRESET(titleBoldFont, bold, 16)
HALVOREN_UI_PRESET(subtitleFont, regular, 14)
HALVOREN_UI_PRESET(subtitleFontBold, bold, 14)
HALVOREN_UI_PRESET(detailsFont, thinItalic, 14)
HALVOREN_UI_PRESET(permissionsFont, regular, 22)
HALVOREN_UI_PRESET(permissionsBoldFont, bold, 22)
HALVOREN_UI_PRESET(connectionStatusFont, regular, 32)
HALVOREN_UI_PRESET(metricFont, regular, 32)
HALVOREN_UI_PRESET(smallFont, regular, 11)
HALVOREN_UI_PRESET(confirmTitleFont, regular, 20)
HALVOREN_UI_PRESET(metadataTitleFont, regular, 14)
HALVOREN_UI_PRESET(metadataHeadingFont, regular, 8)
HALVOREN_UI_PRESET(metadataDataFont, regular, 9)
#undef HALVOREN_UI_PRESET

QFont defaultFont()
{
    // Changes a copy, so the application's font keeps its own size. No file of the library is
    // registered for it.
    QFont font = QGuiApplication::font();
    font.setPointSizeF(14);
    return font;
}

QFont regular(double size)
{
    return FontsAssets::Interface::regular().font(size);
}

QFont bold(double size)
{
    return FontsAssets::Interface::bold().font(size);
}

QFont italic(double size)
{
    // The Interface family's italic face is the thin one, so the text comes out light as well as
    // slanted.
    return FontsAssets::Interface::thinItalic().font(size);
}

} // namespace Fonts

} // namespace HalvorenUI
