/*
 * Shows a field's title or its chosen value and reports presses to the owner. Each setter stores
 * its value and calls update(), which picks texts and colours and ends in elide(), which fits the
 * main line to its width; the event filter calls elide() again when that label is resized. The
 * hover state is a separate object that paints the border and reads isFieldEnabled() on each enter
 * or exit.
 */
#include "HalvorenUI/Forms/FormSelectorView.h"

#include <QMouseEvent>
#include <QTimer>

#include "HalvorenUI/Assets/Colors.h"
#include "HalvorenUI/Assets/Fonts.h"
#include "HalvorenUI/Assets/Images.h"
#include "HalvorenUI/Controls/HoverButton.h"
#include "HalvorenUI/Layout/Stack.h"
#include "HalvorenUI/Style/Layer.h"

namespace HalvorenUI {

namespace {

QLabel* lineLabel(const QFont& font, const QColor& color)
{
    QLabel* line = label(QString());
    line->setFont(font);
    line->setTextFormat(Qt::PlainText);
    setTextColor(line, color);
    return line;
}

} // namespace

FormSelectorView::FormSelectorView(const QString& title, std::optional<QString> description, QWidget* parent)
    : QWidget(parent), title_(title), descriptionValue_(std::move(description)),
      valueLabel_(lineLabel(Fonts::titleFont(), Colors::titleText())),
      descriptionLabel_(lineLabel(Fonts::subtitleFont(), Colors::subtitleText())),
      accessoryView_(imageView(lit(Images::selectorPicker(), QSize(12, 12)), QSize(12, 12)))
{
    // The labels have no laid-out width yet, so this first cut is provisional; a resize seen by
    // the event filter corrects it.
    update();
    addTrackingArea();
    auto* lines = new VStack({descriptionLabel_, valueLabel_});
    // Filled across with left-aligned text: the main line may use all the width before it is cut.
    lines->setSpacing(0)->setAlignment(std::nullopt)->setDistribution(Distribution::fill);
    accessoryView_->setFixedSize(12, 12);
    auto* row = new HStack({lines, accessoryView_});
    row->setSpacing(16)->setAlignment(Attribute::centerY)->setDistribution(Distribution::fill);
    add<QWidget, QWidget>(this, row, [](QWidget* field, QWidget* row) { return edgesEqualTo(row, field, {8, 16, 8, 16}); });
    // The main line gives way first when the field is narrow.
    lines->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Ignored keeps the label's text out of the layout's width, so elide() can swap the text
    // without changing the width it has just measured.
    valueLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    valueLabel_->installEventFilter(this);
    // update() left the small line hidden or shown; arranging showed it.
    descriptionLabel_->setVisible(descriptionValue_.has_value());
    Layer::of(this);
}

void FormSelectorView::setTitle(const QString& title)
{
    title_ = title;
    update();
}

void FormSelectorView::setDescriptionValue(std::optional<QString> value)
{
    descriptionValue_ = std::move(value);
    update();
}

void FormSelectorView::setFieldEnabled(bool enabled)
{
    enabled_ = enabled;
    update();
}

void FormSelectorView::setValid(bool valid)
{
    valid_ = valid;
    update();
}

// Hides QWidget::update() for calls on this class: it sets texts and colours rather than asking
// for a repaint. With the title "Size" and the value "Large", "Size" goes on the small line and
// "Large" on the main one; with no value, "Size" moves to the main line. A value that is set but
// empty still counts as chosen.
void FormSelectorView::update()
{
    const bool active = enabled_ && valid_;
    if (descriptionValue_) {
        shownValue_ = *descriptionValue_;
        setTextColor(valueLabel_, active ? Colors::titleText() : Colors::disabledTitleText());
        descriptionLabel_->setText(title_);
        descriptionLabel_->show();
    } else {
        descriptionLabel_->hide();
        shownValue_ = title_;
        setTextColor(valueLabel_, active ? Colors::subtitleText() : Colors::disabledTitleText());
    }
    elide();
}

// Cuts from shownValue_, not from the label, which may hold an already shortened text, so a field
// that widens again gets its full text back. A width of 0 leaves the text whole.
void FormSelectorView::elide()
{
    const int width = valueLabel_->width();
    valueLabel_->setText(width > 0 ? valueLabel_->fontMetrics().elidedText(shownValue_, Qt::ElideRight, width) : shownValue_);
}

QSize FormSelectorView::sizeHint() const
{
    return QSize(QWidget::sizeHint().width(), preferredHeight);
}

void FormSelectorView::mousePressEvent(QMouseEvent* event)
{
    // The base handler ignores the press, so it also travels on to the parent widget.
    QWidget::mousePressEvent(event);
    // valid_ isn't asked: an invalid field can still be pressed to choose again.
    if (enabled_ && event->button() == Qt::LeftButton && onFormSelect)
        onFormSelect();
}

bool FormSelectorView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == valueLabel_ && event->type() == QEvent::Resize)
        elide();
    return QWidget::eventFilter(watched, event);
}

ViewStyle<FormSelectorView> FormSelectorView::defaultStyle()
{
    return ViewStyle<FormSelectorView>{[](FormSelectorView& view) {
        Layer* layer = Layer::of(&view);
        layer->setBackgroundColor(Qt::transparent);
        layer->setBorderWidth(1);
        layer->setBorderColor(Colors::childSectionBackground());
        layer->setCornerRadius(4);
        // Creating the state sets the border to the state's normal colour, so that replaces the
        // border colour set above.
        view.setTrackingViewState(FormSelectorViewTrackingViewState::defaultFor(&view));
    }};
}

FormSelectorViewTrackingViewState::FormSelectorViewTrackingViewState(FormSelectorView* view, TrackableColorState color)
    : color(std::move(color)), view_(view)
{
    // The parameter has been moved from, so the member is read through this->.
    if (view)
        Layer::of(view)->setBorderColor(this->color.normal);
}

std::unique_ptr<FormSelectorViewTrackingViewState> FormSelectorViewTrackingViewState::defaultFor(FormSelectorView* view)
{
    return std::make_unique<FormSelectorViewTrackingViewState>(view,
                                                               TrackableColorState{Colors::textStatus(), Colors::textStatusHover()});
}

void FormSelectorViewTrackingViewState::animate(bool isReverse)
{
    if (!view_)
        return;
    Layer* layer = Layer::of(view_);
    if (!view_->isFieldEnabled()) {
        // A field disabled while its hover ran: the running animation would paint the hover back.
        layer->removeAnimation(kTrackableColorKey);
        layer->setBorderColor(color.normal);
        return;
    }
    color.animate(layer, isReverse, PropertyKey::borderColor);
}

} // namespace HalvorenUI
