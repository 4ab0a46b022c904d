// The floating menu on an X server with a window manager: where its panel goes, choices and presses
// outside with the real pointer, a change of items while it is shown; and the drop frame's file dialog.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include "HalvorenUI/Assets/Colors.h"
#include "HalvorenUI/Assets/Images.h"
#include "HalvorenUI/Inputs/DropFilesView.h"
#include "HalvorenUI/Menus/MenuSelectorViewController.h"
#include "HalvorenUI/Style/Layer.h"
#include "support/WaitFor.h"
#include "support/XWindowClient.h"
#include "support/gui/WindowImage.h"

using namespace HalvorenUI;
using Halvoren::Test::WaitFor;

namespace MenuWindowTest {

// The name is the identity of an entry and the selection is its content: two entries with the same
// name but a different selection are one row that changed. The icon and the default flag take no
// part in the comparison.
struct Entry : MenuItemProtocol {
    QString name;
    bool isDefaultEntry = false;
    bool selected = false;
    QIcon icon;
    QString title() const override { return name; }
    QIcon image() const override { return icon; }
    bool isDefault() const override { return isDefaultEntry; }
    bool isSelected() const override { return selected; }
    QString differenceIdentifier() const { return name; }
    bool isContentEqual(const Entry& other) const { return name == other.name && selected == other.selected; }
};

// The result depends only on count, so two calls give matching names and a later list can be
// compared with an earlier one. Index 0 is the default entry, index 1 the selected one, and odd
// indexes carry the check mark.
std::vector<Entry> Entries(int count)
{
    std::vector<Entry> entries;
    for (int i = 0; i < count; ++i) {
        Entry entry;
        entry.name = QStringLiteral("Camera %1").arg(i + 1);
        entry.isDefaultEntry = i == 0;
        entry.selected = i == 1;
        entry.icon = i % 2 ? Images::checkMark() : QIcon();
        entries.push_back(entry);
    }
    return entries;
}

// Compares colours read back from the screen, allowing 3 steps in each of red, green and blue.
// Alpha is ignored.
bool Close(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
}

// A window with a control to open the menu under; the pointer parked away from both before they map.
struct MenuFixture : ::testing::Test {
    Halvoren::Test::XWindowClient x;
    QWidget window;
    QWidget* anchor = new QWidget(&window);
    QStringList chosen;
    int hides = 0;
    // Declared last so that it is destroyed first, while the window, the anchor and the members
    // its handlers write to still exist.
    std::unique_ptr<MenuSelectorViewController<Entry>> menu;

    void SetUp() override
    {
        // Done before any window is mapped, so that none appears under the pointer.
        MovePointer(QPoint(1900, 20));
        window.setWindowTitle(QStringLiteral("Menu test"));
        Layer::of(&window)->setBackgroundColor(Colors::mainBackgound());
        anchor->setGeometry(40, 40, 200, 40);
        Layer::of(anchor)->setBackgroundColor(Colors::actionButton());
        menu = std::make_unique<MenuSelectorViewController<Entry>>(
            Entries(10), true, true, [this](const Entry& entry) { chosen << entry.name; });
        menu->onHide = [this] { ++hides; };
    }
    void ShowWindow(QPoint at)
    {
        // The geometry is set before the window is mapped, so the window manager is asked for this
        // place from the start.
        window.setGeometry(QRect(at, QSize(600, 400)));
        window.show();
        window.activateWindow();
        ASSERT_TRUE(WaitFor([&] { return window.isActiveWindow(); }));
    }
    void MovePointer(QPoint global)
    {
        x.MovePointerTo(global.x(), global.y());
        WaitFor([&] { return QCursor::pos() == global; }, 2000);
    }
    void ClickAt(QPoint global)
    {
        // The pointer has to arrive first, because the X server delivers a button press wherever
        // the pointer is at that moment.
        MovePointer(global);
        x.PressLeftButton();
        x.ReleaseLeftButton();
    }
    // The panel on screen where it was asked to be (the window manager may take a moment).
    QPointer<MenuSelectorWindow> Open(double width = 240)
    {
        menu->show(anchor, width, {});
        // A QPointer, because the panel is deleted when its closing ends: the tests recognise the
        // end of the fade-out by this turning null.
        QPointer<MenuSelectorWindow> panel = menu->panel();
        EXPECT_TRUE(panel);
        // The panel is tested for null inside the condition, since it may go while the wait runs.
        // These are EXPECT checks because ASSERT cannot be used in a function that returns a
        // value, so callers assert the returned pointer themselves.
        EXPECT_TRUE(WaitFor([&] { return panel && panel->isVisible() && !menu->view()->isHidden(); }));
        return panel;
    }
    Halvoren::Test::XWindowClient::Rectangle OnScreen(QWidget* w) { return x.PlaceOnScreen(xcb_window_t(w->winId())); }
    // A window's 32-bit list property.
    std::vector<uint32_t> Atoms(WId window, const char* name, xcb_atom_t type)
    {
        xcb_connection_t* c = x.Connection();
        auto* reply =
            xcb_get_property_reply(c, xcb_get_property(c, 0, xcb_window_t(window), x.Atom(name), type, 0, 1024), nullptr);
        std::vector<uint32_t> values;
        // An absent property and a failed request both give an empty list.
        if (reply) {
            auto* data = static_cast<uint32_t*>(xcb_get_property_value(reply));
            // The length is in bytes, so 12 bytes make 3 values. They are copied out because the
            // data lies inside the reply, which is freed below.
            values.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return values;
    }
};

TEST_F(MenuFixture, TenRowsHangUnderTheControlWithoutTakingTheFocus)
{
    ShowWindow({100, 100});
    auto panel = Open();
    ASSERT_TRUE(panel);
    const QPoint origin = anchor->mapToGlobal(QPoint(0, anchor->height()));
    // Ten rows of 56 make the height of 560, and the width is what Open() asked for.
    const Halvoren::Test::XWindowClient::Rectangle expected{origin.x(), origin.y(), 240, 560};
    EXPECT_TRUE(WaitFor([&] { return OnScreen(panel) == expected; }));
    EXPECT_TRUE(window.isActiveWindow());
    // On every desktop (the sticky state too where the window manager knows it) and above the others,
    // once the window manager has taken the panel (it rewrites the state it does not know).
    const auto supported = Atoms(x.Root(), "_NET_SUPPORTED", XCB_ATOM_ATOM);
    const auto has = [](const std::vector<uint32_t>& atoms, xcb_atom_t atom) {
        return std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
    };
    // The properties are read afresh on each round, because the window manager changes them after
    // the panel is mapped. _NET_FRAME_EXTENTS being present is the sign that it has taken the
    // panel. The sticky state must be there exactly when the root window lists it as supported,
    // while the desktop value is required either way.
    EXPECT_TRUE(WaitFor([&] {
        const auto states = Atoms(panel->winId(), "_NET_WM_STATE", XCB_ATOM_ATOM);
        return !Atoms(panel->winId(), "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL).empty() &&
               has(states, x.Atom("_NET_WM_STATE_STICKY")) == has(supported, x.Atom("_NET_WM_STATE_STICKY")) &&
               has(states, x.Atom("_NET_WM_STATE_ABOVE")) &&
               Atoms(panel->winId(), "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL) == std::vector<uint32_t>{0xFFFFFFFF};
    }));

    // What the X server shows: the menu over the window, written for review.
    QImage shown;
    // Holds both windows: the tested one starts at (100, 100), and the menu hangs from (140, 180)
    // down to 740, inside the area's lower edge of 780.
    const QRect area(100, 60, 640, 720);
    // Subtracting the area's corner turns a screen position into an image position. The third
    // row's middle is 2 * 56 + 28 = 140 below the panel's top, and x 230 of 240 is near its right
    // end. Reading is repeated until the colour matches, as the panel fades in.
    EXPECT_TRUE(WaitFor([&] {
        shown = Halvoren::Test::ReadWindowImage(x.Root(), area);
        // The third row's background, clear of its title.
        return !shown.isNull() &&
               Close(shown.pixelColor(origin - area.topLeft() + QPoint(230, 2 * 56 + 28)), Colors::sectionBackground());
    }));
    QDir folder(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
    // Creates the folder itself if it is missing, since saving an image does not create
    // directories.
    folder.mkpath(QStringLiteral("."));
    EXPECT_TRUE(shown.save(folder.filePath(QStringLiteral("halvoren-ui-menu-window.png"))));
}

TEST_F(MenuFixture, ThePanelIsCutAtTheBottomOfTheScreen)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The anchor's lower edge is 80 below the window's top, so the menu begins 370 above the last
    // available row and cannot have its full 560.
    ShowWindow({100, available.bottom() - 450});
    auto panel = Open();
    ASSERT_TRUE(panel);
    const QPoint origin = anchor->mapToGlobal(QPoint(0, anchor->height()));
    // QRect::bottom() is the last row inside, one less than y + height, so the sum is used. If the
    // available area ends at 1080, the window goes to 629, the menu starts at 709 and gets 1080 -
    // 709 = 371.
    const int height = available.y() + available.height() - origin.y();
    // Guards the test's own premise: if the window manager moved the window up far enough, nothing
    // would be cut and the comparison would prove little.
    ASSERT_LT(height, 560);
    const Halvoren::Test::XWindowClient::Rectangle expected{origin.x(), origin.y(), 240, height};
    EXPECT_TRUE(WaitFor([&] { return OnScreen(panel) == expected; }));
}

TEST_F(MenuFixture, AChoiceIsReportedOnceWithoutDismissal)
{
    ShowWindow({100, 100});
    auto panel = Open();
    ASSERT_TRUE(panel);
    // Waits for the end of the fade-in, so that the click meets a fully shown panel.
    ASSERT_TRUE(WaitFor([&] { return panel->windowOpacity() == 1.0; }));
    const QPoint row = anchor->mapToGlobal(QPoint(60, anchor->height() + 2 * 56 + 28));
    ClickAt(row);
    ASSERT_TRUE(WaitFor([&] { return chosen.size() == 1; }));
    EXPECT_EQ(chosen, QStringList{"Camera 3"});
    // The fade-out ends with the panel closed and the menu out of it.
    EXPECT_TRUE(WaitFor([&] { return panel.isNull(); }));
    // The menu's view outlives the panel: it is taken out, hidden and left without a parent, while
    // onHide stays uncalled because a choice is not a dismissal.
    EXPECT_TRUE(menu->view()->isHidden());
    EXPECT_EQ(menu->view()->parentWidget(), nullptr);
    EXPECT_EQ(hides, 0);
    EXPECT_EQ(chosen.size(), 1);
    // Once it is gone, presses elsewhere dismiss nothing.
    ClickAt(window.mapToGlobal(QPoint(500, 300)));
    // The condition can never hold, so this simply lets the time pass in which a wrong dismissal
    // could arrive.
    WaitFor([] { return false; }, 150);
    EXPECT_EQ(hides, 0);
}

TEST_F(MenuFixture, APressOutsideDismissesThenHides)
{
    ShowWindow({100, 100});
    auto panel = Open();
    ASSERT_TRUE(panel);
    bool visibleWhenDismissed = false;
    // Replaces the fixture's handler to record whether the panel is still on screen when it is
    // called. The callback has to come before the hiding, not after the fade.
    menu->onHide = [&] {
        ++hides;
        visibleWhenDismissed = panel && panel->isVisible();
    };
    ClickAt(window.mapToGlobal(QPoint(500, 300)));
    ASSERT_TRUE(WaitFor([&] { return hides == 1; }));
    EXPECT_TRUE(visibleWhenDismissed);
    EXPECT_TRUE(WaitFor([&] { return panel.isNull(); }));
    EXPECT_TRUE(chosen.isEmpty());
    // Looked at again once the panel is gone, so that a second report at the end of the fade would
    // be caught.
    EXPECT_EQ(hides, 1);
}

TEST_F(MenuFixture, NewItemsWhileShownAnimateAndTakeTheNewHandler)
{
    ShowWindow({100, 100});
    menu->setItems(Entries(3), [this](const Entry& entry) { chosen << QStringLiteral("old ") + entry.name; });
    auto panel = Open();
    ASSERT_TRUE(panel);
    ASSERT_EQ(menu->collectionView()->numberOfItems(), 3);
    auto items = Entries(3);
    // Drops "Camera 2" and keeps the first and third, so the survivors are unchanged as entries
    // and only one of them moves.
    items.erase(items.begin() + 1);
    menu->setItems(items, [this](const Entry& entry) { chosen << QStringLiteral("new ") + entry.name; });
    // The height is due at once, 2 * 56 = 112, whereas the number of items may take until the
    // change has been applied and is waited for.
    EXPECT_EQ(menu->collectionView()->contentHeight, 112);
    ASSERT_TRUE(WaitFor([&] { return menu->collectionView()->numberOfItems() == 2; }));
    // The third entry slides up into the second row.
    CollectionViewItem* last = menu->collectionView()->itemAtIndexPath({1, 0});
    ASSERT_TRUE(last);
    // The row must have come to rest before the click, because the point to press is computed from
    // where it is at that moment.
    EXPECT_TRUE(WaitFor([&] { return last->view()->geometry().top() == 56; }));
    ClickAt(last->view()->mapToGlobal(QPoint(60, 28)));
    ASSERT_TRUE(WaitFor([&] { return chosen.size() == 1; }));
    // The clicked row existed before the change and its entry is equal in both lists, yet the new
    // handler must be the one that runs.
    EXPECT_EQ(chosen, QStringList{"new Camera 3"});
}

TEST(DropFilesDialogTest, TheChooserOffersVideosInAnyCase)
{
    QTemporaryDir folder;
    // Empty files are enough here, as the list is told apart by extension: three video names with
    // differing case and one text file that must stay out.
    for (const char* name : {"clip.MOV", "scene.Mkv", "take.mp4", "notes.txt"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QWidget window;
    window.resize(520, 260);
    auto* view = new DropFilesView;
    view->setParent(&window);
    view->setGeometry(10, 10, 480, 220);
    QStringList chosen;
    view->onFileSelected = [&](const QString& path) { chosen << path; };
    window.show();
    ASSERT_TRUE(WaitFor([&] { return window.isVisible(); }));
    // The first pair of parentheses fetches the button's handler and the second runs it, so no
    // mouse is involved.
    view->openFileButton()->onAction()();
    QPointer<QFileDialog> dialog = view->openPanel();
    ASSERT_TRUE(dialog);
    dialog->setDirectory(folder.path());
    QStringList listed;
    // The dialog fills its list in the background, so the names are gathered anew on each round.
    // Waiting for at least three, not exactly three, lets an unwanted fourth name reach the
    // comparison and be shown there. Sorting keeps the check independent of the dialog's order.
    EXPECT_TRUE(WaitFor([&] {
        listed.clear();
        // This and the name field below are found by the object names inside Qt's own file dialog,
        // so the test depends on that dialog being used and not a native one.
        auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
        if (!list || !list->model())
            return false;
        const QModelIndex root = list->rootIndex();
        for (int row = 0; row < list->model()->rowCount(root); ++row)
            listed << list->model()->index(row, 0, root).data().toString();
        listed.sort();
        return listed.size() >= 3;
    }));
    EXPECT_EQ(listed, QStringList({"clip.MOV", "scene.Mkv", "take.mp4"}));
    // Typed as a person would, then the dialog's own accept.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name);
    name->setText(QStringLiteral("clip.MOV"));
    // QFileDialog::accept() is protected, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(dialog.data(), "accept");
    ASSERT_TRUE(WaitFor([&] { return chosen.size() == 1; }));
    EXPECT_EQ(chosen, QStringList{folder.filePath(QStringLiteral("clip.MOV"))});
}

} // namespace MenuWindowTest
