#include "SettingsModal.h"

#include <QCloseEvent>
#include <QScreen>

#include "HalvorenApp.h"
#include "NativeWindowUtils.h"
#include "QmlItems.h"
#include "windows/ModalWindow/ModalWindowContainer.h"

namespace {

constexpr QSize kSettingsSize(300, 350);

} // namespace

std::shared_ptr<SettingsModal> SettingsModal::Create()
{
    auto window = std::make_shared<SettingsModal>();
    NativeWindowUtils::SetUpFloatingNativeWindow(window.get());
    return window;
}

SettingsModal::SettingsModal()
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
                    [this](QQuickItem* item) { SetContentItem(item); });
    setMinimumSize(kSettingsSize);
    if (QScreen* current = screen()) {
        QRect area(QPoint(), kSettingsSize);
        area.moveCenter(current->availableGeometry().center());
        setPosition(area.topLeft());
    }
}

void SettingsModal::closeEvent(QCloseEvent* event)
{
    HalvorenApp::Post(this, &HalvorenApp::DestroySettingsModal);
    event->accept();
}
