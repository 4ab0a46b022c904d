/*
 * Decides whether an update screen is due and where it appears. coordinate() asks the model for
 * the feed's version; the answer arrives in a callback, which logs a failure or, when an update is
 * due, schedules present() on the event loop. present() then builds the screen and places it in
 * this controller's view or in a separate window. The callbacks hold only guarded or weak
 * pointers, because the controller may be gone before the answer comes.
 */
#include "Update/UpdaterCoordinator.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "HVLogger.h"
#include "HalvorenUI/Controls/Toast.h"
#include "HalvorenUI/Layout/ViewHelpers.h"
#include "base/App.h"

using namespace Halvoren::Shell;

const QString UpdaterCoordinator::kNoScreenMessage = QStringLiteral("An upgrade is required, but it could not be fetched");
const QString UpdaterCoordinator::kStoreMessage = QStringLiteral("An upgrade is required: update Halvoren Studio where you installed it");

UpdaterCoordinator::UpdaterCoordinator(std::shared_ptr<UpdaterModel> model, bool isForceUpdate, QObject* parent)
    : ViewController(parent)
    , model(std::move(model))
    , forceUpdate(isForceUpdate)
{
}

UpdaterCoordinator::~UpdaterCoordinator()
{
    // The window is created without a parent, so no other widget deletes it. The guarded pointer
    // is null if no window was shown or it is already gone, and deleting null does nothing.
    delete updateWindow.data();
}

QWidget* UpdaterCoordinator::loadView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("updaterCoordinatorView"));
    return view;
}

void UpdaterCoordinator::coordinate()
{
    if (HalvorenBase::App::isInstalledFromAppStore()) {
        // The store updates the copy; a required update would otherwise leave an empty window unexplained.
        if (forceUpdate)
            tellNoScreen(kStoreMessage);
        return;
    }
    QPointer<UpdaterCoordinator> self(this);
    // The request's callback is held inside the model until the reply finishes; a shared pointer
    // in it would let the model keep itself alive.
    std::weak_ptr<UpdaterModel> weakModel = model;
    model->fetchUpdateVersion([self, weakModel](UpdateResult<QString> result) {
        if (const auto* failure = std::get_if<UpdateFailure>(&result)) {
            HVLogger::error(QStringLiteral("Failed to fetch an update version (%1)").arg(failure->reason), QStringLiteral("Update"));
            if (self && self->forceUpdate)
                self->tellNoScreen(kNoScreenMessage);
            return;
        }
        const QString version = std::get<QString>(result);
        bool due = self && self->forceUpdate;
        // A required update skips this test, so neither the version comparison nor the list of
        // skipped versions can hold it back.
        if (!due) {
            const auto model = weakModel.lock();
            due = model && model->isUpdateRequired(version);
        }
        if (!due || !self)
            return;
        // Showing the screen waits until the fetch callback has returned. With self as the context
        // object, the timer's call is dropped if the controller is destroyed first.
        QTimer::singleShot(0, self, [self, version] {
            if (self)
                self->present(version);
        });
    });
}

void UpdaterCoordinator::present(const QString& version)
{
    auto* screen = new UpdaterViewController(model, version,
                                             forceUpdate ? UpdaterViewControllerState::forceUpdate()
                                                         : UpdaterViewControllerState::update(),
                                             this);
    shownScreen = screen;
    HVLogger::info(QStringLiteral("Update screen for %1 (%2)").arg(version, forceUpdate ? QStringLiteral("required") : QStringLiteral("optional")),
                   QStringLiteral("Update"));
    if (forceUpdate) {
        HalvorenUI::addChild(this, screen);
        return;
    }
    QPointer<UpdaterCoordinator> self(this);
    // Set for the optional update only, as the required one has returned above. Closing hides the
    // window without deleting it, so window() still returns it.
    screen->onClose = [self] {
        if (self && self->updateWindow)
            self->updateWindow->close();
    };
    // A window of its own, without a title bar: the screen's background moves it.
    auto* window = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window->setObjectName(QStringLiteral("updaterWindow"));
    window->setWindowTitle(QStringLiteral("Halvoren Studio update"));
    HalvorenUI::addChild(this, screen, window);
    window->resize(UpdaterViewController::preferredSize);
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        // Centred in the area left free by panels. For a free area of 1920 by 1040 at the origin,
        // a size of 800 by 600 would put the corner at (560, 220).
        QRect frame(QPoint(), UpdaterViewController::preferredSize);
        frame.moveCenter(primary->availableGeometry().center());
        window->move(frame.topLeft());
    }
    // Replaced, not closed: an earlier window stays as it is.
    updateWindow = window;
    window->show();
    window->raise();
    window->activateWindow();
}

void UpdaterCoordinator::tellNoScreen(const QString& text)
{
    HVLogger::error(text, QStringLiteral("Update"));
    HalvorenUI::showToast(view(), HalvorenUI::ToastType::error(text), true);
}
