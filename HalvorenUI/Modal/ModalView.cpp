/*
 * Reports presses that fall outside a view, and builds two controllers: one that hosts content
 * over such a view and one that shows an image and a title for an empty state. Each ModalView owns
 * one monitor, an event filter on the application that compares the press position with the view
 * and its ignored widgets. The handler stays in the view and not in the monitor, so replacing the
 * ignored widgets keeps it. The monitor never consumes a press, so the widget under the pointer
 * still receives it.
 */
#include "HalvorenUI/Modal/ModalView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

#include "HalvorenUI/Assets/Colors.h"
#include "HalvorenUI/Assets/Fonts.h"
#include "HalvorenUI/Controls/HoverButton.h"
#include "HalvorenUI/Layout/Stack.h"
#include "HalvorenUI/Style/Layer.h"

namespace HalvorenUI {

namespace {
// Raised and lowered only by the monitor's constructor and destructor, so it equals the number of
// filters installed.
int liveMonitors = 0;
} // namespace

// Watches the presses the windows receive (one event per press, before any widget sees it) and lets
// every one of them through.
class ModalView::Monitor : public QObject {
public:
    Monitor(ModalView* view, std::vector<QWidget*> ignoring) : view_(view)
    {
        // Held as QPointers, so a widget that is destroyed later, or was null from the start, is
        // skipped when a press is tested.
        for (QWidget* ignored : ignoring)
            ignoring_.emplace_back(ignored);
        qApp->installEventFilter(this);
        ++liveMonitors;
    }
    ~Monitor() override
    {
        qApp->removeEventFilter(this);
        --liveMonitors;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // isWindowType() is true for a QWindow and false for a widget. The same press sent on to
        // widgets is dropped here, which keeps one click from being reported more than once.
        if (event->type() != QEvent::MouseButtonPress || !watched->isWindowType())
            return false;
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() != Qt::LeftButton || !view_)
            return false;
        // Global coordinates make the test work across windows, for instance when the press lands
        // in another window than the view's.
        const QPoint global = press->globalPosition().toPoint();
        if (contains(view_, global))
            return false;
        for (const QPointer<QWidget>& ignored : ignoring_)
            if (ignored && contains(ignored, global))
                return false;
        // The handler may destroy the view and with it this monitor: nothing of this is read after it.
        if (view_->onClickOutside) {
            // Runs a copy, because a handler that replaces onClickOutside or destroys the view
            // would otherwise destroy the function while it is running.
            auto handler = view_->onClickOutside;
            handler();
        }
        return false;
    }

private:
    static bool contains(const QWidget* view, QPoint global)
    {
        // The test is purely geometric. A 200 × 50 view at (100, 100) contains x from 100 to 299
        // and y from 100 to 149, so a press at (300, 120) is outside.
        return QRect(view->mapToGlobal(QPoint(0, 0)), view->size()).contains(global);
    }

    QPointer<ModalView> view_;
    std::vector<QPointer<QWidget>> ignoring_;
};

ModalView::ModalView(std::vector<QWidget*> ignoring, QWidget* parent) : QWidget(parent)
{
    setIgnoringViews(std::move(ignoring));
}

// Defined here because Monitor is a complete type only in this file, and destroying the view
// destroys its monitor.
ModalView::~ModalView() = default;

// Replaces the whole list; widgets ignored before and not given again are no longer ignored.
void ModalView::setIgnoringViews(std::vector<QWidget*> ignoring)
{
    // The old filter goes first: at no time do two report the same press.
    monitor_.reset();
    monitor_ = std::make_unique<Monitor>(this, std::move(ignoring));
}

int ModalView::installedMonitorCount()
{
    return liveMonitors;
}

QWidget* ModalViewController::loadView()
{
    return new ModalView;
}

void ModalViewController::addContent(HalvorenBase::ViewController* content,
                                     const std::function<Constraints(QWidget*, QWidget*)>& block,
                                     std::function<void()> onClickOutside)
{
    QWidget* root = view();
    QWidget* contentView = content->view();
    add<QWidget, QWidget>(root, contentView, block);
    addChildViewController(content);
    // Each call overwrites the ignored view and the handler, so with two contents only the last
    // one counts. A root that is not a ModalView still gets the content, but no click handler.
    if (auto* modal = dynamic_cast<ModalView*>(root)) {
        modal->setIgnoringViews({contentView});
        modal->onClickOutside = [onClickOutside = std::move(onClickOutside)] {
            if (onClickOutside)
                onClickOutside();
        };
    }
}

EmptyViewController::EmptyViewController(const QString& title, const QIcon& image, QObject* parent)
    : ViewController(parent), imageView_(HalvorenUI::imageView(image, QSize(86, 86))), titleLabel_(label(QString()))
{
    imageView_->setVisible(!image.isNull());
    titleLabel_->setAlignment(Qt::AlignCenter);
    titleLabel_->setFont(Fonts::titleFont());
    setTextColor(titleLabel_, Colors::titleText());
    titleLabel_->setText(title);
}

QWidget* EmptyViewController::loadView()
{
    auto* root = new QWidget;
    Layer::of(root)->setBackgroundColor(Qt::transparent);
    return root;
}

void EmptyViewController::viewDidLoad()
{
    imageView_->setFixedSize(86, 86);
    // isHidden() tells whether the view was hidden explicitly, while isVisible() would also depend
    // on its ancestors. It is read before the stack takes the view, so the choice can be applied
    // again afterwards.
    const bool hasImage = !imageView_->isHidden();
    auto* stack = new VStack({imageView_, titleLabel_});
    stack->setAlignment(Attribute::centerX)->setDistribution(Distribution::fill)->setSpacing(24);
    // A hidden image takes no room: the title is then the stack's first view.
    imageView_->setVisible(hasImage);
    // The bottom edge is only a limit, so the stack keeps its natural height under the top margin.
    // An image of 86, the gap of 24 and a title 20 high make 130, which ends at 154 in a root 300
    // high, where the limit is 276.
    add<QWidget, QWidget>(view(), stack, [](QWidget* root, QWidget* stack) {
        return Constraints{makeConstraint(stack, Attribute::top, Relation::equal, root, Attribute::top, 1, 24),
                           makeConstraint(stack, Attribute::bottom, Relation::lessOrEqual, root, Attribute::bottom, 1, -24),
                           makeConstraint(stack, Attribute::leading, Relation::equal, root, Attribute::leading),
                           makeConstraint(stack, Attribute::trailing, Relation::equal, root, Attribute::trailing)};
    });
}

} // namespace HalvorenUI
