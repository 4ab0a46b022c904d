#pragma once

#include <QString>

// The native side's log lines, into the core's log. The message is written as it stands: a percent
// sign in it is no format.
class HVLogger {
public:
    HVLogger() = delete;
    static constexpr char kDefaultCategory[] = "Cocoa";

    static void error(const QString& message, const QString& category = kDefaultCategory);
    static void warning(const QString& message, const QString& category = kDefaultCategory);
    static void info(const QString& message, const QString& category = kDefaultCategory);
    static void debug(const QString& message, const QString& category = kDefaultCategory);
};
