/*
 * Names the stored window at offset zero; offset may be null.
 */
#include "modules/Renderer/QmlVulkanRenderControl.h"

QWindow* QmlVulkanRenderControl::renderWindow(QPoint* offset)
{
    if (offset)
        *offset = QPoint(0, 0);
    return window_;
}
