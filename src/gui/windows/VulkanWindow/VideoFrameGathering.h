#pragma once

#include <chrono>
#include <optional>
#include <unordered_map>

namespace Halvoren::Render {

// Views of one window get their pictures out of step: two 30 fps streams drawn as each picture comes
// make 60 frames a second, every one of them drawing the whole window again. A frame held for a moment
// after the first new picture takes the other views' next pictures along: one frame per video period,
// and every picture is still shown (a view hands over one picture a frame, the rest wait in its queue).
// A frame waits only for the views whose next picture is expected (one period after their last) within
// half the shortest period of the first waiting picture, so no view's next picture can come before the
// frame that shows its last one; a view expected later starts the next frame's gathering instead. The
// frames then settle on one a period however long the window takes to draw (up to a period), where a
// fixed hold added to a slow draw fell behind the views. A window with one sending view is never held.
// Views are keys only, never used: a view that goes away just stops counting once it is quiet.
// Threads: one (the window's).
class VideoFrameGathering {
public:
    using Clock = std::chrono::steady_clock;

    // A view handed over a new picture.
    void Arrived(const void* view, Clock::time_point now);
    // When a frame for the pictures waiting is due: when the views still sending whose next picture is
    // expected within half a period of the first waiting one have theirs (at the latest a little after
    // it is expected), at once (`now`) when there are none; nothing when no picture waits.
    std::optional<Clock::time_point> Due(Clock::time_point now) const;
    // A frame started: it shows every waiting picture.
    void FrameStarted(Clock::time_point now);

    // Gaps longer than this are pauses, not periods; nor is a view quiet that long still sending.
    static constexpr Clock::duration kLongestPeriod = std::chrono::milliseconds(250);

private:
    struct View {
        Clock::time_point last;
        Clock::duration period{}; // zero until two pictures came within kLongestPeriod
        bool waiting = false;
    };
    bool IsSending(const View& view, Clock::time_point now) const;

    std::unordered_map<const void*, View> views_;
    std::optional<Clock::time_point> firstWaiting_;
};

} // namespace Halvoren::Render
