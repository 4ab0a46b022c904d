#pragma once

namespace Halvoren::RTC {

enum class RefCountReleaseStatus { kDroppedLastRef, kOtherRefsRemained };

// Intrusive reference counting: objects shared between the media threads carry their own count.
class RefCountInterface {
public:
    virtual void AddRef() const = 0;
    virtual RefCountReleaseStatus Release() const = 0;

protected:
    virtual ~RefCountInterface() = default;
};

} // namespace Halvoren::RTC
