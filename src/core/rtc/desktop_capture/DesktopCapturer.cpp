#include "rtc/desktop_capture/DesktopCapturer.h"

namespace Halvoren::RTC {

DesktopCapturer::~DesktopCapturer() = default;

bool DesktopCapturer::GetSourceList(SourceList*)
{
    return false;
}

bool DesktopCapturer::SelectSource(SourceId)
{
    return false;
}

bool DesktopCapturer::FocusOnSelectedSource()
{
    return false;
}

} // namespace Halvoren::RTC
