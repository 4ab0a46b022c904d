/*
 * Gives a modal window one fixed size, fits its content and frame to it, centres it on its screen
 * and keeps the standard buttons hidden. Content and frame are sized only if the window already
 * has them.
 */
#include "WebPageModal.h"

#include <QQuickItem>
#include <QScreen>

#include "NativeWindowUtils.h"
#include "windows/ModalWindow/ModalFrame.h"
#include "windows/ModalWindow/ModalWindowContainer.h"
#include "windows/ModalWindow/ModalWindowController.h"

namespace WebPageModal {

void SetUp(ModalWindowController& window, QSize size, const QString& name)
{
    window.setMinimumSize(size);
    window.setMaximumSize(size);
    // The page fills what the frame leaves of the window.
    if (QQuickItem* content = window.GetContentItem())
        content->setSize(QSizeF(size - (ModalWindowSizeForContent({}, true, true))));
    if (ModalWindowContainer* frame = window.GetContainer()) {
        frame->SetResizeEnabled(false);
        frame->SetDragEnabled(true);
        frame->SetTitleBarEnabled(true);
        frame->SetModalName(name);
        frame->setSize(QSizeF(size));
    }
    if (QScreen* current = window.screen()) {
        QRect area(QPoint(), size);
        area.moveCenter(current->availableGeometry().center());
        window.setGeometry(area);
    }
    // The window is also the context object of both connections, so they end with it and the
    // captured reference is not used afterwards. The direct call covers the time before any
    // resize.
    auto hideButtons = [&window] { NativeWindowUtils::HideWindowStandardButtons(window.winId()); };
    QObject::connect(&window, &QWindow::widthChanged, &window, hideButtons);
    QObject::connect(&window, &QWindow::heightChanged, &window, hideButtons);
    hideButtons();
}

} // namespace WebPageModal
