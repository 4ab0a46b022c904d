/*
 * Provides form widgets for text that can be clicked or copied, and a helper that chains line
 * edits by Tab and Return. The link text keeps its ranges twice, as formats in a QTextDocument for
 * drawing and as a list for finding the target under the pointer, so setText renews both together.
 * The copy box likewise keeps the full value apart from the shortened one in its label, and copies
 * the full one. Its tooltip is built on first use, lives in the top-level window and is placed
 * afresh at each showing.
 */
#include "HalvorenUI/Forms/TextFields.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QTextCursor>
#include <QTimer>

#include "HalvorenUI/Assets/Colors.h"
#include "HalvorenUI/Assets/Fonts.h"
#include "HalvorenUI/Assets/Images.h"
#include "HalvorenUI/Layout/Stack.h"
#include "HalvorenUI/Style/Layer.h"

namespace HalvorenUI {

namespace {
Q_LOGGING_CATEGORY(kLinks, "halvoren.ui.links")
} // namespace

LinkTextField::LinkTextField(QWidget* parent) : QWidget(parent)
{
    // Without tracking Qt sends move events only while a button is held, and the cursor would not
    // change over a link.
    setMouseTracking(true);
    document_.setDocumentMargin(2);
    document_.setDefaultFont(Fonts::subtitleFont());
    QTextOption option = document_.defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);
    document_.setDefaultTextOption(option);
}

void LinkTextField::setText(const QString& text, std::vector<Link> links)
{
    links_ = std::move(links);
    document_.clear();
    QTextCursor cursor(&document_);
    QTextCharFormat plain;
    plain.setForeground(Colors::titleText());
    cursor.insertText(text, plain);
    // Ranges count QString positions and must lie within the text. A link with start 5 and length
    // 4 selects from position 5 to 9, which is characters 5 to 8.
    for (const Link& link : links_) {
        QTextCursor range(&document_);
        range.setPosition(link.start);
        range.setPosition(link.start + link.length, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setForeground(Colors::confirmActionButton());
        // Marks the range as an anchor without an address; the target is looked up in links_
        // instead.
        format.setAnchor(true);
        range.mergeCharFormat(format);
    }
    updateGeometry();
    update();
}

QVariant LinkTextField::linkAt(int index) const
{
    // The end is exclusive: start 5 and length 4 match 5 to 8 but not 9. Where ranges overlap, the
    // first in the list wins, and an empty range matches nothing.
    for (const Link& link : links_)
        if (index >= link.start && index < link.start + link.length)
            return link.target;
    return {};
}

QPointF LinkTextField::offset() const
{
    // The text is centred in the field.
    const QSizeF used = document_.size();
    // Painting and hit testing both use this shift, so they have to change together. A text 40
    // high in a field 100 high starts at y 30; in a field 20 high it starts at -10 and is cut
    // equally at top and bottom.
    return QPointF((width() - used.width()) * 0.5, (height() - used.height()) * 0.5);
}

int LinkTextField::indexOfCharacter(QPointF point) const
{
    const QPointF inText = point - offset();
    if (!QRectF(QPointF(0, 0), document_.size()).contains(inText))
        return -1;
    return document_.documentLayout()->hitTest(inText, Qt::ExactHit);
}

bool LinkTextField::isUnderlined() const
{
    QTextCursor cursor(const_cast<QTextDocument*>(&document_));
    // A cursor reports the format of the character before it, so position 1 reads the first
    // character. The count includes the closing paragraph mark: an empty document has 1 and is
    // read at 0. One character is enough because setUnderline changes the whole text.
    cursor.setPosition(document_.characterCount() > 1 ? 1 : 0);
    return cursor.charFormat().fontUnderline();
}

void LinkTextField::setUnderline(bool underline)
{
    QTextCursor cursor(&document_);
    cursor.select(QTextCursor::Document);
    QTextCharFormat format;
    format.setFontUnderline(underline);
    cursor.mergeCharFormat(format);
    update();
}

QSize LinkTextField::sizeHint() const
{
    return document_.size().toSize();
}

void LinkTextField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.translate(offset());
    document_.drawContents(&painter);
}

void LinkTextField::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    document_.setTextWidth(width());
}

void LinkTextField::mouseMoveEvent(QMouseEvent* event)
{
    const int index = indexOfCharacter(event->position());
    setCursor(index >= 0 && linkAt(index).isValid() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

void LinkTextField::mousePressEvent(QMouseEvent* event)
{
    const int index = indexOfCharacter(event->position());
    const QVariant target = index >= 0 ? linkAt(index) : QVariant();
    // The type must be QUrl itself: a QString that holds an address is not followed, and neither
    // is the empty QVariant of a press outside the links.
    if (event->button() != Qt::LeftButton || target.metaType() != QMetaType::fromType<QUrl>()) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    const QUrl url = target.toUrl();
    // A handler gets the URL whatever its scheme; the test below guards only the opening done
    // here.
    if (onHandleURL) {
        onHandleURL(url);
        return;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        qCWarning(kLinks) << "not opening a link of scheme" << scheme << "(only web addresses are opened)";
        return;
    }
    QDesktopServices::openUrl(url);
}

void LinkTextField::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    // The flag is read on entry, so a change made while the pointer is inside shows at the next
    // entry.
    setUnderline(showUnderlineOnHover);
}

void LinkTextField::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setUnderline(false);
}

TappableTextField::TappableTextField(const QString& text, std::function<void()> action, QWidget* parent)
    : QLabel(parent), onClickAction_(std::move(action))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setTextFormat(Qt::PlainText);
    setText(text);
    setCursor(Qt::PointingHandCursor);
}

void TappableTextField::mousePressEvent(QMouseEvent* event)
{
    // No selection and no other default handling: the press is the action's or nobody's.
    event->accept();
    if (onClickAction_)
        onClickAction_();
}

NextResponderBehavior::NextResponderBehavior(std::vector<QLineEdit*> responders, std::function<void()> doneAction,
                                             QObject* form)
    : QObject(form), doneAction_(std::move(doneAction))
{
    // Kept as QPointers, so a field deleted later reads as null and is passed over.
    for (QLineEdit* responder : responders)
        responders_.emplace_back(responder);
}

void NextResponderBehavior::apply(bool focusFirst)
{
    if (responders_.empty())
        return;
    if (focusFirst && responders_.front())
        responders_.front()->setFocus(Qt::OtherFocusReason);
    // Writing i + 1 < size, not i < size - 1, keeps the unsigned arithmetic from wrapping. Three
    // fields give the pairs 0-1 and 1-2. Qt wants both fields of a pair in the same window.
    for (std::size_t i = 0; i + 1 < responders_.size(); ++i)
        if (responders_[i] && responders_[i + 1])
            QWidget::setTabOrder(responders_[i], responders_[i + 1]);
    // Return only: a loss of focus is no "done".
    QObject::disconnect(doneConnection_);
    // The old connection was dropped just before, so applying the chain twice still runs the done
    // action once per Return.
    if (QLineEdit* last = responders_.back()) {
        doneConnection_ = QObject::connect(last, &QLineEdit::returnPressed, this, [this] { done(); });
        last->removeEventFilter(this);
        last->installEventFilter(this);
    }
}

bool NextResponderBehavior::eventFilter(QObject* watched, QEvent* event)
{
    // The last field has no next one: Tab there leaves the focus where it is instead of walking on
    // into whatever else the window holds. Shift+Tab still goes back.
    if (event->type() == QEvent::KeyPress && !responders_.empty() && watched == responders_.back()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shift+Tab gets through whether it arrives as Key_Backtab or as Key_Tab with Shift, and
        // Ctrl+Tab is left to the window.
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

void NextResponderBehavior::done()
{
    if (doneAction_)
        doneAction_();
}

CopyableView::CopyableView(const QString& title, const QString& value, QWidget* parent)
    : QWidget(parent), titleLabel_(label(QString())), linkLabel_(label(QString())), toolTipLabel_(label(QString())),
      accessoryButton_(new HoverButton(std::nullopt, lit(Images::copy(), QSize(20, 20)), std::nullopt,
                                       HoverButton::ImagePosition::left, HoverButton::ContentPosition::fill,
                                       std::nullopt, std::nullopt, {})),
      holder_(new QWidget)
{
    for (QLabel* text : {titleLabel_, linkLabel_}) {
        text->setFont(Fonts::subtitleFont());
        text->setTextFormat(Qt::PlainText);
        setTextColor(text, Colors::subtitleText());
        text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // A long value must not widen the box: the label takes the width it is given, and elideLink
    // cuts the text to that.
    linkLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    toolTipLabel_->setFont(Fonts::smallFont());
    setTextColor(toolTipLabel_, Colors::titleText());
    setTitle(title);
    setLink(value);

    onAccesoryAction = [weak = QPointer<CopyableView>(this)] {
        if (!weak)
            return;
        weak->showTooltip(QStringLiteral("Copied"));
        weak->copyToClipboard();
    };
    Layer::of(accessoryButton_)->setCornerRadius(22);
    accessoryButton_->setTrackingViewState(HoverViewState::defaultFor(accessoryButton_));
    // The member is looked up at each click, so an owner can replace onAccesoryAction without
    // wiring the button again.
    accessoryButton_->setOnAction([weak = QPointer<CopyableView>(this)] {
        if (weak && weak->onAccesoryAction)
            weak->onAccesoryAction();
    });

    add<QWidget, QWidget>(holder_, accessoryButton_, [](QWidget* holder, QWidget* button) { return edgesEqualTo(button, holder); });
    holder_->setFixedSize(44, 44);
    auto* box = new HStack({linkLabel_, holder_});
    box->setAlignment(Attribute::centerY)->setDistribution(Distribution::gravityAreas)->setEdgeInsets({6, 14, 6, 14});
    Layer* boxLayer = Layer::of(box);
    boxLayer->setCornerRadius(4);
    boxLayer->setBorderWidth(1);
    boxLayer->setBorderColor(Colors::subtitleText());
    // The 44 of the holder plus the insets of 6 above and below.
    box->setFixedHeight(56);
    auto* outer = new VStack({titleLabel_, box});
    outer->setAlignment(std::nullopt)->setDistribution(Distribution::gravityAreas);
    add<QWidget, QWidget>(this, outer, [](QWidget* view, QWidget* outer) { return edgesEqualTo(outer, view); });
    elideLink();
}

CopyableView::~CopyableView()
{
    // Being a child of the window, the tooltip would outlive this view. If the window deleted it
    // first, the pointer is null.
    delete toolTipView_.data();
}

void CopyableView::setLink(const QString& link)
{
    link_ = link;
    elideLink();
}

void CopyableView::elideLink()
{
    // One line, cut at the end of what is visible.
    const int width = std::max(0, linkLabel_->width());
    // Only the label's text is cut, never link_. Without a width yet there is nothing to cut to,
    // so the whole value is set.
    linkLabel_->setText(width > 0 ? linkLabel_->fontMetrics().elidedText(link_, Qt::ElideRight, width) : link_);
    linkLabel_->setToolTip(link_);
}

void CopyableView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Put off to the next turn of the event loop, because the layouts inside may give the label
    // its new width only after this event. With this as context, the timer is dropped if the view
    // goes first.
    QTimer::singleShot(0, this, [this] { elideLink(); });
}

void CopyableView::showTooltip(const QString& text)
{
    if (!toolTipView_) {
        toolTipView_ = new QWidget;
        Layer* layer = Layer::of(toolTipView_);
        layer->setBackgroundColor(Colors::childSectionBackground());
        layer->setCornerRadius(4);
        toolTipLabel_->setParent(toolTipView_);
        auto* box = new QHBoxLayout(toolTipView_);
        box->setContentsMargins(5, 5, 5, 5);
        box->addWidget(toolTipLabel_);
    }
    toolTipLabel_->setText(text);
    // Comes after the text, which decides the size, and before show, because setParent hides a
    // widget.
    placeTooltip();
    toolTipView_->show();
    toolTipView_->raise();
    // Each call hides it 2 s on; none is cancelled.
    QTimer::singleShot(2000, this, [weak = QPointer<CopyableView>(this)] {
        if (weak && weak->toolTipView_)
            weak->toolTipView_->hide();
    });
}

void CopyableView::placeTooltip()
{
    QWidget* top = window();
    // Checked at each showing, since this view may have been moved to another window in between.
    if (toolTipView_->parentWidget() != top)
        toolTipView_->setParent(top);
    toolTipView_->adjustSize();
    // 5 below this view, centred under the button.
    const QPoint below = mapTo(top, QPoint(0, height() + 5));
    const int centerX = holder_->mapTo(top, QPoint(holder_->width() / 2, 0)).x();
    // With the button's centre at x 300 and a tooltip 60 wide, the left edge is at 270.
    toolTipView_->move(centerX - toolTipView_->width() / 2, below.y());
}

void CopyableView::copyToClipboard()
{
    QGuiApplication::clipboard()->setText(link_);
    if (onCopied)
        onCopied(link_);
}

} // namespace HalvorenUI
