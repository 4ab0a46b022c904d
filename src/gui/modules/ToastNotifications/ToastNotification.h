#pragma once

#include <QString>

namespace Toast {
enum class Type : int { Error = 0, Warning = 1, Success = 2, Info = 3 };
}

// One transient message of the main window.
struct ToastNotification {
    Toast::Type type = Toast::Type::Info;
    QString heading;
    QString message;
    bool persistent = false;
};
