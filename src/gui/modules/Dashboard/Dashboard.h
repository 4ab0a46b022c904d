#pragma once

#include <memory>

#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "backend/model/AccountEntities.h"

class MainWindow;

// The dashboard screen's item. This form shows the signed-in account and offers the About window.
class DashboardViewController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString displayName READ GetDisplayName NOTIFY displayNameChanged)
public:
    QString GetDisplayName() const { return displayName; }
    void SetDisplayName(const QString& name);

    Q_INVOKABLE void openAbout();

Q_SIGNALS:
    void displayNameChanged();

private:
    QString displayName;
};

// The dashboard screen: owns its item in the main window's scene for as long as it lives.
class Dashboard {
public:
    static std::shared_ptr<Dashboard> Create(std::weak_ptr<MainWindow> window,
                                             const Halvoren::Backend::AccountInfoEntity& account);
    ~Dashboard();
    DashboardViewController* GetView() const { return view; }

private:
    QPointer<DashboardViewController> view;
};
