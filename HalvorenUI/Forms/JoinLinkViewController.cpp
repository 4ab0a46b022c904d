/*
 * Builds a row that switches between a single button and a link input, and passes the parsed link
 * to a callback. The constructor creates and wires the widgets, viewDidLoad fixes their sizes, and
 * open and close swap what is hidden. The close button is not arranged by the stack, so an event
 * filter puts it back in place when the row or the arrow button moves, resizes or shows.
 */
#include "HalvorenUI/Forms/JoinLinkViewController.h"

#include <QEvent>

#include "HalvorenUI/Assets/Colors.h"
#include "HalvorenUI/Assets/Fonts.h"
#include "HalvorenUI/Assets/Images.h"
#include "HalvorenUI/Style/Layer.h"

namespace HalvorenUI {

namespace {

HoverButton* imageButton(const QIcon& image, std::optional<QSize> imageSize)
{
    return new HoverButton(std::nullopt, image, imageSize, HoverButton::ImagePosition::left,
                           HoverButton::ContentPosition::fill, std::nullopt, std::nullopt, {});
}

} // namespace

JoinLinkViewController::JoinLinkViewController(std::function<void(const QUrl&)> onLinkAction, QObject* parent)
    : ViewController(parent), onLinkAction(std::move(onLinkAction)),
      contentStackView_(new IntrinsicContentStackView(Qt::Horizontal)),
      joinWithLinkButton_(new HoverButton(QStringLiteral("Join with room link"), QIcon(), std::nullopt,
                                          HoverButton::ImagePosition::left, HoverButton::ContentPosition::fill,
                                          EdgeInsets{4, 10, 4, 10}, std::nullopt, {})),
      roomLinkStackView_(new HStack), roomLinkTextInputView_(new FormTextInputView(QStringLiteral("Paste link here"))),
      joinWithLinkSubmitButton_(imageButton(Images::blackArrow().pixmap(18, 18), std::nullopt)),
      joinWithLinkCancelButton_(imageButton(lit(Images::closeWindow(), QSize(14, 14)), QSize(14, 14)))
{
    // Held by the callbacks in place of this: it turns null when the controller dies, so a widget
    // that outlives it does nothing.
    const QPointer<JoinLinkViewController> weak(this);

    Layer* joinLayer = Layer::of(joinWithLinkButton_);
    joinLayer->setBorderWidth(1);
    joinLayer->setBorderColor(Qt::white);
    joinWithLinkButton_->titleLabel()->setFont(Fonts::subtitleFont());
    setTextColor(joinWithLinkButton_->titleLabel(), Qt::white);
    // Lit by hand: white with a black title under the pointer, black with a white one after.
    joinWithLinkButton_->trackingView()->onMouseEntered = [weak] {
        if (!weak)
            return;
        Layer::of(weak->joinWithLinkButton_)->setBackgroundColor(Qt::white);
        setTextColor(weak->joinWithLinkButton_->titleLabel(), Qt::black);
    };
    joinWithLinkButton_->trackingView()->onMouseExited = [weak] {
        if (!weak)
            return;
        Layer::of(weak->joinWithLinkButton_)->setBackgroundColor(Qt::black);
        setTextColor(weak->joinWithLinkButton_->titleLabel(), Qt::white);
    };
    joinWithLinkButton_->setOnAction([weak] {
        if (weak)
            weak->open();
    });

    roomLinkTextInputView_->setAcceptsFirstResponder(true);
    roomLinkTextInputView_->setTrackingViewState(FormTextInputViewTrackingViewState::defaultFor(roomLinkTextInputView_));
    // An edit puts the input back in its default state, so a mark set for the earlier text does
    // not stay on the new one.
    roomLinkTextInputView_->textDidChange = [weak](const QString&) {
        if (weak)
            weak->roomLinkTextInputView_->setState(FormTextInputView::State::defaultState());
    };

    Layer::of(joinWithLinkSubmitButton_)->setBackgroundColor(Qt::white);
    joinWithLinkSubmitButton_->setOnAction([weak] {
        if (weak)
            weak->submit();
    });
    Layer::of(joinWithLinkCancelButton_);
    joinWithLinkCancelButton_->setOnAction([weak] {
        if (weak)
            weak->close();
    });

    roomLinkStackView_->addArrangedSubviews({roomLinkTextInputView_, joinWithLinkSubmitButton_});
    roomLinkStackView_->setSpacing(0)->setDistribution(Distribution::fill)->setAlignment(std::nullopt);
    Layer::of(roomLinkStackView_)->setBackgroundColor(Colors::childSectionBackground());

    contentStackView_->addArrangedSubviews({joinWithLinkButton_, roomLinkStackView_});
    contentStackView_->setSpacing(25)->setDistribution(Distribution::fill)->setAlignment(Attribute::centerY);
    roomLinkStackView_->hide();
    // Laid over the row, not arranged in it.
    joinWithLinkCancelButton_->setParent(contentStackView_);
    joinWithLinkCancelButton_->hide();
    roomLinkTextInputView_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    roomLinkStackView_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

JoinLinkViewController::~JoinLinkViewController()
{
    // loadView hands the stack over only when the view is loaded; until then it is this
    // controller's to delete. If the stack has already gone the QPointer is null, and deleting
    // null does nothing.
    if (!isViewLoaded())
        delete contentStackView_.data();
}

void JoinLinkViewController::viewDidLoad()
{
    // 150 wide, or wider where this platform's face sets the title wider; its insets around the title.
    const QSize title = joinWithLinkButton_->titleLabel()->sizeHint();
    // The 20 and 8 are the button's insets, 10 on each side and 4 above and below. A title 100
    // wide gives max(150, 120) = 150; one 140 wide gives 160.
    joinWithLinkButton_->setFixedSize(std::max(150, title.width() + 20), title.height() + 8);
    joinWithLinkSubmitButton_->setFixedWidth(52);
    joinWithLinkSubmitButton_->setFixedHeight(FormTextInputView::height);
    joinWithLinkCancelButton_->setFixedSize(24, 24);
    // Laid over the input, not arranged: it follows the row wherever the stack puts it.
    roomLinkStackView_->installEventFilter(this);
    // Both are watched because a move event tells only of a change within the parent: the row can
    // move in the stack without the arrow button moving in the row, and the other way round.
    joinWithLinkSubmitButton_->installEventFilter(this);
}

bool JoinLinkViewController::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == roomLinkStackView_ || watched == joinWithLinkSubmitButton_)
        && (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placeCancelButton();
    return ViewController::eventFilter(watched, event);
}

void JoinLinkViewController::placeCancelButton()
{
    // Its vertical centre on the input's box, its right edge 4 before the arrow button.
    QWidget* box = roomLinkTextInputView_->contentView();
    const QPoint submit = joinWithLinkSubmitButton_->mapTo(contentStackView_, QPoint(0, 0));
    const int centerY = box->mapTo(contentStackView_, QPoint(0, box->height() / 2)).y();
    // The 24 and 12 are the button's fixed size and half of it. With the arrow button at x 300 and
    // the centre at y 30 it goes to (272, 18), so its right edge is at 296.
    joinWithLinkCancelButton_->move(submit.x() - 4 - 24, centerY - 12);
    joinWithLinkCancelButton_->raise();
}

void JoinLinkViewController::open()
{
    joinWithLinkButton_->hide();
    roomLinkStackView_->show();
    joinWithLinkCancelButton_->show();
    // Placed here as well, since the filter is installed only in viewDidLoad and a show need not
    // move the row.
    placeCancelButton();
}

void JoinLinkViewController::close()
{
    roomLinkStackView_->hide();
    joinWithLinkCancelButton_->hide();
    joinWithLinkButton_->show();
    roomLinkTextInputView_->setStringValue(QString());
}

void JoinLinkViewController::submit()
{
    const QString text = roomLinkTextInputView_->stringValue();
    const QUrl url(text, QUrl::StrictMode);
    // Strict parsing turns down a text with a space in it, for instance, and the row stays open as
    // it was. A relative text such as room does parse, so the callback has to expect a URL without
    // a scheme.
    if (text.isEmpty() || !url.isValid())
        return;
    if (onLinkAction)
        onLinkAction(url);
}

} // namespace HalvorenUI
