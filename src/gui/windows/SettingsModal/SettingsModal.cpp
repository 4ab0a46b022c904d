/*
 * Builds the settings window in its constructor: the frame's bars, then the QML content, then the
 * minimum size and a centred position. Create adds the native floating setup once the object
 * exists. The application pointer goes on to the settings controllers found in the document.
 */
#include "SettingsModal.h"

#include <QCloseEvent>
#include <QScreen>

#include "NativeWindowUtils.h"
#include "QmlItems.h"
#include "windows/SettingsModal/SettingsViewController.h"
#include "windows/ModalWindow/ModalWindowContainer.h"

namespace {

constexpr QSize kSettingsSize(300, 350);

} // namespace

std::shared_ptr<SettingsModal> SettingsModal::Create(AppServices* app)
{
    auto window = std::make_shared<SettingsModal>(app);
    NativeWindowUtils::SetUpFloatingNativeWindow(window.get());
    return window;
}

SettingsModal::SettingsModal(AppServices* app)
{
    // The frame's bars first: the window then fits the content with them.
    if (ModalWindowContainer* frame = GetContainer()) {
        frame->SetResizeEnabled(true);
        frame->SetDragEnabled(true);
        frame->SetTitleBarEnabled(true);
        frame->SetModalName(QStringLiteral("Halvoren Studio Settings"));
    }
    // A document that fails is logged and leaves the frame empty.
    GUI::CreateItem(*engine(), QUrl(QStringLiteral("qrc:/halvoren/gui/windows/SettingsModal/SettingsModal.qml")), nullptr,
                    [this, app](QQuickItem* item) {
                        // findChildren searches below the item and leaves out the item itself, so
                        // a root that is a SettingsViewController is handled separately after the
                        // loop.
                        for (SettingsViewController* settings : item->findChildren<SettingsViewController*>())
                            settings->SetApplication(app);
                        if (auto* settings = qobject_cast<SettingsViewController*>(item))
                            settings->SetApplication(app);
                        SetContentItem(item);
                    });
    setMinimumSize(kSettingsSize);
    // On a 1920x1080 area at (0, 0) the centre is (959, 539), which puts the 300x350 window at
    // (810, 365).
    if (QScreen* current = screen()) {
        QRect area(QPoint(), kSettingsSize);
        area.moveCenter(current->availableGeometry().center());
        setPosition(area.topLeft());
    }
}

void SettingsModal::closeEvent(QCloseEvent* event)
{
    // A directly connected slot runs inside this call, and the event is still used afterwards, so
    // a receiver must not delete the window there.
    Q_EMIT Closed();
    event->accept();
}
