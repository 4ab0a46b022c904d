#pragma once

#include <QQuickView>

#include "windows/ModalWindow/ModalFrame.h"

// A top-level modal window without video: the frame document in a Qt Quick view, sized to follow its
// content. Subclasses create their content with engine(), hand it to SetContentItem, set the frame's
// flags and name, then place and show the window. GUI thread only.
class ModalWindowController : public QQuickView {
    Q_OBJECT
public:
    ModalWindowController();
    ~ModalWindowController() override;

    void SetContentItem(QQuickItem* item) { frame.SetContentItem(item); }
    QQuickItem* GetContentItem() const { return frame.GetContentItem(); }
    ModalWindowContainer* GetContainer() const { return frame.GetContainer(); }
    // Whether the user has dragged the window by its background.
    bool wasDragged() const { return frame.WasDragged(); }

private:
    ModalFrame frame;
};
