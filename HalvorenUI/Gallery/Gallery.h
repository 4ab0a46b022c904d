#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace HalvorenUI {

// The component gallery: each scene lays out components in their colours, fonts and images, for a
// person to look at (the gallery program shows them; its test writes them as pictures).
struct GalleryScene {
    QString name;
    QSize size;
    std::function<QWidget*()> build;
    // How long its animations take to settle before a picture is taken.
    int settleMs = 0;
};

std::vector<GalleryScene> galleryScenes();
// Menus, tabs, segments, the drop frame and the slider.
std::vector<GalleryScene> collectionScenes();

} // namespace HalvorenUI
