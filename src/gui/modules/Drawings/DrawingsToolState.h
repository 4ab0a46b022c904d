#pragma once

#include <string>

#include <QColor>

#include "modules/Drawings/DrawingsShapeType.h"

// The local user's drawing tools. A plain value, copied whole; GUI thread. Save and Load go through
// the configuration, which routes each key to its own file.
struct DrawingsToolState {
    bool drawingEnabled = false;
    DrawingsShapeType selectedShape = DrawingsShapeType::DrawingsLinePath;
    DrawingsShapeType complexShape = DrawingsShapeType::DrawingsLinePath;
    double pencilStrokeWidth = 0;
    double shapeStrokeWidth = 0;
    std::string fontFamilyName;
    double fontSize = 0;
    bool bold = false;
    bool italic = false;
    QColor primaryColor;
    QColor secondaryColor;
    double eraserStrokeWidth = 0;

    // Stops at the first failed write; true when every key was written.
    bool Save() const;
    bool Load();
};
