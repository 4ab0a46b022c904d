#pragma once

#include <QFuture>

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <type_traits>

#include "backend/transport/Exception.h"
#include "support/WaitFor.h"

namespace Halvoren::Test {

// What a future came to, as text a table of cases can compare: "pending" (not finished),
// "canceled", "fail:<description>", or "done" ("true" or "false" for a QFuture<bool>). Waits up to
// waitMs for it to finish, running events; 0 takes the future as it is now.
template <typename T> std::string Outcome(QFuture<T> future, int waitMs = kWaitMs)
{
    if (!WaitFor([&] { return future.isFinished(); }, waitMs))
        return "pending";
    try {
        future.waitForFinished();
        if (future.isCanceled())
            return "canceled";
        if constexpr (std::is_same_v<T, bool>)
            return future.result() ? "true" : "false";
        else
            return "done";
    } catch (const HTTP::Exception& error) {
        return "fail:" + error.GetDescription();
    } catch (const std::exception& error) {
        return std::string("fail:") + error.what();
    }
}

// The exception a finished future failed with; a future that did not fail fails the test.
template <typename T> std::exception_ptr Failure(QFuture<T> future)
{
    EXPECT_TRUE(future.isFinished());
    try {
        future.waitForFinished();
    } catch (...) {
        return std::current_exception();
    }
    ADD_FAILURE() << "the future did not fail";
    return nullptr;
}

} // namespace Halvoren::Test
