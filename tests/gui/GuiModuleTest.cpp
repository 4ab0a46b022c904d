// The QML module, its token documents and the resources they name.
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QUrl>
#include <QtEndian>
#include <gtest/gtest.h>
#include <memory>

#include "Utils.h"

namespace {

// Gives an empty list when the file can't be opened, so a missing resource shows up as a failed
// size check or comparison in the calling test. Empty lines are dropped, including the one after a
// final newline, so positions in the list count lines with text.
QStringList ReadLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Creates `import gui; <type> {}` (or any text) in a fresh engine prepared as the library's windows do.
struct Loaded {
    // Declared before the object so that it is destroyed after it: members go in reverse order,
    // and the object needs its engine for as long as it lives.
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QObject> object;
    QString errors;
};

// The component is local to this function, so its error text is copied out before it goes. On
// failure the object is null and the errors say why; callers print them in their assertions.
Loaded Create(const QByteArray& qml)
{
    Loaded loaded{std::make_unique<QQmlEngine>(), nullptr, {}};
    GUI::PrepareQmlEngine(*loaded.engine);
    QQmlComponent component(loaded.engine.get());
    // The address is a base for relative names. No folder exists there, so no neighbouring
    // document can supply a type that the imports lack.
    component.setData(qml, QUrl::fromLocalFile(QStringLiteral("/nonexistent/Probe.qml")));
    loaded.object.reset(component.create());
    loaded.errors = component.errorString();
    return loaded;
}

// Turns the address form QML uses into the one QFile takes: qrc:/a/b.svg becomes :/a/b.svg. Any
// other scheme gives an empty path, which then fails the existence or font loading check of the
// caller.
QString ResourcePath(const QUrl& url)
{
    return url.scheme() == u"qrc" ? u':' + url.path() : QString();
}

} // namespace

TEST(GuiModule, ModuleFileHasTheDesignedHeader)
{
    const QStringList lines = ReadLines(QStringLiteral(":/halvoren/gui/qmldir"));
    ASSERT_GE(lines.size(), 6);
    const QStringList header{u"module gui"_qs, u"linktarget HalvorenGUIplugin"_qs, u"optional plugin HalvorenGUIplugin"_qs,
        u"classname guiPlugin"_qs, u"typeinfo HalvorenGUI.qmltypes"_qs, u"prefer :/halvoren/gui/"_qs};
    EXPECT_EQ(lines.mid(0, 6), header);
    // Then the documents, singletons marked, each at its path below the module folder.
    EXPECT_TRUE(lines.contains(u"singleton Colors 1.0 components/DesignSystem/Definitions/Colors.qml"_qs));
    EXPECT_TRUE(lines.contains(u"FontLoaders 1.0 components/DesignSystem/Definitions/FontLoaders.qml"_qs));
    EXPECT_TRUE(lines.contains(u"Types 1.0 components/Types/Types.qml"_qs));
    // The back-reference makes the file name equal the type name: for Colors, group 2 is "Colors"
    // and the path must end in /Colors.qml. Group 3 is the path below the module folder, and it
    // needs at least one folder below components or windows.
    const QRegularExpression document(u"^(singleton )?(\\w+) 1\\.0 ((components|windows)/.*/\\2\\.qml)$"_qs);
    for (const QString& line : lines.mid(6)) {
        if (line.startsWith(u"depends ") || line.startsWith(u"import "))
            continue;
        const auto match = document.match(line);
        EXPECT_TRUE(match.hasMatch()) << line.toStdString();
        EXPECT_TRUE(QFile::exists(u":/halvoren/gui/"_qs + match.captured(3))) << line.toStdString();
    }
}

TEST(GuiModule, DesignSystemFolderFileListsTheFourSingletons)
{
    const QStringList expected{u"singleton Colors Definitions/Colors.qml"_qs,
        u"singleton Elevation Definitions/Elevation.qml"_qs, u"singleton Fonts Definitions/Fonts.qml"_qs,
        u"singleton IconSources Definitions/IconSources.qml"_qs};
    // Compares the whole list, so an added, missing or reordered line fails as well as a changed
    // one. Paths here are relative to the DesignSystem folder, unlike those in the module's own
    // file.
    EXPECT_EQ(ReadLines(QStringLiteral(":/halvoren/gui/components/DesignSystem/qmldir")), expected);
}

// A document that fails to compile or names a type Qt 6.4 lacks fails here.
TEST(GuiModule, EveryDocumentOfTheModuleCreates)
{
    const QStringList lines = ReadLines(QStringLiteral(":/halvoren/gui/qmldir"));
    const QRegularExpression document(u"^(singleton )?(\\w+) 1\\.0 "_qs);
    int documents = 0;
    for (const QString& line : lines.mid(6)) {
        const auto match = document.match(line);
        if (!match.hasMatch())
            continue;
        ++documents;
        const QString type = match.captured(2);
        // An ordinary type is instantiated, as in "probe: Types {}", while a singleton can't be
        // and is named alone, as in "probe: Colors".
        const QByteArray qml = match.captured(1).isEmpty()
            ? "import QtQuick\nimport gui\nItem { property var probe: " + type.toUtf8() + " {} }\n"
            : "import QtQuick\nimport gui\nItem { property var probe: " + type.toUtf8() + " }\n";
        const Loaded loaded = Create(qml);
        EXPECT_TRUE(loaded.object) << type.toStdString() << ": " << loaded.errors.toStdString();
        if (loaded.object) {
            // The outer Item can exist although its probe holds nothing, so the value itself must
            // be an object.
            EXPECT_TRUE(loaded.object->property("probe").value<QObject*>()) << type.toStdString();
        }
    }
    // Without this floor an unreadable or empty module file would pass, as the loop would have
    // nothing to check.
    EXPECT_GE(documents, 6);
}

TEST(GuiModule, EveryIconAndImageAddressResolves)
{
    const Loaded loaded = Create("import QtQuick\nimport gui\nItem { property var sources: IconSources }\n");
    ASSERT_TRUE(loaded.object) << loaded.errors.toStdString();
    const auto* sources = loaded.object->property("sources").value<QObject*>();
    ASSERT_TRUE(sources);
    int addresses = 0;
    for (const char* group : {"chips", "drawings", "filled", "outline", "images"}) {
        const auto* entries = sources->property(group).value<QObject*>();
        ASSERT_TRUE(entries) << group;
        const QMetaObject* meta = entries->metaObject();
        // Starting at the offset leaves out inherited properties such as objectName, which hold no
        // address.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            const QString path = ResourcePath(property.read(entries).toUrl());
            const std::string where = std::string(group) + "." + property.name() + " " + path.toStdString();
            ++addresses;
            ASSERT_TRUE(QFile::exists(path)) << where;
            // The file is decoded as well as found, so a damaged or wrongly named resource fails
            // too.
            if (path.endsWith(u".svg"))
                EXPECT_TRUE(QSvgRenderer(path).isValid()) << where;
            else
                EXPECT_FALSE(QImage(path).isNull()) << where;
        }
    }
    // The terms follow the order of the groups above and add up to 155. Adding or removing an
    // entry in a group means changing its term.
    EXPECT_EQ(addresses, 2 + 3 + 82 + 45 + 23);
}

TEST(GuiModule, EveryFontLoadsUnderItsFamily)
{
    const struct {
        const char* loader;
        const char* family;
    } cases[] = {
        {"ui_sans_regular", "Inter"},
        {"ui_sans_medium", "Inter"},
        {"ui_sans_semibold", "Inter"},
        {"accent_sans_regular", "DejaVu Sans"},
        {"accent_sans_bolder", "DejaVu Sans"},
        {"accent_sans_mono_regular", "DejaVu Sans Mono"},
    };
    const Loaded loaded = Create("import QtQuick\nimport gui\nFontLoaders {}\n");
    ASSERT_TRUE(loaded.object) << loaded.errors.toStdString();
    for (const auto& c : cases) {
        auto* loader = loaded.object->property(c.loader).value<QObject*>();
        ASSERT_TRUE(loader) << c.loader;
        const QString path = ResourcePath(loader->property("source").toUrl());
        // Registers the file directly rather than asking the loader for its state, so the family
        // names come from the font itself. A file that is no usable font gives -1.
        const int id = QFontDatabase::addApplicationFont(path);
        ASSERT_GE(id, 0) << c.loader << " " << path.toStdString();
        // Weights of one typeface must share a family: the regular, medium and semibold files each
        // have to answer to "Inter".
        EXPECT_TRUE(QFontDatabase::applicationFontFamilies(id).contains(QString::fromUtf8(c.family)))
            << c.loader << ": " << QFontDatabase::applicationFontFamilies(id).join(u',').toStdString();
    }
}

// The speaker test's sound: PCM the players read (48 kHz, 16-bit stereo), audible, not clipped, short.
TEST(GuiModule, TestSoundIsAShortAudiblePcmWave)
{
    QFile file(u":/halvoren/gui/resources/media/test-playback.wav"_qs);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray wav = file.readAll();
    // Guards the fixed offsets read below, which assume a 44-byte header with at least some data
    // after it.
    ASSERT_GT(wav.size(), 44);
    auto u16 = [&](int at) { return qFromLittleEndian<quint16>(wav.constData() + at); };
    auto u32 = [&](int at) { return qFromLittleEndian<quint32>(wav.constData() + at); };
    EXPECT_EQ(wav.left(4), "RIFF");
    // Covers the form type and the first chunk's name in one comparison, so the format chunk has
    // to come first.
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(u16(20), 1);      // PCM
    EXPECT_EQ(u16(22), 2);      // channels
    EXPECT_EQ(u32(24), 48000u); // rate
    EXPECT_EQ(u16(34), 16);     // bits
    // The data chunk must follow the format chunk directly; an extra chunk between them would
    // shift the samples away from offset 44.
    EXPECT_EQ(wav.mid(36, 4), "data");
    const quint32 bytes = u32(40);
    // The stated data size must reach exactly to the end of the file. The sample loop below relies
    // on this to stay inside the array.
    ASSERT_EQ(qsizetype(44 + bytes), wav.size());
    // A frame is 4 bytes, two channels of two bytes each, so the limits of 0.5 and 3 seconds stand
    // for 96000 and 576000 bytes.
    const double seconds = bytes / (48000.0 * 4);
    EXPECT_GE(seconds, 0.5);
    EXPECT_LE(seconds, 3.0);
    int peak = 0;
    // Steps through the samples of both channels alike. Widening to int before taking the absolute
    // value lets -32768 become 32768 instead of overflowing.
    for (quint32 i = 0; i < bytes; i += 2)
        peak = std::max(peak, std::abs(int(qFromLittleEndian<qint16>(wav.constData() + 44 + i))));
    // Integer division gives 8191, so the loudest sample must reach at least 8192, about a quarter
    // of full scale.
    EXPECT_GT(peak, 32767 / 4);
    // A sample at either end of the range, 32767 or -32768, counts as clipped.
    EXPECT_LT(peak, 32767);
}
