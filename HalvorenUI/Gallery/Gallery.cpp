#include "HalvorenUI/Gallery/Gallery.h"

#include <QGridLayout>
#include <QLabel>

#include "HalvorenUI/Assets/Colors.h"
#include "HalvorenUI/Assets/Fonts.h"
#include "HalvorenUI/Assets/Images.h"
#include "HalvorenUI/Hover/Trackable.h"
#include "HalvorenUI/Layout/Stack.h"
#include "HalvorenUI/Layout/ViewHelpers.h"
#include "HalvorenUI/Style/AccessibilityIdentifier.h"
#include "HalvorenUI/Style/Layer.h"
#include "HalvorenUI/Style/ViewStyle.h"

namespace HalvorenUI {

namespace {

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
    QPalette palette = field->palette();
    palette.setColor(QPalette::WindowText, color);
    field->setPalette(palette);
    return field;
}

// Adwaita's symbolic images are drawn dark: lit for the dark scenes.
QIcon lit(const QIcon& icon, QSize size)
{
    return QIcon(QPixmap::fromImage(tinted(icon.pixmap(size).toImage(), Colors::titleText())));
}

// A button-like view lit on hover.
class GalleryButton : public QWidget, public Trackable {
public:
    explicit GalleryButton(const QString& title, const QColor& normal, const QColor& hover)
    {
        Layer* layer = Layer::of(this);
        layer->setCornerRadius(4);
        layer->setBackgroundColor(normal);
        addTrackingArea();
        setTrackingViewState(std::make_unique<HoverViewState>(this, TrackableColorState{normal, hover}));
        QLabel* title_ = text(title, Fonts::actionFont(), Colors::actionButtonText());
        add<QWidget, QLabel>(this, title_, [](QWidget* parent, QLabel* label) {
            return Constraints{makeConstraint(label, Attribute::centerX, Relation::equal, parent, Attribute::centerX),
                               verticalAnchor(label, parent)};
        });
        setFixedSize(180, 44);
    }
    QWidget* trackedView() override { return this; }
};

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
        const auto asset = ColorAsset(i);
        auto* swatch = new QWidget;
        swatch->setFixedSize(22, 22);
        Layer* layer = Layer::of(swatch);
        layer->setBackgroundColor(color(asset));
        layer->setBorderColor(QColor(255, 255, 255, 60));
        layer->setBorderWidth(1);
        layer->setCornerRadius(3);
        auto* row = new HStack({swatch, text(rawValue(asset), Fonts::smallFont(), Colors::titleText())});
        row->setSpacing(6);
        row->setAlignment(Attribute::centerY);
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
        const bool symbolic = ImageAsset{name}.resourcePath()->endsWith(QLatin1String(".svg"))
                              && !name.contains(QLatin1String("Logo")) && !name.startsWith(QLatin1String("checkbox"));
        const QIcon image = ImageAsset{name}.image();
        auto* cell = new VStack({imageView(symbolic ? lit(image, QSize(28, 28)) : image, QSize(28, 28)),
                                 text(accessor, Fonts::metadataDataFont(), Colors::subtitleText())});
        cell->setSpacing(2);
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
    column->addArrangedSubview(text(QStringLiteral("welcomeFont"), Fonts::welcomeFont(), Colors::titleText()));
    column->addArrangedSubview(text(QStringLiteral("titleBoldFont 16"), Fonts::titleBoldFont(), Colors::titleText()));
    column->addArrangedSubview(text(QStringLiteral("detailsFont 14 (thin italic)"), Fonts::detailsFont(), Colors::subtitleText()));
    column->setParent(root);
    setEdgesEqualTo(column, root);
    return root;
}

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
        return buildConstraints({makeConstraint(close, Attribute::trailing, Relation::equal, parent, Attribute::trailing, 1, -24),
                                 makeConstraint(close, Attribute::centerY, Relation::equal, parent, Attribute::centerY)});
    });

    auto* body = new VStack({text(QStringLiteral("Paste the link you were sent"), Fonts::subtitleFont(), Colors::subtitleText()),
                             text(QStringLiteral("halvoren://room/3f9c"), Fonts::accountFont(), Colors::titleText())});
    body->setAlignment(Attribute::leading)->setSpacing(8);
    auto* cancel = new GalleryButton(QStringLiteral("CANCEL"), Qt::transparent, Colors::hoverWhite());
    apply(cancel, kBordered);
    auto* join = new GalleryButton(QStringLiteral("JOIN"), Colors::confirmActionButton(), Colors::confirmActionButtonHover());
    join->setObjectName(QStringLiteral("joinButton"));
    auto* buttons = new HStack({cancel, join});
    buttons->setSpacing(12);
    auto* content = new VStack({body, buttons});
    content->setAlignment(Attribute::leading)->setSpacing(28);
    add<QWidget, QWidget>(card, content, [header](QWidget* parent, QWidget* content) {
        return buildConstraints({makeConstraint(content, Attribute::top, Relation::equal, header, Attribute::bottom, 1, 28),
                                 makeConstraint(content, Attribute::leading, Relation::equal, parent, Attribute::leading, 1, 24)});
    });
    return root;
}

} // namespace

std::vector<GalleryScene> galleryScenes()
{
    return {
        {QStringLiteral("components"), {640, 400}, componentsScene},
        {QStringLiteral("palette"), {1200, 820}, paletteScene},
        {QStringLiteral("images"), {1480, 900}, imagesScene},
        {QStringLiteral("fonts"), {900, 700}, fontsScene},
    };
}

} // namespace HalvorenUI
