#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// A button's click signal raised by name from a document. A button type that declares a bool of its own
// named `clicked` hides the signal from its documents; the signal is still the button's. GUI thread only.
class ButtonSignals : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Emits the button's clicked(); nothing for an object without that signal.
    Q_INVOKABLE void click(QObject* button) const;
};
