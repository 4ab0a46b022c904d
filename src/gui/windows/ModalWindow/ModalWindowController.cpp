#include "ModalWindowController.h"

#include <QQmlEngine>

#include "modules/DesignSystem/ScreenWindows.h"
#include "Utils.h"

ModalWindowController::ModalWindowController()
    : frame(*this)
{
    setColor(Qt::transparent);
    ScreenWindows::PrepareToDraw(*this);
    // The window's size is the frame's to set (from its content); the frame document only fills it. A
    // view that took its size from the document would ask the window system for the document's size
    // before the window had laid the document out, 0 x 0 on a real screen, and draw nothing.
    setResizeMode(QQuickView::SizeRootObjectToView);
    GUI::LoadViewDocument(*this, QUrl(QStringLiteral("qrc:/halvoren/gui/windows/ModalWindow/ModalWindow.qml")));
    frame.AttachFrame(rootObject());
}

// The content belongs to the frame's scene, which the view deletes with itself.
ModalWindowController::~ModalWindowController() = default;
