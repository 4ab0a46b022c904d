/*
 * Resolves palette colours by name from an optional JSON catalogue, with a compiled-in table
 * behind it, and packs colours into 32 bits. color() asks colorFromAsset(), which passes the set's
 * name to ColorCatalogue::lookup(); when that yields nothing, rawColor() supplies the table's
 * value. The enum, the table and the named accessors are all generated from ColorTable.inc, which
 * keeps them in step. The catalogue is one process-wide object whose fields are read and written
 * under its mutex.
 */
#include "HalvorenUI/Assets/Colors.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <algorithm>
#include <array>
#include <mutex>

namespace HalvorenUI {

namespace {

Q_LOGGING_CATEGORY(kAssets, "halvoren.ui.assets")

struct Entry {
    const char* name;
    float red, green, blue, alpha;
};

// Made from the same list as ColorAsset, so a case's ordinal is its row here. kColorAssetCount
// must change with the list: more rows than that do not compile, and fewer leave trailing entries
// with a null name.
constexpr std::array<Entry, kColorAssetCount> kTable{{
#define HALVOREN_UI_COLOR(name, r, g, b, a) {#name, float(r), float(g), float(b), float(a)},
#include "HalvorenUI/Assets/ColorTable.inc"
#undef HALVOREN_UI_COLOR
}};

constexpr const char* kBundleCatalogue = ":/halvoren-ui/colors.json";

struct Catalogue {
    std::mutex mutex;
    bool loaded = false;
    QString path = kBundleCatalogue;
    QJsonObject sets;
};

Catalogue& catalogue()
{
    // Built on the first call, which C++ makes thread-safe, so it can also be used while other
    // statics are being initialised.
    static Catalogue instance;
    return instance;
}

// Bad entries of the catalogue are logged and read as missing sets.
QJsonObject load(const QString& path)
{
    if (path.isEmpty())
        return {};
    QFile file(path);
    // A file that cannot be opened is treated as no catalogue and not logged; only content that is
    // not a JSON object is.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (!document.isObject()) {
        qCWarning(kAssets) << "colour catalogue" << path << "is not a JSON object:" << error.errorString();
        return {};
    }
    return document.object();
}

} // namespace

QString rawValue(ColorAsset asset)
{
    return QString::fromLatin1(kTable[std::size_t(asset)].name);
}

std::optional<ColorAsset> colorAssetFromRawValue(const QString& name)
{
    for (std::size_t i = 0; i < kTable.size(); ++i)
        if (name == QLatin1String(kTable[i].name))
            return ColorAsset(i);
    return std::nullopt;
}

QColor rawColor(ColorAsset asset)
{
    const Entry& entry = kTable[std::size_t(asset)];
    return QColor::fromRgbF(entry.red, entry.green, entry.blue, entry.alpha);
}

namespace ColorCatalogue {

void use(const QString& path)
{
    Catalogue& c = catalogue();
    std::lock_guard lock(c.mutex);
    c.path = path;
    // Only marks the sets as stale; the new path is read at the next lookup.
    c.loaded = false;
}

std::optional<QColor> lookup(const QString& name)
{
    Catalogue& c = catalogue();
    std::lock_guard lock(c.mutex);
    if (!c.loaded) {
        c.sets = load(c.path);
        // Set even when nothing could be loaded, so a missing or broken file is tried once and not
        // on every lookup, until use() is called again.
        c.loaded = true;
    }
    const QJsonValue value = c.sets.value(name);
    if (value.isUndefined())
        return std::nullopt;
    // A value that is not an array turns into an empty one here and fails the size check, so it is
    // logged like an array of the wrong length.
    const QJsonArray components = value.toArray();
    if (components.size() != 4 || !std::all_of(components.begin(), components.end(), [](const QJsonValue& v) {
            return v.isDouble() && v.toDouble() >= 0 && v.toDouble() <= 1;
        })) {
        qCWarning(kAssets) << "colour catalogue entry" << name << "is not four components from 0 to 1";
        return std::nullopt;
    }
    return QColor::fromRgbF(float(components[0].toDouble()), float(components[1].toDouble()),
                            float(components[2].toDouble()), float(components[3].toDouble()));
}

} // namespace ColorCatalogue

QColor color(ColorAsset asset)
{
    return colorFromAsset(asset).value_or(rawColor(asset));
}

std::optional<QColor> colorFromAsset(ColorAsset asset)
{
    return ColorCatalogue::lookup(rawValue(asset));
}

namespace Colors {
#define HALVOREN_UI_COLOR(name, r, g, b, a)                                                                            \
    QColor name()                                                                                                      \
    {                                                                                                                  \
        return color(ColorAsset::name);                                                                                \
    }
#include "HalvorenUI/Assets/ColorTable.inc"
#undef HALVOREN_UI_COLOR
} // namespace Colors

std::uint32_t uint32(const QColor& color)
{
    // Converted first so that a colour held in another model, such as HSV, also yields red, green
    // and blue.
    const QColor rgb = color.toRgb();
    // Truncates: 0.5 × 255 = 127.5 becomes 127, so opaque (1, 0.5, 0) packs to 0xff7f00ff.
    auto byte = [](float component) { return std::uint32_t(std::clamp(component, 0.0f, 1.0f) * 255.0f); };
    return byte(rgb.redF()) << 24 | byte(rgb.greenF()) << 16 | byte(rgb.blueF()) << 8 | byte(rgb.alphaF());
}

QColor fromUInt32(std::uint32_t packed)
{
    return QColor::fromRgbF(float(packed >> 24 & 0xff) / 255.0f, float(packed >> 16 & 0xff) / 255.0f,
                            float(packed >> 8 & 0xff) / 255.0f, float(packed & 0xff) / 255.0f);
}

QColor fromUInt32(std::uint32_t packed, double alpha)
{
    QColor color = fromUInt32(packed);
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace HalvorenUI
