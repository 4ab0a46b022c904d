#pragma once

#include <functional>
#include <memory>

#include <QByteArray>

namespace Halvoren {

// Tells, on the GUI thread, that the colour profile of a screen (by its index among the
// application's screens) may have changed. On X11 colour managers publish the profiles on the root
// window, so a change of one of those properties is the notice; where no X display is reached
// (Wayland among them) nothing is ever told. Made, called and destroyed on the GUI thread.
class ScreenProfileWatcher {
public:
    explicit ScreenProfileWatcher(std::function<void(int screenIndex)> changed);
    ~ScreenProfileWatcher();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The root window property holding a screen's profile: _ICC_PROFILE, or _ICC_PROFILE_<n> after the first.
QByteArray RootWindowProfileProperty(int screenIndex);

} // namespace Halvoren
