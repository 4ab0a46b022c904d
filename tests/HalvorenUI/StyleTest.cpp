/*
 * Checks that styles change a widget in written order, that identifiers turn into dotted names
 * which reach the widget, and that a layer paints behind a view. Styles are tried on labels whose
 * text records the order in which they ran. Identifiers are first compared as strings, then
 * applied to a widget and read back through its names, its stored role and Qt's accessibility
 * interface. The layer is judged by the pixels of a grabbed image.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include "HalvorenUI/Style/AccessibilityIdentifier.h"
#include "HalvorenUI/Style/Layer.h"
#include "HalvorenUI/Style/ViewStyle.h"

using namespace HalvorenUI;

namespace StyleTest {

TEST(StyleTest, StylesApplyInTheOrderWritten)
{
    using Style = ViewStyle<QLabel>;
    // Each style appends its letter, so the final text shows the order of application. The lambda
    // keeps only the pointer, which is enough because string literals live as long as the program.
    auto append = [](const char* part) { return Style{[part](QLabel& l) { l.setText(l.text() + part); }}; };
    const Style a = append("A"), b = append("B"), c = append("C");
    struct Case {
        const char* name;
        Style style;
        const char* text;
    };
    // The left operand runs first, so b + a gives "BA". An empty composition leaves the label's
    // text empty.
    const Case cases[] = {
        {"compose", a.compose(b), "AB"},
        {"plus", b + a, "BA"},
        {"block", Style::compose({a, b, c}), "ABC"},
        {"empty block", Style::compose({}), ""},
    };
    for (const Case& c : cases) {
        QLabel label;
        // apply hands back the pointer it was given, so a call can stand inside a larger
        // expression.
        EXPECT_EQ(apply(&label, c.style), &label) << c.name;
        EXPECT_EQ(label.text(), c.text) << c.name;
    }
    QLabel label;
    style(label, a + c);
    EXPECT_EQ(label.text(), "AC");
}

TEST(StyleTest, IdentifiersAreDottedNamesWithoutQuotes)
{
    struct Case {
        AccessibilityIdentifier id;
        const char* expected;
    };
    // The parts are joined by dots, with an optional value in parentheses at the end. Only the
    // quotes are removed from that value: label: "a b" becomes (label: a b).
    const Case cases[] = {
        {{"HalvorenUI", {"Identifiers"}, "closeButton"}, "HalvorenUI.Identifiers.closeButton"},
        {{"HalvorenCoreWrapper", {"Accessibility", "PreLiveRoom"}, "joinButton"},
         "HalvorenCoreWrapper.Accessibility.PreLiveRoom.joinButton"},
        {{"Halvoren_Studio", {"Accessibility", "Window"}, "main"}, "Halvoren_Studio.Accessibility.Window.main"},
        {{"HalvorenUI", {"Tabs"}, "tab", QStringLiteral("\"Chat\"")}, "HalvorenUI.Tabs.tab(Chat)"},
        {{"HalvorenUI", {"Tabs"}, "tab", QStringLiteral("label: \"a b\"")}, "HalvorenUI.Tabs.tab(label: a b)"},
        {Identifiers::windowHeaderCloseButton(), "HalvorenUI.Identifiers.WindowHeader.closeButton"},
        {Identifiers::galleryWindow(), "HalvorenUI.Identifiers.Gallery.window"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.id.identifier(), c.expected);
    // Same case names in other enclosing types differ.
    EXPECT_FALSE(AccessibilityIdentifier("HalvorenUI", {"A"}, "close") == AccessibilityIdentifier("HalvorenUI", {"B"}, "close"));
}

TEST(StyleTest, ApplyingAnIdentifierNamesTheElementAndKeepsAnEarlierRole)
{
    const AccessibilityIdentifier id("HalvorenUI", {"Identifiers"}, "closeButton");
    // A null widget must be accepted; this call has no expectation beyond returning.
    id.apply(nullptr);
    QWidget button;
    id.apply(&button, QAccessible::Button);
    EXPECT_EQ(button.objectName(), "HalvorenUI.Identifiers.closeButton");
    EXPECT_EQ(button.accessibleName(), "HalvorenUI.Identifiers.closeButton");
    EXPECT_EQ(AccessibilityIdentifier::roleOf(&button), QAccessible::Button);
    // Applied without a role, the second identifier replaces the object name but leaves the stored
    // Button role alone.
    AccessibilityIdentifier("HalvorenUI", {"Identifiers"}, "other").apply(&button);
    EXPECT_EQ(AccessibilityIdentifier::roleOf(&button), QAccessible::Button);
    EXPECT_EQ(button.objectName(), "HalvorenUI.Identifiers.other");
    // The role must also come out of Qt's accessibility interface, where assistive tools read it.
    // Qt owns the interface, so it isn't deleted here.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&button);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
}

TEST(StyleTest, ALayerPaintsItsBackgroundAndBorderBeneathTheView)
{
    QWidget view;
    view.resize(40, 30);
    // existing() only looks a layer up, so it has to be asked before of() creates one; later calls
    // to of() return that same layer.
    EXPECT_EQ(Layer::existing(&view), nullptr);
    Layer* layer = Layer::of(&view);
    EXPECT_EQ(Layer::of(&view), layer);
    layer->setBackgroundColor(QColor(10, 200, 30));
    layer->setBorderColor(QColor(250, 0, 0));
    layer->setBorderWidth(2);
    const QImage image = view.grab().toImage();
    // The point (20, 15) is the middle of the 40 by 30 view, well inside the 2 pixel border, while
    // (0, 15) lies on the left border.
    EXPECT_EQ(QColor(image.pixel(20, 15)), QColor(10, 200, 30));
    EXPECT_EQ(QColor(image.pixel(0, 15)).red(), 250);
}

} // namespace StyleTest
