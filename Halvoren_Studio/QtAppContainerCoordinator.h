#pragma once

#include <QPointer>
#include <QUrl>

#include <memory>

#include "LegacySignOn.h"
#include "QtAppContainerComponent.h"
#include "QtContainerViewController.h"
#include "ShellCallbacks.h"
#include "base/Token.h"
#include "base/ViewController.h"

// The main window's content: the GUI (through the bridge's container) and the shell's side of the
// GUI's requests. The identity handlers (the component's, which outlive this coordinator) are set at
// construction, before the GUI exists; the legacy sign-on and full-screen handlers once the GUI has
// been presented.
class QtAppContainerCoordinator : public HalvorenBase::ViewController {
    Q_OBJECT
public:
    explicit QtAppContainerCoordinator(QtAppContainerComponentProvider& provider, QObject* parent = nullptr);
    ~QtAppContainerCoordinator() override;

    QtContainerViewController* containerViewController();
    ShellCallbacks& identity() { return provider.identity(); }

    // The get-URL path asks first: a halvoren: link that answers a pending legacy sign-on is taken.
    bool takeLegacySignOnCallback(const QUrl& url);
    void startLegacySignOn(const QString& provider, const QUrl& authUrl, const QString& trackingId);

protected:
    QWidget* loadView() override;
    void viewDidLoad() override;

private:
    QtAppContainerComponentProvider& provider;
    QtContainerViewController* container = nullptr;
    QPointer<SSOLoginModel> legacySignOn;
    // The reachability observation, for the coordinator's life.
    std::shared_ptr<HalvorenBase::Token> token;
};
