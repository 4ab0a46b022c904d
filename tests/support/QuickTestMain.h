#pragma once

#include <QObject>

class QQmlEngine;

// The Qt Quick Test set-up every QML test program shares: each engine can import the library's module.
class HalvorenQuickTestSetup : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine);
};
