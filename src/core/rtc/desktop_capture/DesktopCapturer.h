#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Halvoren::RTC {

class DesktopCaptureOptions;
class DesktopFrame;

// Captures a screen or a window when asked. Thread: every call on one thread (the capture thread),
// the callback runs on it inside CaptureFrame.
class DesktopCapturer {
public:
    enum class Result {
        SUCCESS,
        // Try again later: e.g. the window is unmapped or the server refused this one image.
        ERROR_TEMPORARY,
        // The source is gone or cannot be captured; later captures will fail the same way.
        ERROR_PERMANENT,
        MAX_VALUE = ERROR_PERMANENT
    };

    class Callback {
    public:
        virtual void OnFrameCaptureStart() {}
        // frame is null unless result is SUCCESS.
        virtual void OnCaptureResult(Result result, std::unique_ptr<DesktopFrame> frame) = 0;

    protected:
        virtual ~Callback() = default;
    };

    // A screen's RandR output, or a window's X window ID.
    using SourceId = intptr_t;
    static constexpr SourceId kFullDesktopScreenId = -1;
    static constexpr SourceId kInvalidScreenId = -2;

    struct Source {
        SourceId id = kInvalidScreenId;
        std::string title;
        int64_t pid = 0;
        // The RandR output a screen source is on (its ID again); 0 for windows.
        int64_t display_id = 0;
    };
    using SourceList = std::vector<Source>;

    // Null when there is no X display.
    static std::unique_ptr<DesktopCapturer> CreateScreenCapturer(const DesktopCaptureOptions& options);
    static std::unique_ptr<DesktopCapturer> CreateWindowCapturer(const DesktopCaptureOptions& options);

    virtual ~DesktopCapturer();

    virtual void Start(Callback* callback) = 0;
    // Calls the callback once, before returning.
    virtual void CaptureFrame() = 0;
    virtual bool GetSourceList(SourceList* sources);
    virtual bool SelectSource(SourceId id);
    // Raises the selected window; screens have nothing to raise.
    virtual bool FocusOnSelectedSource();
};

} // namespace Halvoren::RTC
