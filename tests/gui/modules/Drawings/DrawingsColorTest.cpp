// Colours of drawings as they travel ("rgba(" texts) and the tool state as it is saved and loaded.
#include <gtest/gtest.h>

#include "config/Configuration.h"
#include "modules/Drawings/DrawingsColor.h"
#include "modules/Drawings/DrawingsToolState.h"

namespace {

TEST(DrawingsColorTest, ColourTexts)
{
    struct Case {
        const char* text;
        bool valid;
        QColor colour;
    };
    // An alpha of 0.5 gives 127.5, rounded to 128. Numbers out of range are clamped, 300 to 255
    // and 2.0 to 1, but a missing alpha or a nan makes the whole text invalid. QColor itself would
    // accept "red" and would read eight digits with alpha first, so neither can be left to its own
    // parser.
    const std::vector<Case> cases{
        {"rgba(255, 255, 255, 1.000000)", true, QColor(255, 255, 255, 255)},
        {"rgba(10,20,30,0.5)", true, QColor(10, 20, 30, 128)},
        {"rgba(300, 0, 0, 2.0)", true, QColor(255, 0, 0, 255)},
        {"rgba(1, 2, 3)", false, {}},
        {"rgba(1, 2, 3, nan)", false, {}},
        {"#ff0000", true, QColor(255, 0, 0)},
        {"#000", true, QColor(0, 0, 0)},
        // Eight digits in the order ToHexString writes: red, green, blue, alpha.
        {"#11223344", true, QColor(0x11, 0x22, 0x33, 0x44)},
        {"#010203FF", true, QColor(1, 2, 3, 255)},
        {"#", false, {}},
        {"red", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        const DrawingsColor colour = DrawingsColor::FromString(c.text);
        EXPECT_EQ(colour.isValid(), c.valid) << c.text;
        if (c.valid) {
            // Compares the packed 8-bit channels, as QColor's equality also looks at how a colour
            // is represented.
            EXPECT_EQ(colour.rgba(), c.colour.rgba()) << c.text;
        }
    }
    EXPECT_EQ(DrawingsColor(QColor(255, 255, 255)).ToRgbaString(), "rgba(255, 255, 255, 1.000000)");
    // A default colour is written as opaque black.
    EXPECT_EQ(DrawingsColor().ToRgbaString(), "rgba(0, 0, 0, 1.000000)");
    // The integer holds red in its highest byte and alpha in its lowest: 0x11 is red, 0x44 alpha.
    EXPECT_EQ(DrawingsColor::FromInt(0x11223344).ToHexString(), "#11223344");
    const DrawingsColor translucent(QColor(200, 100, 50, 128));
    EXPECT_EQ(DrawingsColor::FromString(translucent.ToHexString()).rgba(), translucent.rgba()) << "a hex text reads back";
}

TEST(DrawingsColorTest, ToolStateSavesAndLoads)
{
    DrawingsToolState defaults;
    // Set to true beforehand, so that a Load which touched the flag would show.
    defaults.drawingEnabled = true;
    // Load succeeds with nothing saved and fills in the defaults.
    ASSERT_TRUE(defaults.Load());
    EXPECT_TRUE(defaults.drawingEnabled) << "not saved, not loaded";
    EXPECT_EQ(defaults.complexShape, DrawingsShapeType::Square);
    EXPECT_EQ(defaults.pencilStrokeWidth, 10);
    EXPECT_EQ(defaults.fontFamilyName, "Arial");
    EXPECT_EQ(defaults.fontSize, 32);
    EXPECT_EQ(defaults.primaryColor, QColor(0x5C, 0x41, 0xFF));
    EXPECT_EQ(defaults.secondaryColor, QColor(255, 255, 255));

    DrawingsToolState state = defaults;
    state.complexShape = DrawingsShapeType::Dash;
    state.fontFamilyName = "Georgia";
    state.primaryColor = QColor(10, 20, 30, 128);
    ASSERT_TRUE(state.Save());
    DrawingsToolState loaded;
    loaded.Load();
    EXPECT_EQ(loaded.complexShape, DrawingsShapeType::Dash);
    EXPECT_EQ(loaded.fontFamilyName, "Georgia");
    EXPECT_EQ(loaded.primaryColor, QColor(10, 20, 30)) << "saved colours come back opaque";
    // 7 is a shape outside the remembered group, so loading falls back to Square. It follows 3,
    // which left Dash in loaded, so the Square seen is not a leftover.
    for (const auto& [stored, expected] : std::vector<std::pair<int, DrawingsShapeType>>{
             {1, DrawingsShapeType::Square}, {3, DrawingsShapeType::Dash}, {7, DrawingsShapeType::Square}}) {
        Halvoren::Configuration::SetPropertyInt("DrawingsToolState.ComplexSelectedShape", stored);
        loaded.Load();
        EXPECT_EQ(loaded.complexShape, expected) << stored;
    }
}

} // namespace
