#include "HalvorenUI/Modal/ModalWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

#include <xcb/xcb.h>

#include "HalvorenUI/Assets/Colors.h"
#include "HalvorenUI/Layout/ViewHelpers.h"
#include "HalvorenUI/Style/Layer.h"

namespace HalvorenUI {

namespace {

QPainterPath panelPath(const QRectF& bounds)
{
    QPainterPath path;
    path.addRoundedRect(bounds, ContainerViewController::cornerRadius, ContainerViewController::cornerRadius);
    return path;
}

// The panel's border: the gradient seen through a 4-wide stroke of the rounded outline (half of it
// falls outside and is clipped). It lies beneath the panel's other children and lets the mouse through.
class GradientBorderView : public QWidget {
public:
    GradientBorderView() { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath outline = panelPath(QRectF(rect()));
        // From the bottom right corner to the top left.
        QLinearGradient gradient(QPointF(width(), height()), QPointF(0, 0));
        gradient.setColorAt(0, Colors::modalGradient1());
        gradient.setColorAt(0.25, Colors::modalGradient2());
        gradient.setColorAt(0.5, Colors::modalGradient3());
        gradient.setColorAt(1, Colors::modalGradient4());
        painter.setClipPath(outline);
        painter.strokePath(outline, QPen(QBrush(gradient), ContainerViewController::borderWidth));
    }
};

QScreen* mainWindowScreen()
{
    if (QWidget* window = QApplication::activeWindow())
        if (QScreen* screen = window->screen())
            return screen;
    return QGuiApplication::primaryScreen();
}

} // namespace

QWidget* VisualEffectView::blurredView()
{
    auto* view = new QWidget;
    QColor fill = Colors::modalWindowBackground().darker(150);
    fill.setAlphaF(ModalWindow::isCompositing() ? 0.92f : 1.0f);
    Layer::of(view)->setBackgroundColor(fill);
    return view;
}

QWidget* VisualEffectView::loginBlurredView()
{
    return blurredView();
}

ContainerViewController::ContainerViewController(HalvorenBase::ViewController* contentViewController,
                                                 std::optional<Header> header, QObject* parent)
    : ViewController(parent), contentViewController_(contentViewController)
{
    if (header)
        headerView_ = new WindowHeaderView(header->title, std::move(header->onClose));
}

ContainerViewController::~ContainerViewController()
{
    if (!isViewLoaded())
        delete headerView_.data();
}

QWidget* ContainerViewController::loadView()
{
    QWidget* root = VisualEffectView::blurredView();
    Layer::of(root)->setCornerRadius(cornerRadius);
    add<QWidget, QWidget>(root, new GradientBorderView,
                          [](QWidget* root, QWidget* border) { return edgesEqualTo(border, root); });
    return root;
}

void ContainerViewController::viewDidLoad()
{
    QWidget* root = view();
    if (headerView_) {
        add<QWidget, QWidget>(root, headerView_, [](QWidget* root, QWidget* header) {
            return Constraints{makeConstraint(header, Attribute::top, Relation::equal, root, Attribute::top),
                               makeConstraint(header, Attribute::leading, Relation::equal, root, Attribute::leading),
                               makeConstraint(header, Attribute::trailing, Relation::equal, root, Attribute::trailing),
                               makeConstraint(header, Attribute::height, Relation::equal, WindowHeaderView::Layout::height)};
        });
    }
    if (!contentViewController_)
        return;
    QWidget* header = headerView_.data();
    add<QWidget, QWidget>(root, contentViewController_->view(), [header](QWidget* root, QWidget* content) {
        return Constraints{
            header ? makeConstraint(content, Attribute::top, Relation::equal, header, Attribute::bottom, 1, contentInset)
                   : makeConstraint(content, Attribute::top, Relation::equal, root, Attribute::top, 1, contentInset),
            makeConstraint(content, Attribute::leading, Relation::equal, root, Attribute::leading, 1, contentInset),
            makeConstraint(content, Attribute::trailing, Relation::equal, root, Attribute::trailing, 1, -contentInset),
            makeConstraint(content, Attribute::bottom, Relation::equal, root, Attribute::bottom, 1, -contentInset)};
    });
    addChildViewController(contentViewController_);
}

ModalWindow::ModalWindow() : QWidget(nullptr, Qt::Dialog | Qt::FramelessWindowHint)
{
    translucent_ = isCompositing();
    setAttribute(Qt::WA_TranslucentBackground, translucent_);
    setAttribute(Qt::WA_DeleteOnClose, false);
}

std::unique_ptr<ModalWindow> ModalWindow::show(HalvorenBase::ViewController* viewController, QSizeF size, Style style)
{
    QScreen* screen = mainWindowScreen();
    const QRect visible = screen ? screen->availableGeometry() : QRect();
    std::unique_ptr<ModalWindow> window(new ModalWindow);
    if (screen)
        window->setScreen(screen);
    window->setGeometry(visible);
    window->container_ = new ContainerViewController(viewController, style.headerValue(), window.get());
    QWidget* panel = window->container_->view();
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    panel->setFixedWidth(qRound(size.width()));
    panel->setMinimumHeight(qRound(size.height()));
    window->adjustSize();
    window->move(visible.topLeft());
    window->QWidget::show();
    window->raise();
    window->activateWindow();
    return window;
}

QRect ModalWindow::modalFrame()
{
    QScreen* screen = mainWindowScreen();
    return modalFrame(screen ? screen->availableGeometry() : QRect());
}

QRect ModalWindow::modalFrame(QRect visibleFrame)
{
    const double w = visibleFrame.width();
    const double h = visibleFrame.height();
    const double side = std::max(w * 0.5, h * 0.5);
    return QRect(0, 0, qRound(std::min(side, w)), qRound(std::min(side, h)));
}

bool ModalWindow::isCompositing()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    // Other platforms compose always.
    if (!c)
        return QGuiApplication::platformName() != QLatin1String("xcb");
    const QByteArray name = "_NET_WM_CM_S0";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, name.size(), name.constData()), nullptr);
    if (!atom || atom->atom == XCB_NONE) {
        std::free(atom);
        return false;
    }
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
    const bool composing = owner && owner->owner != XCB_NONE;
    std::free(owner);
    std::free(atom);
    return composing;
}

void ModalWindow::centerOnScreen()
{
    QScreen* target = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!target)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(target->availableGeometry().center());
    move(frame.topLeft());
}

void ModalWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Without a compositor the corners outside the rounded panel would show as black.
    if (!translucent_)
        setMask(QRegion(panelPath(QRectF(rect())).toFillPolygon().toPolygon()));
}

} // namespace HalvorenUI
