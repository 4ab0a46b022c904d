#pragma once

#include "video/Tessaline.h"

// For tests of callers' fallbacks: makes device creation or conversions fail on demand.
namespace Tessaline::Testing {

// While it lives, Device::Create answers deviceResult and every converter's Convert answers
// conversionResult (each only when it is not kSuccess), leaving the target untouched. One at a time;
// any thread may call its members.
class ScopedFailure {
public:
    ScopedFailure(int deviceResult, int conversionResult);
    ~ScopedFailure();
    ScopedFailure(const ScopedFailure&) = delete;
    ScopedFailure& operator=(const ScopedFailure&) = delete;

    // Switches conversions between failing and working mid-stream.
    void SetConversionResult(int result);
    // Conversions asked for since this object was made, failed or not.
    int ConversionCalls() const;
};

} // namespace Tessaline::Testing
