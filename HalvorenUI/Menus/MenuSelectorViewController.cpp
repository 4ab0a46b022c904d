/*
 * Runs the life of a pop-up menu whatever its entry type: it builds the list, places it in a
 * container or a floating panel, and takes it away again. Both ways of showing set shown_, and the
 * fade in starts only once viewDidAppear finds it set. Dismissal, by a press outside the root view
 * or by a chosen row, goes through hide(), which clears shown_ at once but detaches the view and
 * closes the panel only when the fade has ended. Callbacks hold the controller through a QPointer,
 * because it may be destroyed before they run.
 */
#include "HalvorenUI/Menus/MenuSelectorViewController.h"

#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include "HalvorenUI/Assets/Colors.h"
#include "HalvorenUI/Style/Layer.h"

namespace HalvorenUI {

MenuSelectorViewControllerBase::MenuSelectorViewControllerBase(bool enableScrolling, bool showsDefaultTags,
                                                               QObject* parent)
    : ViewController(parent), collectionView_(new ContentSizedCollectionView), enableScrolling_(enableScrolling),
      showsDefaultTags_(showsDefaultTags)
{
    collectionView_->allowsMultipleSelection = false;
    collectionView_->isSelectable = true;
    collectionView_->backgroundColors = {Colors::sectionBackground()};
    auto layout = std::make_unique<ColumnFlowLayout>(1, QSizeF(1, rowHeight));
    // Rows must touch: setRowCount() works out the height as rows times rowHeight and leaves no
    // room for gaps.
    layout->minimumLineSpacing = 0;
    collectionView_->setCollectionViewLayout(std::move(layout));
}

MenuSelectorViewControllerBase::~MenuSelectorViewControllerBase()
{
    // Until the view is made the list belongs to no widget; the root view owns it from then on.
    if (!isViewLoaded())
        delete collectionView_;
    // A panel that was closed earlier has deleted itself and left this QPointer null, so it is not
    // closed twice.
    if (panel_)
        panel_->close();
}

void MenuSelectorViewControllerBase::setRowCount(int rows)
{
    // Without scrolling contentHeight is not set here, and listHeight() falls back on what the
    // layout measures.
    if (!enableScrolling_)
        return;
    // Three rows give 3 × 56 = 168, and no rows give 0.
    collectionView_->contentHeight = rows * rowHeight;
    collectionView_->invalidateIntrinsicContentSize();
}

QWidget* MenuSelectorViewControllerBase::loadView()
{
    QWidget* content = collectionView_;
    if (enableScrolling_) {
        auto* scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        scroll->setWidget(collectionView_);
        content = scroll;
    }
    auto* root = new ModalView({content});
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    QPointer<MenuSelectorViewControllerBase> self(this);
    root->onClickOutside = [self] {
        // A menu that is not shown (faded out, or never shown) dismisses nothing.
        if (!self || !self->shown_)
            return;
        // onHide may destroy the menu, which is why self is tested again before hide().
        if (self->onHide)
            self->onHide();
        if (self)
            self->hide();
    };
    Layer::of(root);
    return root;
}

void MenuSelectorViewControllerBase::viewDidAppear()
{
    // An appearance after hide() has cleared the flag must not start a fade in.
    if (shown_)
        showAnimation();
}

void MenuSelectorViewControllerBase::showAnimation()
{
    Layer* layer = Layer::of(view());
    layer->setCornerRadius(4);
    layer->setShadow(Colors::mainBackgound(), 4);
    MenuAnimation::show(view());
}

double MenuSelectorViewControllerBase::listHeight() const
{
    // A height set explicitly wins over the layout's measure; with neither a set height nor a
    // layout the list counts as 0 high.
    if (collectionView_->contentHeight)
        return *collectionView_->contentHeight;
    CollectionViewLayout* layout = collectionView_->collectionViewLayout();
    return layout ? layout->collectionViewContentSize().height() : 0;
}

void MenuSelectorViewControllerBase::show(HalvorenBase::ViewController* parent, QWidget* container,
                                          const std::function<Constraints(QWidget*, QWidget*)>& makeConstraints)
{
    QWidget* menu = view();
    // Set before the view is attached, since viewDidAppear starts the fade only if it finds the
    // flag true.
    shown_ = true;
    // Transparent until it is on screen, where it fades in.
    Layer::of(menu)->setOpacity(0);
    add<QWidget, QWidget>(container, menu, makeConstraints);
    parent->addChildViewController(this);
}

void MenuSelectorViewControllerBase::show(HalvorenBase::ViewController* parent,
                                          const std::function<Constraints(QWidget*, QWidget*)>& makeConstraints)
{
    show(parent, parent->view(), makeConstraints);
}

std::optional<QRect> MenuSelectorViewControllerBase::panelFrame(QWidget* from, double width, QPoint offset,
                                                                double listHeight, QRect availableArea)
{
    // The test is on the window that holds the view, so a visible window is enough even if the
    // view itself is hidden.
    if (!from || !from->window()->isVisible())
        return std::nullopt;
    // For a view 20 high at global (100, 700) and an offset of (0, 4), the origin is (100, 724). A
    // list 168 high would end at 892; an available area ending at 800 cuts it to 76. A null area
    // gives a bottom equal to the list's own end, so nothing is cut.
    const QPoint origin = from->mapToGlobal(QPoint(0, from->height())) + offset;
    double height = listHeight;
    // The panel hangs down from its origin: the screen's available area cuts it.
    const double bottom = availableArea.isNull() ? origin.y() + height : availableArea.y() + availableArea.height();
    if (bottom < origin.y() + height)
        height = bottom - origin.y();
    // An origin already below the available area makes the height negative, and it is then taken
    // as 0.
    return QRect(origin, QSize(qRound(width), qRound(std::max(0.0, height))));
}

void MenuSelectorViewControllerBase::show(QWidget* from, double width, QPoint offset)
{
    // A null view gives no screen and an empty area; panelFrame() then returns nothing and the
    // state stays untouched.
    QScreen* screen = from ? from->screen() : nullptr;
    const auto frame = panelFrame(from, width, offset, listHeight(), screen ? screen->availableGeometry() : QRect());
    if (!frame)
        return;
    shown_ = true;
    panel_ = MenuSelectorWindow::show(frame->topLeft(), frame->size(), this);
}

void MenuSelectorViewControllerBase::hide()
{
    // Cleared before the fade starts, so that a second press outside during the fade neither calls
    // onHide again nor restarts the fade.
    shown_ = false;
    QPointer<MenuSelectorViewControllerBase> self(this);
    MenuAnimation::hide(view(), [self] {
        if (!self)
            return;
        // The controller leaves its parent before the panel closes, because closing deletes the
        // panel along with any widgets that are still its children.
        self->removeFromParentViewController();
        if (self->panel_)
            self->panel_->close();
    });
}

} // namespace HalvorenUI
