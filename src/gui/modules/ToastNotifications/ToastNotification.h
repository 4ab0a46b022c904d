#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The kinds of toast; QML reads them as Toast.Type.
namespace Toast {
Q_NAMESPACE
QML_ELEMENT
enum class Type : int { Error = 0, Warning = 1, Success = 2, Info = 3 };
Q_ENUM_NS(Type)
} // namespace Toast

// One short outcome told to the person: an empty heading shows the type's name.
struct ToastNotification {
    Toast::Type type = Toast::Type::Info;
    QString heading;
    QString message;
    // Never hides by itself.
    bool persistent = false;
};
