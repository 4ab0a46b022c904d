/*
 * Checks the colours, fonts and images that the UI library hands out against values written down
 * here. A colour is looked up in a process-wide catalogue first and then in built-in fallbacks, so
 * the fixture resets the catalogue after its tests, and the palette table is matched to the enum
 * by position. Font registration lasts for the whole process too, so its counts are compared with
 * a starting count or taken once everything is registered. Lookups that end the program run in
 * child processes.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "HalvorenUI/Assets/Colors.h"
#include "HalvorenUI/Assets/Fonts.h"
#include "HalvorenUI/Assets/Images.h"

using namespace HalvorenUI;

namespace AssetsTest {

// The palette as the design gives it, in declaration order.
struct Expected {
    const char* name;
    double red, green, blue, alpha;
};
const Expected kPalette[] = {
    {"accountViewBackground", 1, 1, 1, 0.2},
    {"actionButton", 0.07, 0.07, 0.07, 1},
    {"actionButtonHover", 0.11, 0.11, 0.11, 1},
    {"actionButtonText", 1, 1, 1, 1},
    {"animationColor", 1, 1, 1, 1},
    {"appIntegrationSettingsBackground", 0.258824, 0.258824, 0.258824, 1},
    {"appIntegrationWindowHeaderBackground", 0.039216, 0.039216, 0.039216, 1},
    {"windowMinimizeBackgroundHover", 1, 0.596078, 0, 1},
    {"windowMinimizeBorder", 0.694118, 0.694118, 0.694118, 0.8},
    {"windowMinimizeBorderHover", 1, 0.717647, 0.301961, 1},
    {"childSectionBackground", 0.184314, 0.184314, 0.184314, 1},
    {"confirmActionButton", 0.98, 0.173, 0.012, 1},
    {"confirmActionButtonHover", 0.639, 0.18, 0.098, 1},
    {"contrastActionButtonHover", 1, 1, 1, 0.7},
    {"disabledActionButton", 0.251, 0.212, 0.212, 1},
    {"disabledActionButtonHover", 0.251, 0.251, 0.251, 1},
    {"disabledTitleText", 0.592157, 0.592157, 0.592157, 1},
    {"dividerBackground", 1, 1, 1, 0.08},
    {"drawPanel", 0.145098, 0.145098, 0.145098, 1},
    {"drawToolSecondaryMenu", 0.212, 0.212, 0.212, 1},
    {"dropFilesActiveBackground", 0.32549, 0.32549, 0.32549, 1},
    {"dropFilesActiveStrokeBackground", 0.470588, 0.823529, 0.470588, 1},
    {"dropFilesBackground", 0.207843, 0.207843, 0.207843, 1},
    {"dropFilesStrokeBackground", 0.6, 0.6, 0.6, 1},
    {"error", 0.827, 0.184, 0.184, 1},
    {"goLiveText", 1, 1, 1, 0.87},
    {"hoverWhite", 1, 1, 1, 0.08},
    {"hoverWhiteSelected", 1, 1, 1, 0.16},
    {"liveRoomAnimationBorder", 0.988, 0.173, 0.012, 1},
    {"liveRoomOverlayBackground", 0, 0, 0, 0.5},
    {"loginBlurredBackground", 1, 1, 1, 0.06},
    {"mainBackgound", 0.071, 0.071, 0.071, 1},
    {"microphoneLevelEnd", 0.058824, 0.431373, 0.54902, 1},
    {"microphoneLevelMedium", 0.196078, 0.752941, 0.65098, 1},
    {"microphoneLevelStart", 0.435294, 0.698039, 0.682353, 1},
    {"microphoneLevel", 0.451, 0.804, 0.447, 1},
    {"microphoneLevelBackground", 1, 1, 1, 0.16},
    {"missingColor", 0.8, 0, 0, 1},
    {"modalActionButtonText", 0, 0, 0, 1},
    {"modalActionButtonTextDisabled", 0.545098, 0.545098, 0.545098, 1},
    {"modalConfirmActionButton", 1, 1, 1, 1},
    {"modalConfirmActionButtonDisabled", 0.368627, 0.368627, 0.368627, 1},
    {"modalConfirmActionButtonDisabledHover", 0.368627, 0.368627, 0.368627, 1},
    {"modalConfirmActionButtonHover", 0.92549, 0.92549, 0.92549, 1},
    {"modalSelectedItemBackground", 0.521569, 0.521569, 0.521569, 1},
    {"modalWindowBackground", 0.180392, 0.180392, 0.180392, 1},
    {"modalWindowSecondaryBackground", 0.258824, 0.258824, 0.258824, 1},
    {"modalGradient1", 0, 0, 0, 1},
    {"modalGradient2", 1, 1, 1, 0.31},
    {"modalGradient3", 0, 0, 0, 1},
    {"modalGradient4", 1, 1, 1, 0.12},
    {"passwordStrengthReasonable", 1, 1, 0, 1},
    {"passwordStrengthStrong", 0, 1, 0, 1},
    {"passwordStrengthWeak", 1, 0, 0, 1},
    {"roomGradientEnd", 0.016, 0.012, 0.016, 0.6},
    {"roomGradientStart", 0.247059, 0.294118, 0.317647, 1},
    {"sectionBackground", 0.145098, 0.145098, 0.145098, 1},
    {"sectionTitle", 0.545, 0.545, 0.545, 1},
    {"sliderColor", 0.988, 0.173, 0.012, 1},
    {"smallTextColor", 1, 1, 1, 0.6},
    {"socialButtonBorder", 0.694118, 0.694118, 0.694118, 0.5},
    {"statsBackground", 0, 0, 0, 0.6},
    {"metadataHeadingText", 1, 1, 1, 0.5},
    {"metadataNonoptimal", 1, 0.764198, 0.371359, 1},
    {"metadataOptimal", 0.023529, 1, 0, 1},
    {"metadataText", 1, 1, 1, 1},
    {"metadataTitleText", 1, 1, 1, 0.87},
    {"metadataUnavailableText", 1, 1, 1, 0.5},
    {"subSectionBackground", 0.180392, 0.180392, 0.180392, 1},
    {"subtitleText", 0.671, 0.671, 0.671, 1},
    {"success", 0.22, 0.557, 0.235, 1},
    {"successAction", 0.454902, 0.803922, 0.447059, 1},
    {"successActionHover", 0.411765, 0.784314, 0.411765, 1},
    {"textStatus", 1, 1, 1, 0.16},
    {"textStatusHover", 0, 0, 0, 0.36},
    {"thumbnailsWindowBackground", 0.258824, 0.258824, 0.258824, 1},
    {"titleText", 1, 1, 1, 1},
    {"tooltipBackground", 0.360784, 0.360784, 0.360784, 1},
    {"trasparentWhite", 1, 1, 1, 0.08},
    {"userItemActive", 1, 1, 1, 0.12},
    {"warning", 0.960784, 0.486275, 0, 1},
};

bool Near(const QColor& color, const Expected& e)
{
    constexpr double kTolerance = 0.0005;
    return std::abs(color.redF() - e.red) < kTolerance && std::abs(color.greenF() - e.green) < kTolerance
           && std::abs(color.blueF() - e.blue) < kTolerance && std::abs(color.alphaF() - e.alpha) < kTolerance;
}

struct CatalogueFixture : ::testing::Test {
    // The catalogue outlives a test, so it is reset even when an ASSERT leaves the body early.
    // Otherwise the titleText override below could reach whichever test runs next.
    void TearDown() override { ColorCatalogue::use(QString()); }
};

TEST_F(CatalogueFixture, WithoutACatalogueEveryColourIsItsFallback)
{
    ColorCatalogue::use(QString());
    // An ASSERT, since the loop indexes kPalette up to kColorAssetCount and would read past its
    // end if the enum had more entries than the table.
    ASSERT_EQ(std::size(kPalette), std::size_t(kColorAssetCount));
    for (int i = 0; i < kColorAssetCount; ++i) {
        const Expected& e = kPalette[i];
        // The enum value doubles as the row number, so a colour inserted in the middle of the enum
        // needs its row at the same place here, or the rows after it are compared with their
        // neighbours.
        const auto asset = ColorAsset(i);
        EXPECT_EQ(rawValue(asset), e.name);
        EXPECT_EQ(colorAssetFromRawValue(e.name), asset) << e.name;
        EXPECT_TRUE(Near(rawColor(asset), e)) << e.name;
        EXPECT_TRUE(Near(color(asset), e)) << e.name;
        // colorFromAsset answers for the catalogue alone and is empty here, while color() goes on
        // to the fallback.
        EXPECT_EQ(colorFromAsset(asset), std::nullopt) << e.name;
    }
    EXPECT_EQ(Colors::titleText(), QColor::fromRgbF(1, 1, 1, 1));
    EXPECT_TRUE(Near(Colors::hoverWhite(), {"hoverWhite", 1, 1, 1, 0.08}));
    EXPECT_TRUE(Near(Colors::mainBackgound(), {"mainBackgound", 0.071, 0.071, 0.071, 1}));
    EXPECT_TRUE(Near(Colors::missingColor(), {"missingColor", 0.8, 0, 0, 1}));
    EXPECT_TRUE(Near(Colors::trasparentWhite(), {"trasparentWhite", 1, 1, 1, 0.08}));
}

TEST_F(CatalogueFixture, ACatalogueOverridesItsSetsAndLeavesTheOthersToTheirFallbacks)
{
    QTemporaryDir folder;
    QFile file(folder.filePath("colors.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One usable entry and two malformed ones: hoverWhite has a channel above 1, and warning is a
    // string where an array of four numbers is expected.
    file.write(R"({"titleText": [0, 0.5, 1, 1], "hoverWhite": [2, 0, 0, 1], "warning": "orange"})");
    // Closing flushes QFile's buffer, so the catalogue finds the whole text on disk.
    file.close();
    ColorCatalogue::use(file.fileName());
    EXPECT_EQ(Colors::titleText(), QColor::fromRgbF(0, 0.5f, 1, 1));
    EXPECT_EQ(colorFromAsset(ColorAsset::titleText), QColor::fromRgbF(0, 0.5f, 1, 1));
    // Malformed entries read as missing sets.
    EXPECT_TRUE(Near(Colors::hoverWhite(), {"hoverWhite", 1, 1, 1, 0.08}));
    EXPECT_EQ(colorFromAsset(ColorAsset::warning), std::nullopt);
    for (int i = 0; i < kColorAssetCount; ++i) {
        const Expected& e = kPalette[i];
        // titleText is the one set the file overrides. Wrapping the name in QByteArray compares
        // the characters, not the pointers.
        if (QByteArray(e.name) != "titleText") {
            EXPECT_TRUE(Near(color(ColorAsset(i)), e)) << e.name;
        }
    }
    // Switching to a file that does not exist also drops what the previous one gave: titleText
    // goes from (0, 0.5, 1) back to white.
    ColorCatalogue::use(folder.filePath("missing.json"));
    EXPECT_EQ(Colors::titleText(), QColor::fromRgbF(1, 1, 1, 1));
}

TEST(AssetsTest, NamesMatchExactly)
{
    // The lookup is by exact spelling and case. The raw value is "mainBackgound", as in the enum,
    // so that is the key which finds the colour.
    EXPECT_EQ(colorAssetFromRawValue("mainBackgound"), ColorAsset::mainBackgound);
    EXPECT_EQ(colorAssetFromRawValue("TitleText"), std::nullopt);
    EXPECT_EQ(colorAssetFromRawValue("mainBackground"), std::nullopt);
    // Two assets may share a colour and still be separate values, so an asset cannot be told from
    // its colour.
    EXPECT_NE(ColorAsset::modalGradient1, ColorAsset::modalGradient3);
    EXPECT_EQ(rawColor(ColorAsset::modalGradient1), rawColor(ColorAsset::modalGradient3));
}

TEST(AssetsTest, PackedColours)
{
    // Red sits in the highest byte and alpha in the lowest. Opaque red is 0xFF0000FF, where an
    // alpha-first order would give 0xFFFF0000.
    EXPECT_EQ(uint32(QColor::fromRgbF(1, 0, 0, 1)), 0xFF0000FFu);
    EXPECT_EQ(fromUInt32(0xFF0000FFu), QColor::fromRgbF(1, 0, 0, 1));
    // An alpha passed in replaces the one in the low byte: 0x12 is ignored and the green comes out
    // opaque.
    EXPECT_EQ(fromUInt32(0x00FF0012u, 1.0), QColor::fromRgbF(0, 1, 0, 1));
    // Channels are cut, not rounded: 0.5 of 255 is about 127.5 and becomes 0x7F, not 0x80. The
    // colour is not premultiplied either, which would give about 0x40.
    EXPECT_EQ(uint32(QColor::fromRgbF(0.5, 0.5, 0.5, 0.5)), 0x7F7F7F7Fu);
}

TEST(AssetsTest, EveryFaceRegistersOnceAndThePresetsAreMadeOnce)
{
    // An earlier test in the same process may have registered this face already, so the expected
    // count depends on its state beforehand. The three calls below add one registration at most.
    const int before = FontsAssets::registrationCount();
    const FontConvertible& face = FontsAssets::TextMono::regular();
    const bool registeredBefore = face.isRegistered();
    face.font(12);
    face.font(13);
    face.registerFont();
    EXPECT_EQ(FontsAssets::registrationCount(), before + (registeredBefore ? 0 : 1));
    EXPECT_TRUE(face.isRegistered());
    // Comparing addresses shows that the preset is one kept object, not an equal font built on
    // every call.
    EXPECT_EQ(&Fonts::titleFont(), &Fonts::titleFont());
    EXPECT_EQ(Fonts::titleFont().pointSizeF(), 16);
    EXPECT_TRUE(Fonts::detailsFont().italic());
    FontsAssets::registerAllCustomFonts();
    FontsAssets::registerAllCustomFonts();
    // An absolute count is possible here whatever ran before, because all ten faces are registered
    // by now and the second call added none.
    EXPECT_EQ(FontsAssets::registrationCount(), 10);
    ASSERT_EQ(FontsAssets::allCustomFonts().size(), 10u);
    for (const FontConvertible& font : FontsAssets::allCustomFonts()) {
        // The name is the family without its spaces, a hyphen and the style, as in Inter-Medium.
        // The family is copied into a QString first because remove() changes the string it is
        // called on.
        EXPECT_EQ(font.name, QString(font.family).remove(' ') + '-' + font.styleName()) << qPrintable(font.name);
        EXPECT_TRUE(font.path == font.name + ".ttf" || font.path == font.name + ".otf") << qPrintable(font.path);
        EXPECT_TRUE(font.isRegistered()) << qPrintable(font.name);
    }
    EXPECT_EQ(FontsAssets::Sans::medium().path, "Inter-Medium.otf");
    // fontIfAvailable is the lookup that survives a missing face; the death test below asks font()
    // for the same one and the process stops.
    EXPECT_EQ(FontConvertible({"Missing-Regular", "Missing Family", "Missing-Regular.ttf"}).fontIfAvailable(12), std::nullopt);
}

TEST(AssetsTest, EveryImageIsPresent)
{
    ASSERT_EQ(Images::all().size(), 114u);
    for (const auto& [accessor, name] : Images::all()) {
        EXPECT_TRUE(ImageAsset{name}.resourcePath().has_value()) << qPrintable(name);
        // A path shows only that the resource exists. Drawing it at 16 by 16 shows that it can
        // also be decoded.
        EXPECT_FALSE(ImageAsset{name}.image().pixmap(16, 16).isNull()) << qPrintable(name);
    }
    EXPECT_TRUE(ImageAsset{"ConstructionIcon"}.resourcePath()->endsWith("/ConstructionIcon.svg"));
    EXPECT_FALSE(Images::constructionIcon().isNull());
    EXPECT_TRUE(ImageAsset{"roomBackgroundImage1"}.resourcePath()->endsWith(".png"));
}

TEST(AssetsTest, TintingKeepsTransparency)
{
    QImage mark(4, 4, QImage::Format_ARGB32_Premultiplied);
    mark.fill(Qt::transparent);
    // One opaque black pixel on a transparent ground. Black matters: multiplying it by the tint
    // would leave it black, so red in the result proves that the colour is replaced.
    mark.setPixelColor(1, 1, QColor(0, 0, 0, 255));
    const QImage tintedMark = tinted(mark, QColor(255, 0, 0));
    EXPECT_EQ(tintedMark.pixelColor(1, 1), QColor(255, 0, 0));
    EXPECT_EQ(tintedMark.pixelColor(0, 0).alpha(), 0);
    // The source keeps its pixel, so tinting must work on an image of its own.
    EXPECT_EQ(mark.pixelColor(1, 1), QColor(0, 0, 0));
}

TEST(AssetsDeathTest, AMissingImageOrFaceStopsTheProcess)
{
    // The threadsafe style runs the test binary afresh for the child, so the child does not
    // continue from a fork of a process that may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The message is a regular expression matched against what the child writes to stderr, hence
    // the escaped full stop here and the escaped brackets below.
    EXPECT_DEATH(ImageAsset{"noSuchImage"}.image(), "Unable to load image asset named noSuchImage\\.");
    EXPECT_DEATH(FontConvertible({"Missing-Regular", "Missing Family", "Missing-Regular.ttf"}).font(12),
                 "Unable to initialize font 'Missing-Regular' \\(Missing Family\\)");
}

} // namespace AssetsTest
