// The gallery's scenes of menus, tabs, segments, the drop frame and the slider.
#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include "HalvorenUI/Assets/Colors.h"
#include "HalvorenUI/Assets/Fonts.h"
#include "HalvorenUI/Assets/Images.h"
#include "HalvorenUI/Gallery/Gallery.h"
#include "HalvorenUI/Inputs/ButtonStyling.h"
#include "HalvorenUI/Inputs/DropFilesView.h"
#include "HalvorenUI/Inputs/HalvorenSlider.h"
#include "HalvorenUI/Layout/ViewHelpers.h"
#include "HalvorenUI/Menus/MenuSelectorViewController.h"
#include "HalvorenUI/Segments/SegmentedControlView.h"
#include "HalvorenUI/Style/Layer.h"
#include "HalvorenUI/Tabs/TabViewController.h"

namespace HalvorenUI {

namespace {

// The scene has no parent, so whoever calls the scene function owns it and, through it, the
// widgets placed inside.
QWidget* root(QSize size)
{
    auto* view = new QWidget;
    view->resize(size);
    Layer::of(view)->setBackgroundColor(Colors::mainBackgound());
    return view;
}

// Places a widget by hand in the scene's coordinates, without a layout. It returns the widget
// under its own type, so a caller can create, place and go on configuring it in one expression.
template <typename View> View* at(QWidget* parent, View* view, QRect frame)
{
    view->setParent(parent);
    view->setGeometry(frame);
    return view;
}

QLabel* caption(QWidget* parent, const QString& text, QPoint point)
{
    QLabel* field = label(text, parent);
    field->setFont(Fonts::subtitleFont());
    QPalette palette = field->palette();
    palette.setColor(QPalette::WindowText, Colors::subtitleText());
    field->setPalette(palette);
    field->move(point);
    // No layout sizes the label, so it must fit itself, and only once the font is set.
    field->adjustSize();
    return field;
}

struct Device : MenuItemProtocol {
    QString name;
    QIcon icon;
    bool isDefaultEntry = false;
    bool selected = false;
    QString title() const override { return name; }
    QIcon image() const override { return icon; }
    bool isDefault() const override { return isDefaultEntry; }
    bool isSelected() const override { return selected; }
    // The name alone is the identity, so names within one list should differ. A change of icon or
    // of the default flag does not count as a change of content below.
    QString differenceIdentifier() const { return name; }
    bool isContentEqual(const Device& other) const { return name == other.name && selected == other.selected; }
};

QWidget* menuScene()
{
    QWidget* scene = root({700, 420});
    caption(scene, QStringLiteral("Devices (the pointer over the third row)"), {24, 16});
    std::vector<Device> devices;
    const char* names[] = {"Built-in microphone", "USB audio interface", "Headset", "Virtual cable"};
    for (int i = 0; i < 4; ++i) {
        Device device;
        device.name = QString::fromLatin1(names[i]);
        // The default mark and the selection go to different rows, 0 and 1, so that each can be
        // seen by itself. Only the selected row gets an icon.
        device.isDefaultEntry = i == 0;
        device.selected = i == 1;
        device.icon = i == 1 ? lit(Images::checkMark(), QSize(18, 18)) : QIcon();
        devices.push_back(device);
    }
    auto* menu = new MenuSelectorViewController<Device>(devices, false, true, {}, scene);
    // Four devices at 56 each make 224. The scrolling menu below gets the same four devices in 3 *
    // 56 = 168, less height than this one.
    at(scene, menu->view(), QRect(24, 44, 300, 4 * 56));
    Layer::of(menu->view())->setShadow(Colors::mainBackgound(), 4);
    // No real pointer is over the scene, so the hover callback is called directly on the item at
    // index 2, the third row. If there is no such item, the menu is simply shown without a hover.
    // The cast relies on the menu's items being MenuItemCell.
    if (CollectionViewItem* hovered = menu->collectionView()->itemAtIndexPath({2, 0}))
        static_cast<MenuItemCell*>(hovered)->trackingViewState()->onMouseEntered();

    caption(scene, QStringLiteral("Scrolling, tags off"), {370, 16});
    auto* scrolling = new MenuSelectorViewController<Device>(devices, true, false, {}, scene);
    at(scene, scrolling->view(), QRect(370, 44, 300, 3 * 56));
    return scene;
}

struct Page {
    QString name;
    QIcon icon;
    QString title() const { return name; }
    QIcon image() const { return icon; }
    // Pages are equal by name, whatever their icons. That is why a tab can be selected below with
    // a newly made Page that only repeats the name.
    bool operator==(const Page& other) const { return name == other.name; }
};

QWidget* tabsScene()
{
    QWidget* scene = root({720, 420});
    caption(scene, QStringLiteral("Tab strip, second tab selected"), {24, 16});
    auto* strip = at(scene, new TabControlView<Page>({{QStringLiteral("Chat"), {}}, {QStringLiteral("People"), {}},
                                                       {QStringLiteral("Files"), {}}}),
                     QRect(24, 44, 480, 76));
    strip->setSelectedItem(Page{QStringLiteral("People"), {}});

    caption(scene, QStringLiteral("Tab pages with icons"), {24, 140});
    const std::vector<Page> pages{{QStringLiteral("Settings"), lit(Images::menuSettings(), QSize(18, 18))},
                                  {QStringLiteral("Account"), lit(Images::menuAccount(), QSize(18, 18))}};
    // Builds the content for one page. The label is a child of the content's view and goes with
    // it, and nothing is captured, so the function may be called after this scene function has
    // returned.
    auto* controller = new TabViewController<Page>(pages, [](const Page& page) {
        auto content = std::make_shared<HalvorenBase::ViewController>();
        QLabel* text = label(QStringLiteral("The %1 page").arg(page.name), content->view());
        text->setFont(Fonts::titleFont());
        QPalette palette = text->palette();
        palette.setColor(QPalette::WindowText, Colors::titleText());
        text->setPalette(palette);
        text->move(16, 16);
        text->adjustSize();
        Layer::of(content->view())->setBackgroundColor(Colors::sectionBackground());
        return content;
    }, scene);
    at(scene, controller->view(), QRect(24, 168, 480, 220));
    return scene;
}

QWidget* segmentsScene()
{
    QWidget* scene = root({720, 300});
    using Segments = SegmentedControlView<QString, SegmentItemView>;
    // Turns one item into its segment, unselected at first; the selection is set on the control
    // afterwards, by value.
    auto converter = [](const QString& item) {
        auto* view = new SegmentItemView(item, false);
        view->setFixedSize(110, 40);
        return view;
    };
    auto* quality = at(scene, new Segments(QStringLiteral("Quality"), converter), QRect(24, 24, 480, 48));
    quality->setItems({QStringLiteral("Low"), QStringLiteral("Medium"), QStringLiteral("High")});
    quality->setSelectedItem(QStringLiteral("Medium"));
    // Gets neither a title nor a call to setSelectedItem, so it shows the control with nothing
    // chosen.
    auto* none = at(scene, new Segments(std::nullopt, converter), QRect(24, 100, 232, 48));
    none->setItems({QStringLiteral("Mono"), QStringLiteral("Stereo")});
    caption(scene, QStringLiteral("No title, nothing selected"), {280, 112});
    caption(scene, QStringLiteral("Segments on their own: selected, not selected"), {24, 176});
    at(scene, new SegmentItemView(QStringLiteral("On"), true), QRect(24, 204, 110, 40));
    at(scene, new SegmentItemView(QStringLiteral("Off"), false), QRect(146, 204, 110, 40));
    return scene;
}

QWidget* dropFilesScene()
{
    // Three frames of 320 with gaps of 16 start at 24, 360 and 696; the last ends at 1016, which
    // leaves 24 on the right as on the left.
    QWidget* scene = root({1040, 320});
    caption(scene, QStringLiteral("At rest"), {24, 16});
    at(scene, new DropFilesView, QRect(24, 44, 320, 240));
    caption(scene, QStringLiteral("A video dragged over it"), {360, 16});
    auto* armed = at(scene, new DropFilesView, QRect(360, 44, 320, 240));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/home/person/Videos/clip.MOV"))});
    // A drag is imitated by sending the event by hand. sendEvent returns only after the view has
    // handled it, so the data and the event can live on the stack. No leave or drop follows, which
    // keeps the view in its dragged-over look.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(armed, &enter);
    caption(scene, QStringLiteral("A file chosen"), {696, 16});
    auto* chosen = at(scene, new DropFilesView, QRect(696, 44, 320, 240));
    chosen->setSelectedFile(QStringLiteral("/home/person/Videos/Interview take 3.mov"));
    return scene;
}

QWidget* sliderScene()
{
    QWidget* scene = root({640, 300});
    const double values[] = {0, 30, 100};
    for (int i = 0; i < 3; ++i) {
        // Rows are 56 apart: the captions are at y 16, 72 and 128, and each slider is 24 below its
        // caption. The values are both ends of the range and one between.
        caption(scene, QStringLiteral("Value %1 of 0 to 100").arg(values[i]), {24, 16 + i * 56});
        at(scene, new HalvorenSlider(values[i], 0, 100, {}), QRect(24, 40 + i * 56, 280, 20));
    }
    caption(scene, QStringLiteral("Own colours"), {340, 16});
    auto* own = at(scene, new HalvorenSlider(60, 0, 100, {}), QRect(340, 40, 280, 20));
    own->update(Colors::textStatus(), Colors::successAction());
    caption(scene, QStringLiteral("Empty range (5 to 5)"), {340, 72});
    // Value, minimum and maximum are all 5, so the range has no length and the value has no
    // defined share of it.
    at(scene, new HalvorenSlider(5, 5, 5, {}), QRect(340, 96, 280, 20));

    caption(scene, QStringLiteral("Button titles styled: left, centred, underlined"), {24, 196});
    auto* left = at(scene, new QPushButton(QStringLiteral("Left in red")), QRect(24, 224, 180, 40));
    left->setFlat(true);
    setTitleStyle(left, Colors::confirmActionButton(), Fonts::titleFont(), Qt::AlignLeft);
    auto* centred = at(scene, new QPushButton(QStringLiteral("Centred")), QRect(220, 224, 180, 40));
    centred->setFlat(true);
    setTitleStyle(centred, Colors::titleText(), Fonts::actionFont(), Qt::AlignCenter);
    auto* underlined = at(scene, new QPushButton(QStringLiteral("Underlined link")), QRect(416, 224, 200, 40));
    underlined->setFlat(true);
    QFont font = underlined->font();
    font.setUnderline(true);
    underlined->setFont(font);
    setTitleStyle(underlined, Colors::successAction(), Fonts::subtitleFont(), Qt::AlignCenter);
    return scene;
}

} // namespace

// The scene functions are listed, not called, so no widget is made until a scene is asked for.
// Each size here repeats the one its function passes to root, and a change to one needs the same
// change to the other. Where the last number is left out, the default of GalleryScene applies.
std::vector<GalleryScene> collectionScenes()
{
    return {
        {QStringLiteral("menu"), {700, 420}, menuScene, 400},
        {QStringLiteral("tabs"), {720, 420}, tabsScene, 400},
        {QStringLiteral("segments"), {720, 300}, segmentsScene},
        {QStringLiteral("drop-files"), {1040, 320}, dropFilesScene, 300},
        {QStringLiteral("slider"), {640, 300}, sliderScene},
    };
}

} // namespace HalvorenUI
