/*
 * Builds demo scenes out of the library's colours, fonts, images, buttons, panels and form fields.
 * galleryScenes() returns a table of names, sizes and builder functions; no widget exists until a
 * caller runs a builder, which needs a QApplication. Each builder here starts from background()
 * and returns that root without a parent, so the caller owns it, and deleting it takes its child
 * views along. Views are laid out by a grid, by constraints, or at fixed rectangles through
 * placed() and panel(). Starting animations is put off to the event loop, after the builder has
 * returned.
 */
#include "HalvorenUI/Gallery/Gallery.h"

#include <QGridLayout>
#include <QLabel>
#include <QTimer>

#include "HalvorenUI/Assets/Colors.h"
#include "HalvorenUI/Assets/Fonts.h"
#include "HalvorenUI/Assets/Images.h"
#include "HalvorenUI/Controls/BadgeCounterView.h"
#include "HalvorenUI/Controls/HoverButton.h"
#include "HalvorenUI/Controls/LogoAnimation.h"
#include "HalvorenUI/Controls/ProgressButton.h"
#include "HalvorenUI/Controls/RingProgressIndicatorView.h"
#include "HalvorenUI/Controls/Toast.h"
#include "HalvorenUI/Controls/TooltipView.h"
#include "HalvorenUI/Forms/FormSelectorView.h"
#include "HalvorenUI/Forms/FormTextInputViewController.h"
#include "HalvorenUI/Forms/JoinLinkViewController.h"
#include "HalvorenUI/Hover/Trackable.h"
#include "HalvorenUI/Layout/Stack.h"
#include "HalvorenUI/Layout/ViewHelpers.h"
#include "HalvorenUI/Modal/AlertViewController.h"
#include "HalvorenUI/Modal/ModalView.h"
#include "HalvorenUI/Modal/ModalWindow.h"
#include "HalvorenUI/Modal/NotificationViewController.h"
#include "HalvorenUI/Style/AccessibilityIdentifier.h"
#include "HalvorenUI/Style/Layer.h"
#include "HalvorenUI/Style/ViewStyle.h"

namespace HalvorenUI {

namespace {

// The widget comes back without a parent: builders return it as the scene root, and
// controlsScene() also places one inside another root. The size is only a starting size, which a
// later resize() or setGeometry() replaces.
QWidget* background(const QColor& color, QSize size)
{
    auto* view = new QWidget;
    view->resize(size);
    Layer::of(view)->setBackgroundColor(color);
    return view;
}

QLabel* text(const QString& content, const QFont& font, const QColor& color)
{
    QLabel* field = label(content);
    field->setFont(font);
    // palette() gives a const reference, so the colour is changed in a copy and set back.
    // WindowText is the role a QLabel draws plain text with.
    QPalette palette = field->palette();
    palette.setColor(QPalette::WindowText, color);
    field->setPalette(palette);
    return field;
}

// A button-like view lit on hover.
class GalleryButton : public QWidget, public Trackable {
public:
    // The button brings its own hover and its own fixed size, so a caller only passes the title
    // and the two colours. It has no click handling; it just shows the look.
    explicit GalleryButton(const QString& title, const QColor& normal, const QColor& hover)
    {
        Layer* layer = Layer::of(this);
        layer->setCornerRadius(4);
        layer->setBackgroundColor(normal);
        // This calls the virtual trackedView() from the constructor, which works because the
        // override belongs to this very class. The state may follow on the next line, since it is
        // looked up when an event arrives.
        addTrackingArea();
        setTrackingViewState(std::make_unique<HoverViewState>(this, TrackableColorState{normal, hover}));
        QLabel* title_ = text(title, Fonts::actionFont(), Colors::actionButtonText());
        // The label is centred on both axes by constraints tied to the button, so titles of
        // different lengths stay in the middle without any measuring here.
        add<QWidget, QLabel>(this, title_, [](QWidget* parent, QLabel* label) {
            return Constraints{makeConstraint(label, Attribute::centerX, Relation::equal, parent, Attribute::centerX),
                               verticalAnchor(label, parent)};
        });
        setFixedSize(180, 44);
    }
    // Returning the button itself makes its whole area react. Moving onto the label is no exit,
    // because Qt counts a child as part of its parent for enter and leave.
    QWidget* trackedView() override { return this; }
};

// This object is set up before main() runs, but the colour is read inside the closure, which needs
// a button and so runs only when the style is applied.
const ViewStyle<GalleryButton> kBordered{[](GalleryButton& button) {
    Layer::of(&button)->setBorderWidth(1);
    Layer::of(&button)->setBorderColor(Colors::socialButtonBorder());
}};

QWidget* paletteScene()
{
    QWidget* root = background(Colors::mainBackgound(), {1200, 820});
    auto* grid = new QGridLayout(root);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setSpacing(6);
    for (int i = 0; i < kColorAssetCount; ++i) {
        // The cast from a running index relies on the colour assets being numbered from 0 to
        // kColorAssetCount - 1 without gaps.
        const auto asset = ColorAsset(i);
        auto* swatch = new QWidget;
        swatch->setFixedSize(22, 22);
        Layer* layer = Layer::of(swatch);
        layer->setBackgroundColor(color(asset));
        // White at alpha 60 of 255, about 24 percent, gives a faint edge that keeps a swatch
        // visible when its colour is close to the scene's background.
        layer->setBorderColor(QColor(255, 255, 255, 60));
        layer->setBorderWidth(1);
        layer->setCornerRadius(3);
        auto* row = new HStack({swatch, text(rawValue(asset), Fonts::smallFont(), Colors::titleText())});
        row->setSpacing(6);
        row->setAlignment(Attribute::centerY);
        // Four entries to a row, filled left to right: entry 9 lands in row 9 / 4 = 2, column 9 %
        // 4 = 1. AlignLeft keeps an entry at its own width instead of stretching it across the
        // cell.
        grid->addWidget(row, i / 4, i % 4, Qt::AlignLeft);
    }
    return root;
}

QWidget* imagesScene()
{
    QWidget* root = background(Colors::sectionBackground(), {1480, 900});
    auto* grid = new QGridLayout(root);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setSpacing(4);
    int i = 0;
    for (const auto& [accessor, name] : Images::all()) {
        // Only SVG images go through lit() below; names containing "Logo" or starting with
        // "checkbox" are shown as they are. Both tests are case-sensitive, so a name with "logo"
        // in lower case would still count as symbolic. The line relies on each listed name having
        // a resource path.
        const bool symbolic = ImageAsset{name}.resourcePath()->endsWith(QLatin1String(".svg"))
                              && !name.contains(QLatin1String("Logo")) && !name.startsWith(QLatin1String("checkbox"));
        const QIcon image = ImageAsset{name}.image();
        // The image is found by its asset name, but the caption shows the accessor, the name to
        // use in code.
        auto* cell = new VStack({imageView(symbolic ? lit(image, QSize(28, 28)) : image, QSize(28, 28)),
                                 text(accessor, Fonts::metadataDataFont(), Colors::subtitleText())});
        cell->setSpacing(2);
        // Ten cells to a row: image 23 goes to row 2, column 3. The counter is kept by hand
        // because the range loop gives no index.
        grid->addWidget(cell, i / 10, i % 10);
        ++i;
    }
    return root;
}

QWidget* fontsScene()
{
    QWidget* root = background(Colors::mainBackgound(), {900, 700});
    auto* column = new VStack;
    column->setAlignment(Attribute::leading)->setSpacing(6)->setEdgeInsets({20, 24, 20, 24});
    for (const FontConvertible& face : FontsAssets::allCustomFonts())
        column->addArrangedSubview(
            text(face.name + QStringLiteral(" — The quick brown fox"), face.font(18), Colors::titleText()));
    // The names and sizes in these captions are plain text, not read from the fonts, so they must
    // be edited along with the font they describe.
    column->addArrangedSubview(text(QStringLiteral("welcomeFont"), Fonts::welcomeFont(), Colors::titleText()));
    column->addArrangedSubview(text(QStringLiteral("titleBoldFont 16"), Fonts::titleBoldFont(), Colors::titleText()));
    column->addArrangedSubview(text(QStringLiteral("detailsFont 14 (thin italic)"), Fonts::detailsFont(), Colors::subtitleText()));
    // The column gets its parent before its edges are tied to root, so that both views are in one
    // tree when the constraints are set. From here on root also owns it.
    column->setParent(root);
    setEdgesEqualTo(column, root);
    return root;
}

// Nests a card in the root, and a header and a content stack in the card. Insets of 24 on a 640 by
// 400 root leave a card of 592 by 352; the header takes the top 64 and the content starts 28 below
// it, 92 from the card's top.
QWidget* componentsScene()
{
    QWidget* root = background(Colors::mainBackgound(), {640, 400});
    Identifiers::galleryWindow().apply(root);
    auto* card = new QWidget;
    Layer* cardLayer = Layer::of(card);
    cardLayer->setBackgroundColor(Colors::modalWindowBackground());
    cardLayer->setCornerRadius(8);
    cardLayer->setBorderWidth(1);
    cardLayer->setBorderColor(Colors::textStatus());
    add<QWidget, QWidget>(root, card, [](QWidget* parent, QWidget* card) {
        return edgesEqualTo(card, parent, {24, 24, 24, 24});
    });

    auto* header = new QWidget;
    Layer::of(header)->setBackgroundColor(Colors::modalWindowSecondaryBackground());
    add<QWidget, QWidget>(card, header, [](QWidget* parent, QWidget* header) {
        // The header is pinned to the card's top and sides but not to its bottom; the height of 64
        // settles where it ends, and the content hangs from that edge.
        return buildConstraints({makeConstraint(header, Attribute::top, Relation::equal, parent, Attribute::top),
                                 makeConstraint(header, Attribute::leading, Relation::equal, parent, Attribute::leading),
                                 makeConstraint(header, Attribute::trailing, Relation::equal, parent, Attribute::trailing),
                                 makeConstraint(header, Attribute::height, Relation::equal, 64, Priority::defaultHigh)});
    });
    QLabel* title = text(QStringLiteral("Join the room"), Fonts::titleFont(), Colors::titleText());
    add<QWidget, QLabel>(header, title, [](QWidget* parent, QLabel* title) {
        return Constraints{makeConstraint(title, Attribute::leading, Relation::equal, parent, Attribute::leading, 1, 24),
                           verticalAnchor(title, parent)};
    });
    auto* close = imageView(lit(Images::closeWindow(), QSize(12, 12)), QSize(12, 12));
    add<QWidget, QLabel>(header, close, [](QWidget* parent, QLabel* close) {
        // The offset is negative because it is added to the parent's trailing edge: in a header
        // 592 wide, the icon ends at 568. The title uses +24 from the leading edge for the same
        // margin.
        return buildConstraints({makeConstraint(close, Attribute::trailing, Relation::equal, parent, Attribute::trailing, 1, -24),
                                 makeConstraint(close, Attribute::centerY, Relation::equal, parent, Attribute::centerY)});
    });

    auto* body = new VStack({text(QStringLiteral("Paste the link you were sent"), Fonts::subtitleFont(), Colors::subtitleText()),
                             text(QStringLiteral("halvoren://room/3f9c"), Fonts::accountFont(), Colors::titleText())});
    body->setAlignment(Attribute::leading)->setSpacing(8);
    // With a transparent resting colour this button would show nothing but its title, so kBordered
    // gives it an outline. The join button has a fill of its own and needs none.
    auto* cancel = new GalleryButton(QStringLiteral("CANCEL"), Qt::transparent, Colors::hoverWhite());
    apply(cancel, kBordered);
    auto* join = new GalleryButton(QStringLiteral("JOIN"), Colors::confirmActionButton(), Colors::confirmActionButtonHover());
    join->setObjectName(QStringLiteral("joinButton"));
    // Two buttons of 180 with 12 between them make a row 372 wide, which fits in the card after
    // the leading margin of 24.
    auto* buttons = new HStack({cancel, join});
    buttons->setSpacing(12);
    auto* content = new VStack({body, buttons});
    content->setAlignment(Attribute::leading)->setSpacing(28);
    // The closure captures header because the content's top is tied to a sibling and not to the
    // parent. There is no trailing or bottom constraint, so the stack's extent comes from what it
    // holds.
    add<QWidget, QWidget>(card, content, [header](QWidget* parent, QWidget* content) {
        return buildConstraints({makeConstraint(content, Attribute::top, Relation::equal, header, Attribute::bottom, 1, 28),
                                 makeConstraint(content, Attribute::leading, Relation::equal, parent, Attribute::leading, 1, 24)});
    });
    return root;
}

// Returns the same pointer with its concrete type, so a view can be created, placed and configured
// in one expression. The frame is in the parent's coordinates, and the parent owns the view
// afterwards.
template <typename View> View* placed(QWidget* parent, View* view, QRect frame)
{
    view->setParent(parent);
    view->setGeometry(frame);
    return view;
}

QWidget* controlsScene()
{
    QWidget* root = background(Colors::mainBackgound(), {760, 520});
    const std::pair<const char*, ViewStyle<ProgressButton>> styles[] = {
        {"ACTION", ProgressButtonStyles::action()},         {"SUCCESS", ProgressButtonStyles::successAction()},
        {"DENY", ProgressButtonStyles::denyAction()},       {"MODAL", ProgressButtonStyles::modalAction()},
        {"CANCEL", ProgressButtonStyles::cancel()},         {"CONTRAST", ProgressButtonStyles::contrast()}};
    int i = 0;
    for (const auto& [title, style] : styles) {
        // Three columns with a step of 176, which is a width of 160 plus a gap of 16, and rows 60
        // apart. Entry 4, CANCEL, gets column 1 and row 1, so x = 200 and y = 84.
        auto* button = placed(root, new ProgressButton(QString::fromLatin1(title)), QRect(24 + (i % 3) * 176, 24 + (i / 3) * 60, 160, 44));
        Layer::of(button)->setCornerRadius(4);
        apply(button, style);
        ++i;
    }
    // The six styled buttons fill two rows, so y = 144 is the third row of the same grid (24 + 2 *
    // 60). A seventh entry in the table would land on this button.
    auto* disabled = placed(root, new ProgressButton(QStringLiteral("DISABLED")), QRect(24, 144, 160, 44));
    apply(disabled, ProgressButtonStyles::modalAction());
    disabled->setActionEnabled(false);
    auto* spinning = placed(root, new ProgressButton(QStringLiteral("UPDATE")), QRect(200, 144, 160, 44));
    apply(spinning, ProgressButtonStyles::action());
    spinning->setObjectName(QStringLiteral("spinningButton"));

    auto* close = placed(root, new HoverButton(std::nullopt, lit(Images::closeWindow(), QSize(12, 12)), QSize(12, 12),
                                               HoverButton::ImagePosition::left, HoverButton::ContentPosition::fill,
                                               std::nullopt, std::nullopt, {}),
                         QRect(392, 144, 44, 44));
    // A radius of 22 is half of the 44 by 44 frame and turns the square into a circle.
    Layer::of(close)->setCornerRadius(22);
    // The hover state is set after construction because defaultFor() needs the finished button to
    // find its layer.
    close->setTrackingViewState(HoverViewState::defaultFor(close));
    close->setObjectName(QStringLiteral("closeButton"));
    auto* left = placed(root, new HoverButton(QStringLiteral("Copy link"), lit(Images::copy(), QSize(16, 16)), QSize(16, 16),
                                              HoverButton::ImagePosition::left, HoverButton::ContentPosition::center,
                                              std::nullopt, std::nullopt, {}),
                        QRect(452, 144, 150, 44));
    left->setTrackingViewState(HoverViewState::defaultFor(left));
    auto* right = placed(root, new HoverButton(QStringLiteral("Next"), lit(Images::closeWindow(), QSize(12, 12)), QSize(12, 12),
                                               HoverButton::ImagePosition::right, HoverButton::ContentPosition::center,
                                               std::nullopt, std::nullopt, {}),
                         QRect(608, 144, 120, 44));
    right->setTrackingViewState(HoverViewState::defaultFor(right));

    auto* ring = placed(root, new RingProgressIndicatorView, QRect(24, 216, 120, 120));
    ring->setObjectName(QStringLiteral("ring"));
    auto* logo = placed(root, new HalvorenLogoAnimationView, QRect(200, 222, 96, 106));
    auto* logoIndicator = placed(root, new HalvorenLogoProgresssIndicator, QRect(360, 246, 54, 60));

    // The frames differ in size but share a centre line at y = 239: 230 + 18 / 2 for the counters
    // and 234 + 10 / 2 for the dot. Change the height of one and its y has to move too.
    placed(root, new BadgeCounterView(BadgeCounterView::State::notifications(3)), QRect(560, 230, 18, 18));
    placed(root, new BadgeCounterView(BadgeCounterView::State::notifications(12)), QRect(590, 230, 28, 18));
    placed(root, new BadgeCounterView(BadgeCounterView::State::visible()), QRect(630, 234, 10, 10));

    auto* host = placed(root, background(Colors::sectionBackground(), {712, 150}), QRect(24, 350, 712, 150));
    host->setObjectName(QStringLiteral("toastHost"));
    // Animations start once the scene is on screen and laid out.
    QTimer::singleShot(0, root, [spinning, ring, logo, logoIndicator, host] {
        // The closure holds raw pointers to children of root. As root is also the timer's context
        // object, deleting the scene before the event loop runs cancels the call, and the pointers
        // are never used.
        spinning->setAnimating(true);
        ring->startAnimating();
        logo->startAnimating();
        logoIndicator->startAnimating();
        showToast(host, ToastType::success(QStringLiteral("Link copied")), false);
        showToast(host, ToastType::error(QStringLiteral("Network connection lost")), true);
    });
    return root;
}

// A modal panel as its window shows it, placed in the scene (the window itself is only its frame).
QWidget* panel(QWidget* root, HalvorenBase::ViewController* content, std::optional<ContainerViewController::Header> header,
               QPoint at, int width)
{
    auto* container = new ContainerViewController(content, std::move(header), root);
    QWidget* view = container->view();
    view->setParent(root);
    // The width is pinned before adjustSize(), which then has only the height to settle. The
    // position comes last and is relative to root, as the view has its parent by then.
    view->setFixedWidth(width);
    view->adjustSize();
    view->move(at);
    return view;
}

// Two columns at x = 24 and x = 500, each 440 wide, leave a gap of 36. Panels take their height
// from their content, while the alert and the tooltips get fixed frames, so a longer text in the
// upper right panel can run into the tooltips at y = 200.
QWidget* modalScene()
{
    QWidget* root = background(Colors::mainBackgound(), {980, 460});
    panel(root, new EmptyViewController(QStringLiteral("No recordings yet"), lit(Images::alertsIcon(), QSize(86, 86))),
          ContainerViewController::Header{QStringLiteral("Recordings"), [] {}}, QPoint(24, 24), 440);
    // With std::nullopt the container gets no header at all, which is the contrast to the panel on
    // its left.
    panel(root, new EmptyViewController(QStringLiteral("A panel without a header")), std::nullopt, QPoint(500, 24), 440);
    auto* alert = new AlertViewController(QStringLiteral("Leave the room? Your stream stops for everyone."), root);
    alert->addAction(AlertAction{QStringLiteral("Stay"), AlertAction::Style::defaultStyle, std::nullopt, {}});
    alert->addAction(AlertAction{QStringLiteral("Leave"), AlertAction::Style::destructive, std::nullopt, {}});
    alert->addAction(AlertAction{QStringLiteral("Later"), AlertAction::Style::defaultStyle, std::nullopt, {}});
    placed(root, alert->view(), QRect(500, 250, 440, 180));
    auto* tooltip = placed(root, new TooltipView, QRect(520, 200, 140, 40));
    tooltip->setTitle(QStringLiteral("Copied"));
    auto* wide = placed(root, new TooltipView, QRect(670, 200, 300, 40));
    wide->setTitle(QStringLiteral("Open the room in your browser"));
    return root;
}

QWidget* noticesScene()
{
    QWidget* root = background(Colors::mainBackgound(), {980, 420});
    panel(root,
          new NotificationViewController(QStringLiteral("Header title"), NotificationType::defaultType(),
                                         QStringLiteral("Message text"), [] {}),
          ContainerViewController::Header{QStringLiteral("Notice"), [] {}}, QPoint(24, 24), 440);
    auto* info = new NotificationViewController(std::nullopt, NotificationType::info({150, 40}),
                                                QStringLiteral("The room's recording starts when the host joins."));
    // The action title must be set before panel(), because panel() measures the view once with
    // adjustSize() and fixes no height afterwards.
    info->setActionTitle(QStringLiteral("Got it"));
    panel(root, info, ContainerViewController::Header{QStringLiteral("Information"), {}}, QPoint(500, 24), 440);
    return root;
}

// The left column starts at x = 24 and the right one at x = 500, where 456 of width reaches 956
// and leaves the same margin of 24 in a root of 980. The two selectors side by side fill that
// width as 220 + 16 + 220.
QWidget* formsScene()
{
    QWidget* root = background(Colors::mainBackgound(), {980, 520});
    auto* closed = new JoinLinkViewController({}, root);
    placed(root, closed->view(), QRect(24, 24, 440, 60));
    auto* opened = new JoinLinkViewController({}, root);
    placed(root, opened->view(), QRect(500, 24, 456, 60));
    opened->open();
    opened->roomLinkTextInputView()->setStringValue(QStringLiteral("https://halvoren.example/room/3f9c"));

    auto* empty = placed(root, new FormTextInputView(QStringLiteral("Room name")), QRect(24, 120, 440, 90));
    empty->setTrackingViewState(FormTextInputViewTrackingViewState::defaultFor(empty));
    auto* filled = placed(root, new FormTextInputView(QStringLiteral("Room name")), QRect(500, 120, 456, 90));
    filled->setStringValue(QStringLiteral("Weekly review"));
    auto* failed = placed(root, new FormTextInputView(QStringLiteral("Password"), true), QRect(24, 230, 440, 90));
    failed->setStringValue(QStringLiteral("secret"));
    failed->setState(FormTextInputView::State::error(QStringLiteral("The password is too short")));
    // This field is driven by a presenter whose view state already carries the text, while the
    // plain views around it are filled by calls on the view. The controller is given root, and
    // only its view is placed.
    auto* counted = new FormTextInputViewController(
        std::make_shared<FormTextInputPresenter>(FormTextInputViewState{QStringLiteral("Mix review"), {}, 40}),
        QStringLiteral("Title"), root);
    placed(root, counted->view(), QRect(500, 230, 456, 90));
    auto* boxed = placed(root, new FormTextInputView(QStringLiteral("Stream name")), QRect(24, 340, 440, 90));
    // The boxed look keeps its state for the field's life: the scene owns it through the field.
    boxed->setTrackingViewState(NativeStreamFormTextInputViewTrackingViewState::defaultFor(boxed));

    auto* camera = placed(root, new FormSelectorView(QStringLiteral("Camera"), QStringLiteral("Synthetic camera")),
                          QRect(500, 340, 220, 60));
    apply(camera, FormSelectorView::defaultStyle());
    auto* microphone = placed(root, new FormSelectorView(QStringLiteral("Microphone")), QRect(736, 340, 220, 60));
    apply(microphone, FormSelectorView::defaultStyle());
    auto* speaker = placed(root, new FormSelectorView(QStringLiteral("Speaker"), QStringLiteral("Built-in output")),
                           QRect(500, 420, 220, 60));
    apply(speaker, FormSelectorView::defaultStyle());
    speaker->setFieldEnabled(false);
    return root;
}

} // namespace

std::vector<GalleryScene> galleryScenes()
{
    // The sizes repeat those in the builders and must be kept in step: main() resizes a view to
    // the size given here, while placed() frames were worked out for the builder's own. The last
    // number is settleMs, which stays 0 where it is left out.
    std::vector<GalleryScene> scenes{
        {QStringLiteral("components"), {640, 400}, componentsScene},
        {QStringLiteral("controls"), {760, 520}, controlsScene, 1000},
        {QStringLiteral("palette"), {1200, 820}, paletteScene},
        {QStringLiteral("images"), {1480, 900}, imagesScene},
        {QStringLiteral("fonts"), {900, 700}, fontsScene},
        {QStringLiteral("modal"), {980, 460}, modalScene},
        {QStringLiteral("notices"), {980, 420}, noticesScene},
        {QStringLiteral("forms"), {980, 520}, formsScene, 300},
    };
    // The temporary vector lives until the loop ends, so its entries can be moved out one by one.
    // They follow the scenes above, and this order is also the tab order.
    for (GalleryScene& scene : collectionScenes())
        scenes.push_back(std::move(scene));
    return scenes;
}

} // namespace HalvorenUI
