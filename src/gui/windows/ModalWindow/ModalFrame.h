#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSize>
#include <QSizeF>

#include "windows/ModalWindow/ModalWindowContainer.h"

class QWindow;

// The window size that holds a content item in the modal frame: 9 pixels of border on every side when
// borders are on, a 36-pixel title bar above the content when it is on.
QSize ModalWindowSizeForContent(QSizeF content, bool addBorders, bool titleBarEnabled);

// What both modal window kinds do with the frame document: put the content into the frame's
// "backgroundContent" and keep the window exactly as large as content and frame, following the
// content's size, the frame's borders and the window's visibility. GUI thread only.
class ModalFrame : public QObject {
    Q_OBJECT
public:
    explicit ModalFrame(QWindow& window);

    // The frame document's root (a ModalWindowContainer); null detaches the frame.
    void AttachFrame(QQuickItem* root);
    void SetContentItem(QQuickItem* item);
    QQuickItem* GetContentItem() const { return contentItem; }
    ModalWindowContainer* GetContainer() const { return container; }
    bool WasDragged() const;

public Q_SLOTS:
    void UpdateWidthToContent();
    void UpdateHeightToContent();

private:
    QSize WindowSize() const;

    QWindow& window;
    QPointer<ModalWindowContainer> container;
    QPointer<QQuickItem> contentItem;
    QPointer<QQuickItem> backgroundItem;
};
