/*
 * Joins a window, a content item and the frame document, which may arrive in either order:
 * whichever comes second puts the content under the frame's background item. From then on signals
 * from the content, the container and the window lead to the two update slots, which work out the
 * outer size from the content and set it on the window.
 */
#include "ModalFrame.h"

#include <QWindow>

QSize ModalWindowSizeForContent(QSizeF content, bool addBorders, bool titleBarEnabled)
{
    // A content of 400 x 300 with borders and title bar gives 418 x 354; fractions are cut off,
    // not rounded.
    const int borders = addBorders ? 18 : 0;
    const int titleBar = titleBarEnabled ? 36 : 0;
    return QSize(static_cast<int>(content.width() + borders), static_cast<int>(content.height() + borders + titleBar));
}

ModalFrame::ModalFrame(QWindow& owner)
    : window(owner)
{
    connect(&window, &QWindow::visibilityChanged, this, &ModalFrame::UpdateWidthToContent);
    connect(&window, &QWindow::visibilityChanged, this, &ModalFrame::UpdateHeightToContent);
}

void ModalFrame::AttachFrame(QQuickItem* root)
{
    // The old container lets go of the window and its border changes no longer resize it; one
    // already destroyed reads as null here and is skipped.
    if (container) {
        container->SetRootWindow(nullptr);
        disconnect(container, nullptr, this, nullptr);
    }
    backgroundItem = root ? root->findChild<QQuickItem*>(QStringLiteral("backgroundContent")) : nullptr;
    container = qobject_cast<ModalWindowContainer*>(root);
    if (contentItem && backgroundItem) {
        // The QObject parent decides who deletes the content, the parent item where it is drawn,
        // so both are set.
        contentItem->setParent(backgroundItem);
        contentItem->setParentItem(backgroundItem);
    }
    if (!container)
        return;
    container->SetRootWindow(&window);
    connect(container, &ModalWindowContainer::addBordersChanged, this, &ModalFrame::UpdateWidthToContent);
    connect(container, &ModalWindowContainer::addBordersChanged, this, &ModalFrame::UpdateHeightToContent);
    UpdateWidthToContent();
    UpdateHeightToContent();
}

void ModalFrame::SetContentItem(QQuickItem* item)
{
    if (item == contentItem.data())
        return;
    if (contentItem)
        disconnect(contentItem, nullptr, this, nullptr);
    contentItem = item;
    if (!item)
        return;
    if (backgroundItem) {
        item->setParent(backgroundItem);
        item->setParentItem(backgroundItem);
        UpdateWidthToContent();
        UpdateHeightToContent();
    }
    connect(item, &QQuickItem::widthChanged, this, &ModalFrame::UpdateWidthToContent);
    connect(item, &QQuickItem::heightChanged, this, &ModalFrame::UpdateHeightToContent);
}

bool ModalFrame::WasDragged() const
{
    return container && container->property("wasDragged").toBool();
}

QSize ModalFrame::WindowSize() const
{
    // Callers check contentItem first, as it is dereferenced here. Without a container both flags
    // count as off and the window gets the bare content size.
    return ModalWindowSizeForContent(contentItem->size(), container && container->GetAddBorders(),
                                     container && container->GetTitleBarEnabled());
}

// A content that has no size yet (one that fills the frame before the window was laid out) gives the
// window nothing to follow: sizing the window to the bare frame would leave both at that size.
void ModalFrame::UpdateWidthToContent()
{
    if (!contentItem || contentItem->width() <= 0)
        return;
    const int width = WindowSize().width();
    window.setWidth(width);
    // setWidth signals nothing when the width stays the same; this emit reaches listeners on every
    // update.
    Q_EMIT window.widthChanged(width);
}

void ModalFrame::UpdateHeightToContent()
{
    if (!contentItem || contentItem->height() <= 0)
        return;
    const int height = WindowSize().height();
    window.setHeight(height);
    Q_EMIT window.heightChanged(height);
}
