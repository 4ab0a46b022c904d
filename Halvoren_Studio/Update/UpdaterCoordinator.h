#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

#include "Update/UpdaterModel.h"
#include "Update/UpdaterViewController.h"
#include "base/ViewController.h"

// Asks the feed for its version and, when an update is due, shows the update screen: in a window of
// its own for an optional update, inside this controller's own view (the main window's content) for a
// required one, whatever version the feed names. A copy a store delivers updates for checks nothing.
// A required update that can show no screen says so in an Error toast over the empty view.
// Main thread only.
class UpdaterCoordinator : public HalvorenBase::ViewController {
    Q_OBJECT
public:
    UpdaterCoordinator(std::shared_ptr<Halvoren::Shell::UpdaterModel> model, bool isForceUpdate, QObject* parent = nullptr);
    ~UpdaterCoordinator() override;

    // Starts the check; what comes of it is only what it shows.
    void coordinate();

    bool isForceUpdate() const { return forceUpdate; }
    // The optional update's window, once shown (kept after it closed).
    QWidget* window() const { return updateWindow; }
    UpdaterViewController* screen() const { return shownScreen; }

    static const QString kNoScreenMessage;
    static const QString kStoreMessage;

protected:
    QWidget* loadView() override;

private:
    void present(const QString& version);
    void tellNoScreen(const QString& text);

    std::shared_ptr<Halvoren::Shell::UpdaterModel> model;
    bool forceUpdate;
    QPointer<QWidget> updateWindow;
    QPointer<UpdaterViewController> shownScreen;
};
