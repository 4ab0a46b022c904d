#pragma once

#include <QSize>
#include <QString>

class ModalWindowController;

namespace WebPageModal {

// The frame of a window that shows a web page: a fixed size, dragged by its title bar, centred on its
// screen's available area; the standard buttons hidden again whenever the window system resizes it.
void SetUp(ModalWindowController& window, QSize size, const QString& name);

} // namespace WebPageModal
