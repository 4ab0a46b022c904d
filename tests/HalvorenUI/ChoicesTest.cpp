// Menu rows and the menu's sizes, segments, tabs and the tab view controller, the drop-files frame under
// synthetic drags, the slider and button title styling: widgets offscreen, events sent directly.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <map>

#include "HalvorenUI/Assets/Colors.h"
#include "HalvorenUI/Assets/Fonts.h"
#include "HalvorenUI/Assets/Images.h"
#include "HalvorenUI/Inputs/ButtonStyling.h"
#include "HalvorenUI/Inputs/DropFilesView.h"
#include "HalvorenUI/Inputs/HalvorenSlider.h"
#include "HalvorenUI/Menus/MenuSelectorViewController.h"
#include "HalvorenUI/Segments/SegmentedControlView.h"
#include "HalvorenUI/Style/Layer.h"
#include "HalvorenUI/Tabs/TabViewController.h"
#include "support/WaitFor.h"

using namespace HalvorenUI;
using Halvoren::Test::WaitFor;

namespace ChoicesTest {

// A menu entry whose answers are plain fields, so that a test can set one property and leave the
// others alone. Besides the protocol's virtual methods it supplies differenceIdentifier and
// isContentEqual, which are not overrides.
struct Entry : MenuItemProtocol {
    QString name;
    QIcon icon;
    bool isDefaultEntry = false;
    bool selected = false;
    std::optional<QString> label;
    std::optional<QFont> ownFont;

    QString title() const override { return name; }
    QIcon image() const override { return icon; }
    bool isDefault() const override { return isDefaultEntry; }
    bool isSelected() const override { return selected; }
    // The qualified call reaches the protocol's own answer; without the qualifier it would call
    // this override again without end. That answer is the "DEFAULT" expected in the cell test.
    QString defaultLabel() const override { return label.value_or(MenuItemProtocol::defaultLabel()); }
    std::optional<QFont> font() const override { return ownFont; }
    // The name is the identity, so entries in one list need different names, as Entries() gives
    // them.
    QString differenceIdentifier() const { return name; }
    // Compares the name and the two flags. Entries that differ only in icon, label or font count
    // as equal in content.
    bool isContentEqual(const Entry& other) const
    {
        return name == other.name && isDefaultEntry == other.isDefaultEntry && selected == other.selected;
    }
};

// Alpha does not excuse the other channels: Qt::transparent is black with alpha 0, so transparent
// white would not match it. The tolerance of 0.01 still separates the two hover colours, whose
// alphas are 0.08 and 0.16.
bool Close(const QColor& a, const QColor& b)
{
    return std::abs(a.redF() - b.redF()) < 0.01 && std::abs(a.greenF() - b.greenF()) < 0.01 &&
           std::abs(a.blueF() - b.blueF()) < 0.01 && std::abs(a.alphaF() - b.alphaF()) < 0.01;
}

TEST(MenuItemCellTest, ConfigurationFollowsTheEntry)
{
    QFont bold = Fonts::titleBoldFont();
    struct Case {
        const char* name;
        Entry entry;
        // showsTag is what the view model is given; imageShown, tagShown, tag and background are
        // what the cell should then show.
        bool showsTag;
        bool imageShown;
        bool tagShown;
        QString tag;
        QColor background;
    };
    Entry plain;
    plain.name = QStringLiteral("Camera");
    // The entries start as copies of plain, or of def for ownLabel, so each row of the table turns
    // on one more property and a failure points to it.
    Entry withImage = plain;
    withImage.icon = Images::checkMark();
    Entry def = plain;
    def.isDefaultEntry = true;
    Entry ownLabel = def;
    ownLabel.label = QStringLiteral("NEW");
    Entry selected = plain;
    selected.selected = true;
    Entry ownFont = plain;
    ownFont.ownFont = bold;
    const Case cases[] = {
        {"plain: no icon, no tag", plain, true, false, false, "DEFAULT", Qt::transparent},
        {"with an icon", withImage, true, true, false, "DEFAULT", Qt::transparent},
        {"default, tags shown", def, true, false, true, "DEFAULT", Qt::transparent},
        {"default, tags off", def, false, false, false, "DEFAULT", Qt::transparent},
        {"its own tag text", ownLabel, true, false, true, "NEW", Qt::transparent},
        {"selected", selected, true, false, false, "DEFAULT", Colors::hoverWhiteSelected()},
        {"its own font", ownFont, true, false, false, "DEFAULT", Qt::transparent},
    };
    for (const Case& c : cases) {
        MenuItemCell cell;
        MenuItemCellViewModel<Entry> model(c.entry, c.showsTag);
        // The model writes the entry into the cell at once; the colour is then checked before the
        // view is shown.
        model.applyViewModel(&cell);
        QWidget* view = cell.view();
        // Before it is shown: a window appearing under the pointer counts as hovered.
        EXPECT_TRUE(Close(Layer::of(view)->backgroundColor(), c.background))
            << c.name << " " << qPrintable(Layer::of(view)->backgroundColor().name(QColor::HexArgb));
        view->resize(300, 56);
        view->show();
        QApplication::processEvents();
        // isHidden tells whether the view itself was hidden, whatever the state of its parents, so
        // it reads the cell's decision directly.
        EXPECT_EQ(!cell.itemImageView()->isHidden(), c.imageShown) << c.name;
        EXPECT_EQ(!cell.defaultTagView()->isHidden(), c.tagShown) << c.name;
        // The tag's text is set even when the tag is hidden, so plain rows expect "DEFAULT" as
        // well.
        EXPECT_EQ(cell.defaultTagLabel()->text(), c.tag) << c.name;
        // The tag is 8 wider than its text and always 24 high: a label wanting 60 gives a tag of
        // 68 by 24. This holds for hidden tags too.
        EXPECT_EQ(cell.defaultTagView()->size(), QSize(cell.defaultTagLabel()->sizeHint().width() + 8, 24)) << c.name;
        EXPECT_EQ(cell.titleLabel()->text(), QStringLiteral("Camera")) << c.name;
        // Compares two yes-or-no answers: the title is in the bold font exactly when the entry
        // brought its own. It relies on the menu's usual title font being different from
        // titleBoldFont.
        EXPECT_EQ(cell.titleLabel()->font() == bold, c.entry.ownFont.has_value()) << c.name;
        // Without an icon the title starts at the row's left inset; with one, 12 after the icon.
        const int titleLeft = cell.titleLabel()->mapTo(view, QPoint(0, 0)).x();
        // With an icon that is 16 of inset, 18 of icon and 12 of gap, so 46. The hidden icon must
        // give up its gap as well, or the other rows would not start at 16.
        EXPECT_EQ(titleLeft, c.imageShown ? 16 + 18 + 12 : 16) << c.name;
        view->hide();
    }
}

TEST(MenuItemCellTest, HoverColoursFollowTheSelection)
{
    struct Case {
        const char* name;
        bool selected;
        QColor rest;
        QColor hovered;
    };
    const Case cases[] = {
        {"unselected", false, Qt::transparent, Colors::hoverWhite()},
        {"selected keeps its colour", true, Colors::hoverWhiteSelected(), Colors::hoverWhiteSelected()},
    };
    for (const Case& c : cases) {
        MenuItemCell cell;
        Entry entry;
        entry.name = QStringLiteral("Row");
        entry.selected = c.selected;
        MenuItemCellViewModel<Entry>(entry, true).applyViewModel(&cell);
        Layer* layer = Layer::of(cell.view());
        // The tracking state is told directly that the pointer came in, so the test does not
        // depend on where the real pointer is. The colour is waited for because it need not arrive
        // within the call.
        cell.trackingViewState()->onMouseEntered();
        EXPECT_TRUE(WaitFor([&] { return Close(layer->backgroundColor(), c.hovered); })) << c.name;
        cell.trackingViewState()->onMouseExited();
        EXPECT_TRUE(WaitFor([&] { return Close(layer->backgroundColor(), c.rest); })) << c.name;
    }
}

TEST(MenuItemCellTest, ARowIsTheSectionWideAnd56High)
{
    CollectionView view;
    view.resize(300, 200);
    auto layout = std::make_unique<CollectionViewFlowLayout>();
    // The two tens are the side insets: 300 wide less 10 on each side leaves the 280 expected
    // below. The view's height of 200 plays no part in the row's 56.
    layout->sectionInset = {0, 10, 0, 10};
    view.setCollectionViewLayout(std::move(layout));
    Entry entry;
    entry.name = QStringLiteral("Row");
    EXPECT_EQ(MenuItemCellViewModel<Entry>(entry, true).sizeForItem(&view, {0, 0}), QSizeF(280, 56));
}

std::vector<Entry> Entries(int count)
{
    std::vector<Entry> entries;
    for (int i = 0; i < count; ++i) {
        Entry entry;
        entry.name = QStringLiteral("Entry %1").arg(i);
        // Exactly one default entry, the first, so a list from here has one row that could show a
        // tag.
        entry.isDefaultEntry = i == 0;
        entries.push_back(entry);
    }
    return entries;
}

TEST(MenuSelectorTest, TheListsHeightAndItsScrolling)
{
    MenuSelectorViewController<Entry> scrolling(Entries(10), true, true, {});
    // Ten rows of 56. Replacing the items with three must bring the height down to 168 in the same
    // controller, without building a new one.
    EXPECT_EQ(scrolling.collectionView()->contentHeight, 560);
    EXPECT_NE(scrolling.view()->findChild<QScrollArea*>(), nullptr);
    EXPECT_EQ(scrolling.collectionViewDriver()->viewModels().size(), 10u);
    scrolling.setItems(Entries(3), {});
    EXPECT_EQ(scrolling.collectionView()->contentHeight, 168);

    MenuSelectorViewController<Entry> fixed(Entries(4), false, false, {});
    // The list that does not scroll carries no content height; its size comes from the collection
    // view itself, 4 rows of 56 making 224.
    EXPECT_FALSE(fixed.collectionView()->contentHeight);
    EXPECT_EQ(fixed.view()->findChild<QScrollArea*>(), nullptr);
    fixed.view()->resize(240, 400);
    // The collection view is sized by hand as well, so that its rows exist and visibleItems() can
    // be walked without showing a window.
    fixed.collectionView()->resize(240, 400);
    EXPECT_EQ(fixed.collectionView()->intrinsicContentSize().height(), 4 * 56);
    // No row shows its tag with tags off, the default one neither.
    for (CollectionViewItem* item : fixed.collectionView()->visibleItems())
        EXPECT_TRUE(static_cast<MenuItemCell*>(item)->defaultTagView()->isHidden());
}

TEST(MenuSelectorTest, ThePanelHangsUnderTheViewCutByTheScreen)
{
    QWidget window;
    window.setGeometry(100, 100, 400, 300);
    auto* anchor = new QWidget(&window);
    anchor->setGeometry(20, 30, 100, 40);
    // Not on screen: no panel.
    EXPECT_FALSE(MenuSelectorViewControllerBase::panelFrame(anchor, 200, {}, 560, QRect(0, 0, 1920, 1080)));
    window.show();
    ASSERT_TRUE(WaitFor([&] { return window.isVisible(); }));
    // The point just under the anchor's left edge, which is 40 high. It is taken after the window
    // is shown, since a window manager may have moved it; left at (100, 100), it is (120, 170).
    const QPoint under = anchor->mapToGlobal(QPoint(0, 40));
    struct Case {
        const char* name;
        QPoint offset;
        QRect area;
        QRect frame;
    };
    // The width stays 200 and only the height gives way. With the panel's top at y 170, an area
    // ending at 470 leaves 300 of the 560, and one ending at 730 leaves all of it. The last row
    // guards against an error of one, as QRect::bottom() is one less than top plus height.
    const Case cases[] = {
        {"room enough", {}, {0, 0, 1920, 1080}, {under, QSize(200, 560)}},
        {"offset", {5, 8}, {0, 0, 1920, 1080}, {under + QPoint(5, 8), QSize(200, 560)}},
        {"cut at the bottom", {}, {0, 0, 1920, under.y() + 300}, {under, QSize(200, 300)}},
        {"ending exactly there", {}, {0, 0, 1920, under.y() + 560}, {under, QSize(200, 560)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MenuSelectorViewControllerBase::panelFrame(anchor, 200, c.offset, 560, c.area), c.frame) << c.name;
}

TEST(MenuSelectorTest, ShownInsideAViewItFadesInAndLeavesWhenHidden)
{
    QWidget window;
    window.resize(400, 400);
    // Declared after the window and so destroyed before it, while the window that its view was put
    // into still exists.
    HalvorenBase::ViewController parent;
    QWidget* container = parent.view();
    container->setParent(&window);
    container->setGeometry(0, 0, 400, 400);
    window.show();
    ASSERT_TRUE(WaitFor([&] { return container->isVisible(); }));
    auto* menu = new MenuSelectorViewController<Entry>(Entries(3), false, true, {});
    // The caller supplies the constraints once both views are known. They fix left, top and width;
    // the height is left to the menu.
    menu->show(&parent, [](QWidget* into, QWidget* view) {
        return Constraints{makeConstraint(view, Attribute::left, Relation::equal, into, Attribute::left, 1, 20),
                           makeConstraint(view, Attribute::top, Relation::equal, into, Attribute::top, 1, 20),
                           makeConstraint(view, Attribute::width, Relation::equal, 240)};
    });
    EXPECT_EQ(menu->parentViewController(), &parent);
    EXPECT_EQ(menu->view()->parentWidget(), container);
    Layer* layer = Layer::of(menu->view());
    EXPECT_TRUE(WaitFor([&] { return menu->view()->isVisible() && layer->opacity() == 1.0; }));
    menu->hide();
    // Leaving the parent is the last thing to wait for. The checks that follow do not wait, so by
    // then the view must already be hidden, detached and fully faded.
    EXPECT_TRUE(WaitFor([&] { return menu->parentViewController() == nullptr; }));
    EXPECT_TRUE(menu->view()->isHidden());
    EXPECT_EQ(menu->view()->parentWidget(), nullptr);
    // The opacity stays at zero after hiding, which is what lets the next show start its fade from
    // nothing.
    EXPECT_EQ(layer->opacity(), 0.0);
    // A later show fades in afresh.
    MenuAnimation::show(menu->view());
    EXPECT_TRUE(WaitFor([&] { return layer->opacity() == 1.0; }));
    EXPECT_FALSE(menu->view()->isHidden());
    // Hiding takes the menu out of its parent but does not destroy it, and its view no longer has
    // a parent widget either, so the test frees it.
    delete menu;
}

// Segments.

void Click(QWidget* view)
{
    // Sends press and release before returning, so callers can check the effects of a click on the
    // next line. The widget needs its size by then, as the point is the centre of its rectangle.
    QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center());
}

TEST(SegmentItemViewTest, AClickTogglesThenReports)
{
    struct Case {
        const char* name;
        bool selectedBefore;
        bool handler;
    };
    const Case cases[] = {{"unselected", false, true}, {"selected", true, true}, {"no handler", false, false}};
    for (const Case& c : cases) {
        std::vector<bool> seen;
        SegmentItemView* view = nullptr;
        SegmentItemView segment(QStringLiteral("Camera"), c.selectedBefore);
        view = &segment;
        // The handler records the state it finds on being called. An unselected segment must
        // record true; if the report came before the toggle, it would record false.
        if (c.handler)
            segment.setOnAction([&] { seen.push_back(view->isSelected()); });
        segment.resize(120, 40);
        Click(&segment);
        EXPECT_EQ(segment.isSelected(), !c.selectedBefore) << c.name;
        EXPECT_EQ(seen, c.handler ? std::vector<bool>{!c.selectedBefore} : std::vector<bool>{}) << c.name;
        // The colour follows the new state even without a handler, so toggling and drawing do not
        // depend on anyone listening.
        const QColor expected = segment.isSelected() ? Colors::confirmActionButton() : Colors::actionButton();
        EXPECT_TRUE(Close(Layer::of(&segment)->backgroundColor(), expected)) << c.name;
        // Writing the same flag applies the look again and reports nothing.
        segment.setSelected(segment.isSelected());
        EXPECT_EQ(seen.size(), c.handler ? 1u : 0u) << c.name;
    }
    SegmentItemView named(QStringLiteral("A"), false);
    named.setObjectName(QStringLiteral("HalvorenUI.Segment.a"));
    // The accessibility label comes from the object name, not from the title "A".
    EXPECT_EQ(named.accessibilityLabel(), QStringLiteral("HalvorenUI.Segment.a"));
}

using Segments = SegmentedControlView<QString, SegmentItemView>;

// Builds a control over strings. The factory makes every view unselected, so a flag seen later was
// set by the control from its selected item. Without a title the label is hidden, while an empty
// title keeps it shown.
std::unique_ptr<Segments> MakeSegments(std::optional<QString> title, std::function<void(const QString&)> onSelection)
{
    return std::make_unique<Segments>(title, [](const QString& item) { return new SegmentItemView(item, false); },
                                      std::move(onSelection));
}

std::vector<bool> Selected(const Segments& control)
{
    std::vector<bool> flags;
    for (SegmentItemView* view : control.itemViews())
        flags.push_back(view->isSelected());
    return flags;
}

TEST(SegmentedControlTest, APickRebuildsTheRowBeforeItIsReported)
{
    QStringList picked;
    std::unique_ptr<Segments> control;
    // A QPointer turns null when its widget is destroyed, which lets the test see when the
    // replaced view goes.
    QPointer<SegmentItemView> clicked;
    // The callback reads control by reference, so control must be assigned before the first click;
    // setting items and a selection from code does not call it.
    control = MakeSegments(QStringLiteral("Quality"), [&](const QString& item) {
        picked << item;
        // Already rebuilt: the clicked view is replaced, and the new row shows the pick.
        EXPECT_NE(control->itemViews()[0], clicked.data());
        EXPECT_EQ(Selected(*control), (std::vector<bool>{true, false, false}));
    });
    control->setItems({"A", "B", "C"});
    control->setSelectedItem(QStringLiteral("B"));
    EXPECT_EQ(Selected(*control), (std::vector<bool>{false, true, false}));
    control->resize(400, 40);
    control->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(control.get()));
    // A rebuilt row gets its widths only when the layout next runs. Clicking earlier would aim at
    // the centre of a view that has no size yet.
    ASSERT_TRUE(WaitFor([&] { return control->itemViews()[0]->width() > 0; }));
    clicked = control->itemViews()[0];
    Click(clicked);
    EXPECT_EQ(picked, QStringList{"A"});
    // The clicked view is still handling its click while the row is replaced, so it cannot be
    // deleted on the spot.
    EXPECT_EQ(control->selectedItem(), QStringLiteral("A"));
    // The old view goes once its click has returned.
    EXPECT_TRUE(WaitFor([&] { return clicked.isNull(); }));
    // The selected one picked again: reported again.
    ASSERT_TRUE(WaitFor([&] { return control->itemViews()[0]->width() > 0; }));
    // A segment's own click would switch it off, as the segment test shows. The rebuild sets the
    // flag again from the selected item, and the callback's second run checks that A is still on.
    Click(control->itemViews()[0]);
    EXPECT_EQ(picked, QStringList({"A", "A"}));
}

TEST(SegmentedControlTest, SelectionsFromCodeAndRepeatedItems)
{
    int reports = 0;
    auto control = MakeSegments(std::nullopt, [&](const QString&) { ++reports; });
    EXPECT_TRUE(control->titleLabel()->isHidden());
    control->setItems({"A", "B", "A"});
    control->setSelectedItem(QStringLiteral("A"));
    // Selection goes by equality, not by position, so both A views are marked.
    EXPECT_EQ(Selected(*control), (std::vector<bool>{true, false, true}));
    // An unknown item is accepted and marks no view; it neither keeps the old marks nor falls back
    // to the first item.
    control->setSelectedItem(QStringLiteral("Z"));
    EXPECT_EQ(Selected(*control), (std::vector<bool>{false, false, false}));
    control->setSelectedItem(std::nullopt);
    control->setItems({});
    EXPECT_TRUE(control->itemViews().empty());
    // Covers every call above: selecting and replacing items from code stay silent, and reports
    // are kept for clicks.
    EXPECT_EQ(reports, 0);
    // An empty title is shown (as nothing).
    auto titled = MakeSegments(QString(), {});
    EXPECT_FALSE(titled->titleLabel()->isHidden());
}

// Tabs.

struct Tab {
    QString name;
    QString title() const { return name; }
    QIcon image() const { return {}; }
    // Tabs are equal when their names are, which is how the strip finds the selected one and how
    // "Z" can be a tab outside the items.
    bool operator==(const Tab&) const = default;
};

const Tab A{QStringLiteral("A")}, B{QStringLiteral("B")}, C{QStringLiteral("C")};

// Holds a shown strip of 300 by 76 and the tabs it reported. The strip is declared last and so
// destroyed first, while the list its callback writes to is still there.
struct StripFixture : ::testing::Test {
    std::vector<Tab> picked;
    std::unique_ptr<TabControlView<Tab>> strip;
    void Make(std::vector<Tab> items)
    {
        strip = std::make_unique<TabControlView<Tab>>(std::move(items), [this](const Tab& tab) { picked.push_back(tab); });
        strip->resize(300, 76);
        strip->show();
    }
    bool IndicatorAt(int left, int width)
    {
        // The bar takes the bottom 4 of the 76, so its top is 72. The whole rectangle is waited
        // for, since layout and the bar's move may still be under way.
        return WaitFor([&] { return strip->selectionView()->geometry() == QRect(left, 72, width, 4); });
    }
    // The click goes to the ripple view, the part of a tab that takes the mouse. Its address is
    // fetched anew each time, because a change of selection replaces the tab views.
    void ClickTab(int index) { Click(strip->tabViews()[std::size_t(index)]->rippleEffectView()); }
};

TEST_F(StripFixture, TheBarIsUnderTheSelectedTabAndMovesWithAClick)
{
    Make({A, B, C});
    EXPECT_EQ(strip->selectedItem(), A);
    ASSERT_EQ(strip->tabViews().size(), 3u);
    // Three tabs share 300, so the second one runs from 100 to 200.
    EXPECT_TRUE(WaitFor([&] { return strip->tabViews()[1]->geometry() == QRect(100, 0, 100, 76); }));
    EXPECT_TRUE(IndicatorAt(0, 100));
    EXPECT_EQ(strip->tabViews()[0]->titleLabel()->text(), QStringLiteral("A"));

    // A copy of the view pointers. Comparing it later tells whether the row was rebuilt, which the
    // titles could not show.
    const auto before = strip->tabViews();
    ClickTab(1);
    EXPECT_EQ(strip->selectedItem(), B);
    EXPECT_EQ(picked, std::vector<Tab>{B});
    EXPECT_NE(strip->tabViews(), before);
    EXPECT_TRUE(IndicatorAt(100, 100));
    // The selected tab again: reported, not rebuilt.
    const auto rebuilt = strip->tabViews();
    // This differs from the segments, which are replaced even when the selected one is picked
    // again.
    ClickTab(1);
    EXPECT_EQ(picked, (std::vector<Tab>{B, B}));
    EXPECT_EQ(strip->tabViews(), rebuilt);

    // From code: the bar moves, nothing is reported.
    strip->setSelectedItem(C);
    // The third tab starts at 200. The two picks counted next are the two clicks on B, so this
    // move added none.
    EXPECT_TRUE(IndicatorAt(200, 100));
    EXPECT_EQ(picked.size(), 2u);
    // The same items rebuild the row anyway.
    const auto current = strip->tabViews();
    // Equal items are not taken as a reason to skip the rebuild, so pointers to tab views must not
    // be kept across setItems.
    strip->setItems({A, B, C});
    EXPECT_NE(strip->tabViews(), current);
}

TEST_F(StripFixture, ASelectionOutsideTheItemsPutsTheBarUnderTheFirstAndLeavesIt)
{
    Make({A, B, C});
    // The bar is first sent to the third tab, so that finding it at 0 afterwards shows a real
    // move.
    strip->setSelectedItem(C);
    EXPECT_TRUE(IndicatorAt(200, 100));
    strip->setSelectedItem(Tab{QStringLiteral("Z")});
    EXPECT_TRUE(IndicatorAt(0, 100));
    strip->resize(600, 76);
    QApplication::processEvents();
    // At 600 wide the tabs are 200 each, but the bar's target keeps the 100 it had. With no
    // selected tab to follow, a resize does not move or widen it.
    EXPECT_EQ(strip->indicatorTarget(), QRect(0, 72, 100, 4));
}

TEST_F(StripFixture, AnEmptyStripHasNoTabsAndNoBar)
{
    Make({});
    EXPECT_FALSE(strip->selectedItem());
    EXPECT_TRUE(strip->tabViews().empty());
    QApplication::processEvents();
    // No items means no first tab to fall back on, so the bar has no width at all.
    EXPECT_EQ(strip->selectionView()->width(), 0);
}

TEST(TabControlItemViewTest, TitleAloneOrUnderAnIcon)
{
    int clicks = 0;
    TabControlItemView plain(QStringLiteral("Chat"), QIcon(), [&] { ++clicks; });
    plain.resize(100, 76);
    plain.show();
    QApplication::processEvents();
    // An empty icon hides the image view, and the title then takes the full 100 of width.
    EXPECT_TRUE(plain.itemImageView()->isHidden());
    EXPECT_EQ(plain.titleLabel()->geometry().left(), 0);
    EXPECT_EQ(plain.titleLabel()->geometry().width(), 100);
    Click(plain.rippleEffectView());
    EXPECT_EQ(clicks, 1);
    // An empty handler is allowed: the next click must do nothing, and the count stays at 1.
    plain.setOnAction({});
    Click(plain.rippleEffectView());
    EXPECT_EQ(clicks, 1);

    TabControlItemView withIcon(QStringLiteral("Chat"), Images::checkMark());
    withIcon.resize(100, 90);
    withIcon.show();
    QApplication::processEvents();
    // The position is mapped up to the tab because the image view need not be its direct child.
    const QRect icon(withIcon.itemImageView()->mapTo(&withIcon, QPoint(0, 0)), withIcon.itemImageView()->size());
    EXPECT_EQ(icon.size(), QSize(18, 18));
    EXPECT_EQ(icon.top(), 12);
    // The title starts 12 under the icon: 12 above it, 18 of icon and 12 of gap make 42.
    EXPECT_EQ(withIcon.titleLabel()->mapTo(&withIcon, QPoint(0, 0)).y(), 12 + 18 + 12);
}

struct Page : HalvorenBase::ViewController {
    explicit Page(QString name) : name(std::move(name)) {}
    QString name;
};

// Puts a tab controller in a window, with pages made on request and remembered by name. The asked
// list records every request, so a test can tell a page that was asked for from one that is
// showing. The controller is declared last, so it is destroyed before the pages, the window and
// the lists its callback uses.
struct TabPagesFixture : ::testing::Test {
    QWidget window;
    std::map<QString, std::shared_ptr<Page>> pages;
    QStringList asked;
    // When set, each request makes a new page that is not kept in the map, so the controller is
    // its only owner.
    bool freshPages = false;
    std::unique_ptr<TabViewController<Tab>> controller;

    void Make(std::vector<Tab> items)
    {
        // The returns spell out the base pointer type because a lambda with a deduced result needs
        // the same type from each return.
        controller = std::make_unique<TabViewController<Tab>>(std::move(items), [this](const Tab& tab) {
            asked << tab.name;
            std::shared_ptr<HalvorenBase::ViewController> page;
            if (tab.name == QLatin1String("C"))
                return page;  // no page for C
            if (freshPages)
                return std::shared_ptr<HalvorenBase::ViewController>(std::make_shared<Page>(tab.name));
            // A reference into the map: the first request fills the slot, and later ones return
            // the same page.
            auto& kept = pages[tab.name];
            if (!kept)
                kept = std::make_shared<Page>(tab.name);
            return std::shared_ptr<HalvorenBase::ViewController>(kept);
        });
        window.resize(300, 400);
    }
    void Show()
    {
        QWidget* view = controller->view();
        view->setParent(&window);
        view->setGeometry(0, 0, 300, 400);
        window.show();
        ASSERT_TRUE(WaitFor([&] { return view->isVisible(); }));
    }
    // The pages' views in the content area.
    QStringList OnScreen() const
    {
        // Only pages in the map can be listed, in name order. isViewLoaded is asked before view(),
        // so looking does not touch the view of a page that was never shown.
        QStringList names;
        for (const auto& [name, page] : pages)
            if (page->isViewLoaded() && page->view()->parentWidget() == controller->contentView() && !page->view()->isHidden())
                names << name;
        return names;
    }
    void ClickTab(int index)
    {
        auto* strip = static_cast<TabControlView<Tab>*>(controller->tabControlView());
        Click(strip->tabViews()[std::size_t(index)]->rippleEffectView());
    }
};

TEST_F(TabPagesFixture, PagesAreSwappedKeptAndReplaced)
{
    Make({A, B});
    Show();
    // Loading the controller's view asks for the first tab's page by itself, with no click.
    EXPECT_EQ(asked, QStringList{"A"});
    EXPECT_EQ(OnScreen(), QStringList{"A"});
    // The strip takes 76 of the 400, and the content area gets the remaining 324.
    EXPECT_EQ(controller->contentView()->geometry(), QRect(0, 76, 300, 324));

    ClickTab(1);
    EXPECT_EQ(asked, QStringList({"A", "B"}));
    EXPECT_EQ(OnScreen(), QStringList{"B"});
    // The outgoing page is fully detached, from the widget tree and from its controller, yet it
    // lives on in the map and can be put back later.
    EXPECT_EQ(pages["A"]->view()->parentWidget(), nullptr);
    EXPECT_EQ(pages["A"]->parentViewController(), nullptr);
    // The same page again: asked, kept in place.
    ClickTab(1);
    EXPECT_EQ(asked.size(), 3);
    EXPECT_EQ(OnScreen(), QStringList{"B"});
    EXPECT_EQ(controller->contentViewController(), pages["B"].get());

    // From code: the strip moves, the page stays.
    controller->setSelectedItem(A);
    EXPECT_EQ(controller->tabControlView()->selectedItem(), A);
    EXPECT_EQ(OnScreen(), QStringList{"B"});
    EXPECT_EQ(asked.size(), 3);
}

TEST_F(TabPagesFixture, AHandlerWithoutAPageThenASwapLeavesOnePage)
{
    Make({A, B, C});
    Show();
    ClickTab(2);
    // No page for C: A stays on screen, and recorded.
    EXPECT_EQ(OnScreen(), QStringList{"A"});
    // The controller must go on recording A, or the next swap would not know which page to take
    // away and both would stay in the content area.
    EXPECT_EQ(controller->contentViewController(), pages["A"].get());
    ClickTab(1);
    EXPECT_EQ(OnScreen(), QStringList{"B"});
}

TEST_F(TabPagesFixture, NewPagesReplaceTheOldOnEveryClick)
{
    freshPages = true;
    Make({A, B});
    Show();
    // No other owner exists in this mode, so this pointer shows whether the controller really lets
    // go.
    QPointer<HalvorenBase::ViewController> first = controller->contentViewController();
    // Tab 0 is already selected, but the strip reports it again, so the handler is asked and
    // returns a different page.
    ClickTab(0);
    EXPECT_NE(controller->contentViewController(), first.data());
    // The page given up went, as nothing else kept it.
    EXPECT_TRUE(first.isNull());
    // One child left means the old page's view went with it and did not stay under the new one.
    EXPECT_EQ(controller->contentView()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

// Drop files.

struct DropFixture : ::testing::Test {
    QTemporaryDir folder;
    DropFilesView view;
    QStringList reported;

    void SetUp() override
    {
        view.resize(480, 240);
        view.onFileSelected = [this](const QString& path) { reported << path; };
        // The one name that exists on disk, and it is a folder. The other files are never created,
        // so the frame cannot be judging by their contents.
        QDir(folder.path()).mkdir(QStringLiteral("takes.mov"));
    }
    QString Path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }
    std::unique_ptr<QMimeData> Data(const QStringList& names) const
    {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        // Names starting with https: stay remote addresses; the others become local files in the
        // temporary folder.
        for (const QString& name : names)
            urls << (name.startsWith(QLatin1String("https:")) ? QUrl(name) : QUrl::fromLocalFile(folder.filePath(name)));
        data->setUrls(urls);
        return data;
    }
    // Sends the event straight to the view and returns whether it was accepted. The event does not
    // own the data, so the caller keeps it alive, here until the drop has been sent as well.
    bool Enter(const QMimeData* data)
    {
        QDragEnterEvent event(QPoint(20, 20), Qt::CopyAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(&view, &event);
        return event.isAccepted();
    }
    bool Drop(const QMimeData* data)
    {
        QDropEvent event(QPointF(20, 20), Qt::CopyAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(&view, &event);
        return event.isAccepted();
    }
    void Leave()
    {
        QDragLeaveEvent event;
        QApplication::sendEvent(&view, &event);
    }
};

TEST_F(DropFixture, ExactlyOneVideoFileArmsTheFrame)
{
    struct Case {
        const char* name;
        QStringList files;
        bool armed;
        QStringList dropped;
    };
    // What counts is the number of matching files, not of files dropped. A text beside one video
    // is passed over and the video is taken, while two videos are refused because neither could be
    // preferred. Case in the ending makes no difference.
    const Case cases[] = {
        {"one .mov", {"clip.mov"}, true, {"clip.mov"}},
        {"a camera's capitals", {"clip.MOV"}, true, {"clip.MOV"}},
        {"mixed case", {"clip.Mp4"}, true, {"clip.Mp4"}},
        {"two videos", {"a.mov", "b.mp4"}, false, {}},
        {"a video and a text", {"notes.txt", "clip.mkv"}, true, {"clip.mkv"}},
        {"a folder named like a video", {"takes.mov"}, true, {"takes.mov"}},
        {"a text alone", {"notes.txt"}, false, {}},
        {"not a local file", {"https://example.invalid/clip.mov"}, false, {}},
    };
    for (const Case& c : cases) {
        reported.clear();
        auto data = Data(c.files);
        EXPECT_EQ(Enter(data.get()), c.armed) << c.name;
        EXPECT_EQ(view.isArmed(), c.armed) << c.name;
        EXPECT_EQ(view.isDashAnimating(), c.armed) << c.name;
        EXPECT_EQ(view.strokeColor(), c.armed ? Colors::dropFilesActiveStrokeBackground() : Colors::dropFilesStrokeBackground())
            << c.name;
        // The drop is sent even where the frame did not arm, so it has to refuse by itself and
        // report nothing.
        EXPECT_EQ(Drop(data.get()), !c.dropped.isEmpty()) << c.name;
        QStringList expected;
        for (const QString& name : c.dropped)
            expected << folder.filePath(name);
        EXPECT_EQ(reported, expected) << c.name;
        // The drop disarms; the owner has not chosen yet.
        EXPECT_FALSE(view.isArmed()) << c.name;
        // The frame only reports the path. It shows a selected file once the owner calls
        // setSelectedFile, so the empty content is still there.
        EXPECT_FALSE(view.selectedFile()) << c.name;
        EXPECT_FALSE(view.emptyContentView()->isHidden()) << c.name;
    }
}

TEST_F(DropFixture, LeavingRestoresTheLookAndNoTypesRefuseAll)
{
    auto data = Data({"clip.mov"});
    ASSERT_TRUE(Enter(data.get()));
    // Waits until the dashes have moved, so that the phase of 0 after leaving is a reset and not
    // merely the starting value.
    EXPECT_TRUE(WaitFor([&] { return view.lineDashPhase() > 0; }));
    Leave();
    EXPECT_FALSE(view.isArmed());
    EXPECT_FALSE(view.isDashAnimating());
    EXPECT_EQ(view.fillColor(), Colors::dropFilesBackground());
    EXPECT_EQ(view.lineDashPhase(), 0);

    // An empty list of types allows nothing, rather than everything; the same file was accepted a
    // moment ago.
    view.allowedFileTypes.clear();
    EXPECT_FALSE(Enter(data.get()));
    EXPECT_FALSE(Drop(data.get()));
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(DropFixture, TheSelectedFileSwitchesTheContent)
{
    EXPECT_EQ(view.titleLabel()->text(), QStringLiteral("Drag and drop video file here \nor"));
    EXPECT_EQ(view.openFileButton()->title(), QStringLiteral("Browse video files"));
    view.setSelectedFile(Path("clip.mov"));
    EXPECT_TRUE(view.emptyContentView()->isHidden());
    EXPECT_FALSE(view.selectedFileContentView()->isHidden());
    EXPECT_EQ(view.filePathLabel()->text(), Path("clip.mov"));
    EXPECT_EQ(view.filePathTitleLabel()->text(), QStringLiteral("File selected"));
    int clears = 0;
    view.onClear = [&] { ++clears; };
    // The first pair of brackets fetches the handler and the second runs it.
    view.cancelButton()->onAction()();
    EXPECT_EQ(clears, 1);
    // Emptying the selection is the owner's step, done here by the test, and it brings back the
    // first content and clears the path.
    view.setSelectedFile(std::nullopt);
    EXPECT_FALSE(view.emptyContentView()->isHidden());
    EXPECT_EQ(view.filePathLabel()->text(), QString());
    view.resize(300, 100);
    // The frame lies 2 inside each edge: 300 by 100 leaves 296 by 96.
    EXPECT_EQ(view.boundaryRect(), QRectF(2, 2, 296, 96));
    // Both spellings are listed so that a file dialog which minds case still offers a camera's
    // capitals, as the drop does.
    EXPECT_TRUE(DropFilesView::nameFilter({"mov"}).contains(QLatin1String("*.mov *.MOV")));
}

// Slider and button titles.

TEST(HalvorenSliderTest, ValueAndFill)
{
    struct Case {
        const char* name;
        double value, min, max;
        int shown;
        double fill;  // of a 208-wide slider: 200 of track
    };
    // The fill is worked out from the cut value: 2.9 becomes 2, and 2 of 10 over 200 is 40. For
    // -2.9 the value is -2, which is 8 of 20 above the minimum, so 80; rounding down to -3 would
    // give 70. An empty range has no length to divide by and must give 0.
    const Case cases[] = {
        {"cut towards zero", 2.9, 0, 10, 2, 40},
        {"at the minimum", 0, 0, 10, 0, 0},
        {"at the maximum", 10, 0, 10, 10, 200},
        {"negative, cut towards zero", -2.9, -10, 10, -2, 80},
        {"an empty range", 5, 5, 5, 5, 0},
    };
    for (const Case& c : cases) {
        HalvorenSlider slider(c.value, c.min, c.max, {});
        slider.resize(208, 20);
        EXPECT_EQ(slider.value(), c.shown) << c.name;
        EXPECT_DOUBLE_EQ(HalvorenSliderCell::filledLength(slider), c.fill) << c.name;
        EXPECT_EQ(HalvorenSliderCell::knobRect(slider).size(), QSizeF(14, 14)) << c.name;
        // Painting an empty range is harmless.
        EXPECT_FALSE(slider.grab().isNull()) << c.name;
    }
}

TEST(HalvorenSliderTest, CallbackForUserMovesAndColours)
{
    int calls = 0;
    HalvorenSlider slider(0, 0, 10, [&] { ++calls; });
    slider.setValue(4);
    EXPECT_EQ(calls, 0);
    // triggerAction stands for a key or click of the user's: 4 goes to 5 and the callback runs,
    // while setValue stays silent.
    slider.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(slider.value(), 5);
    // A step at an end changes nothing, and the value set from code next is no move of the user's.
    slider.setValue(10);
    slider.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    slider.setValue(3);
    EXPECT_EQ(calls, 1);
    // Shows that the callback still works after the step that changed nothing: 3 goes to 2 and
    // makes the second call.
    slider.triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(calls, 2);
    auto* cell = static_cast<HalvorenSliderCell*>(slider.cell());
    EXPECT_EQ(cell->sliderColor, Colors::confirmActionButton());
    EXPECT_EQ(cell->backgroundColor, Colors::actionButton());
    // The first colour is the background and the second the filled part.
    slider.update(Qt::blue, Qt::green);
    EXPECT_EQ(cell->backgroundColor, QColor(Qt::blue));
    EXPECT_EQ(cell->sliderColor, QColor(Qt::green));
    // A cell with no colours of its own. The two-colour update must leave such a cell in place and
    // must not treat it as a HalvorenSliderCell.
    struct Other : SliderCell {
        void draw(QPainter&, const HalvorenSlider&) const override {}
    };
    slider.setCell(std::make_unique<Other>());
    slider.update(Qt::red, Qt::red);
    EXPECT_NE(dynamic_cast<Other*>(slider.cell()), nullptr);
}

TEST(ButtonStylingTest, TheTitleKeepsItsWordsAndItsUnderline)
{
    QPushButton button(QStringLiteral("Join the room"));
    QFont underlined = button.font();
    // The underline is set on the button beforehand. Styling takes family and size from the font
    // passed in but must carry the underline over.
    underlined.setUnderline(true);
    button.setFont(underlined);
    setTitleStyle(&button, Colors::confirmActionButton(), Fonts::titleFont(), Qt::AlignLeft);
    EXPECT_EQ(button.text(), QStringLiteral("Join the room"));
    EXPECT_EQ(button.palette().color(QPalette::ButtonText), Colors::confirmActionButton());
    EXPECT_EQ(button.font().family(), Fonts::titleFont().family());
    EXPECT_EQ(button.font().pointSizeF(), Fonts::titleFont().pointSizeF());
    EXPECT_TRUE(button.font().underline());
    // QPushButton has no alignment property for its title, so the value is read back through the
    // library's own function.
    EXPECT_EQ(titleAlignment(&button), Qt::AlignLeft);
    QPushButton empty;
    setTitleStyle(&empty, Qt::white, Fonts::smallFont(), Qt::AlignCenter);
    // Styling a button without a title must not invent one.
    EXPECT_EQ(empty.text(), QString());
}

} // namespace ChoicesTest
