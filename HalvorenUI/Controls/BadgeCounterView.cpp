/*
 * Shows a badge state on the label, with the constructor and setState() both storing the state and
 * handing it to present(), which sets visibility and text.
 */
#include "HalvorenUI/Controls/BadgeCounterView.h"

#include "HalvorenUI/Assets/Colors.h"
#include "HalvorenUI/Assets/Fonts.h"
#include "HalvorenUI/Controls/HoverButton.h"
#include "HalvorenUI/Style/Layer.h"

namespace HalvorenUI {

BadgeCounterView::BadgeCounterView(State state) : state_(state)
{
    setAlignment(Qt::AlignHCenter);
    setFont(Fonts::smallFont());
    setTextColor(this, Colors::titleText());
    setTextInteractionFlags(Qt::NoTextInteraction);
    Layer::of(this)->setBackgroundColor(Colors::confirmActionButton());
    present(state_);
}

void BadgeCounterView::setState(State state)
{
    state_ = state;
    present(state_);
}

void BadgeCounterView::present(State state)
{
    switch (state.kind) {
    case State::Kind::hidden:
        setHidden(true);
        break;
    case State::Kind::visible:
        setHidden(false);
        setText(QString());
        break;
    case State::Kind::notifications:
        // A count of 0 hides the badge although its kind stays notifications; a later count of 3
        // shows it again with the text 3.
        setHidden(state.count == 0);
        setText(QString::number(state.count));
        break;
    }
}

void BadgeCounterView::resizeEvent(QResizeEvent* event)
{
    VerticallyCenteredTextFieldCell::resizeEvent(event);
    // Half the shorter side makes the ends half circles: 30 × 18 gives a radius of 9.
    Layer::of(this)->setCornerRadius(std::min(width(), height()) / 2.0);
}

} // namespace HalvorenUI
