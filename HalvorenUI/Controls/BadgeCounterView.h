#pragma once

#include "HalvorenUI/Cells/VerticallyCentered.h"

namespace HalvorenUI {

// A small rounded label in the accent colour: a count, an empty dot or nothing. A circle when square,
// a pill when wider. Main thread only.
class BadgeCounterView : public VerticallyCenteredTextFieldCell {
public:
    struct State {
        enum class Kind { notifications, hidden, visible };
        Kind kind = Kind::hidden;
        int count = 0;
        static State notifications(int count) { return {Kind::notifications, count}; }
        static State hidden() { return {Kind::hidden, 0}; }
        static State visible() { return {Kind::visible, 0}; }
    };

    explicit BadgeCounterView(State state);
    State state() const { return state_; }
    void setState(State state);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void present(State state);
    State state_;
};

} // namespace HalvorenUI
