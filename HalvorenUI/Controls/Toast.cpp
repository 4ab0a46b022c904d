/*
 * Builds a pill-shaped message, places it at the bottom of a host and fades it through its layer's
 * opacity. show() attaches the toast to the host and watches the host's resizes to keep it in
 * place. The close button and the timer in showToast() both end in remove(), which fades out and
 * then deletes the toast. Callbacks that may outlive the toast hold guarded pointers to it.
 */
#include "HalvorenUI/Controls/Toast.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

#include "HalvorenUI/Assets/Colors.h"
#include "HalvorenUI/Assets/Fonts.h"
#include "HalvorenUI/Assets/Images.h"
#include "HalvorenUI/Layout/ViewHelpers.h"
#include "HalvorenUI/Style/Layer.h"

namespace HalvorenUI {

namespace {

const QString kFadeKey = QStringLiteral("toast.alpha");

QColor background(ToastType::Kind kind)
{
    switch (kind) {
    case ToastType::Kind::success:
        return Colors::success();
    case ToastType::Kind::error:
        return Colors::error();
    case ToastType::Kind::warning:
        return Colors::warning();
    }
    // Reached only by a value outside the enumerators, which then looks like an error.
    return Colors::error();
}

// Errors and warnings share the exclamation mark, so only the background colour tells them apart.
QIcon icon(ToastType::Kind kind)
{
    return lit(kind == ToastType::Kind::success ? Images::checkMark() : Images::exclamation(), QSize(24, 24));
}

} // namespace

Toast::Toast(ToastType type, bool closeable)
    : type_(std::move(type)), closeable_(closeable), messageLabel_(label(QString())),
      messageImage_(imageView(icon(type_.kind), QSize(24, 24))),
      closeButton_(new HoverButton(std::nullopt, lit(Images::closeWindow(), QSize(20, 20)), std::nullopt, HoverButton::ImagePosition::left,
                                   HoverButton::ContentPosition::fill, std::nullopt, std::nullopt, {}))
{
    // Its own X window, so that raising it puts it over native siblings.
    setAttribute(Qt::WA_NativeWindow);
    Layer* layer = Layer::of(this);
    layer->setCornerRadius(kHeight / 2.0);
    layer->setBackgroundColor(background(type_.kind));

    // Markup in a message is shown as typed instead of being rendered as rich text.
    messageLabel_->setTextFormat(Qt::PlainText);
    messageLabel_->setText(type_.message);
    messageLabel_->setFont(Fonts::subtitleFont());
    setTextColor(messageLabel_, Colors::titleText());
    messageImage_->setFixedSize(24, 24);

    Layer::of(closeButton_)->setBackgroundColor(Qt::transparent);
    closeButton_->setFixedSize(20, 20);
    closeButton_->setOnAction([toast = QPointer<Toast>(this)] {
        if (toast)
            toast->remove();
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);
    row->addWidget(messageImage_, 0, Qt::AlignVCenter);
    row->addWidget(messageLabel_, 0, Qt::AlignVCenter);
    if (closeable_) {
        row->addWidget(closeButton_, 0, Qt::AlignVCenter);
    } else {
        // Detached: takes no room.
        closeButton_->setParent(this);
        closeButton_->hide();
    }
    setFixedHeight(kHeight);
    // Starts invisible, because the first fade takes its start value from the layer's opacity.
    layer->setOpacity(0);
}

double Toast::alpha() const
{
    const Layer* layer = Layer::existing(this);
    return layer ? layer->opacity() : 1;
}

void Toast::show(QWidget* host)
{
    // The parent comes first: place() measures against parentWidget(). Changing the parent also
    // hides a widget, hence the explicit QWidget::show() below.
    setParent(host);
    host->installEventFilter(this);
    place();
    QWidget::show();
    raise();
    fade(1, [] {});
}

void Toast::remove()
{
    // A second call, such as the timeout firing after the close button was clicked, must not start
    // the fade over.
    if (removing_)
        return;
    removing_ = true;
    fade(0, [toast = QPointer<Toast>(this)] {
        if (!toast)
            return;
        toast->hide();
        // Deletion is deferred because this runs inside the completion of an animation that the
        // toast's own layer holds.
        toast->deleteLater();
    });
}

// Starts from the opacity reached so far: a toast removed at 0.4 goes from 0.4 to 0, still over
// the full 250 ms. done runs only if the fade finishes and the layer still exists.
void Toast::fade(double to, std::function<void()> done)
{
    Layer* layer = Layer::of(this);
    auto* animation = new QVariantAnimation;
    animation->setStartValue(layer->opacity());
    animation->setEndValue(to);
    animation->setDuration(kFadeMs);
    connect(animation, &QVariantAnimation::valueChanged, layer,
            [layer](const QVariant& value) { layer->setOpacity(value.toDouble()); });
    completionBlock(animation, [done = std::move(done), layer = QPointer<Layer>(layer), to](QVariantAnimation*, bool finished) {
        if (!finished || !layer)
            return;
        layer->setOpacity(to);
        done();
    });
    layer->addAnimation(kFadeKey, animation);
}

void Toast::place()
{
    QWidget* host = parentWidget();
    if (!host)
        return;
    const int width = sizeHint().width();
    // For an 800x600 host and a hint 300 wide, x is (800 - 300) / 2 = 250 and y is 600 - 24 - 48 =
    // 528, a margin of 24 below the pill.
    setGeometry((host->width() - width) / 2, host->height() - 24 - kHeight, width, kHeight);
}

bool Toast::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    // The event is only observed here; the host still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void Toast::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The pill's round ends: a native window is rectangular unless shaped.
    QPainterPath pill;
    // The mask depends on the size, so it is rebuilt on each resize. Half of the 48 height gives
    // end caps of radius 24.
    pill.addRoundedRect(QRectF(rect()), kHeight / 2.0, kHeight / 2.0);
    setMask(QRegion(pill.toFillPolygon().toPolygon()));
}

void showToast(QWidget* host, ToastType type, bool closable, std::function<void()> onCompletion)
{
    auto* toast = new Toast(std::move(type), closable);
    toast->show(host);
    // The host is the timer's context, so if it is destroyed first, neither the removal nor
    // onCompletion runs. The timeout counts from the start of the fade-in, and onCompletion is
    // called as the fade-out begins, not when it ends.
    QTimer::singleShot(Toast::timeout, host, [toast = QPointer<Toast>(toast), onCompletion = std::move(onCompletion)] {
        if (toast)
            toast->remove();
        if (onCompletion)
            onCompletion();
    });
}

} // namespace HalvorenUI
