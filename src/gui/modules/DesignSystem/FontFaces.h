#pragma once

#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// What the system's fonts make of a font asked for by family name. A family that is not installed is
// drawn in a face the font configuration substitutes, which can be a symbol font that turns letters into
// pictures. GUI thread only.
class FontFaces : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // True when the face that would draw the font shows symbols in place of letters.
    Q_INVOKABLE bool drawsSymbols(const QFont& font) const { return DrawsSymbols(font); }

    static bool DrawsSymbols(const QFont& font);
    // The font itself, or, when its face would show symbols, the same size and style in the system's
    // general family: text stays readable whatever family was asked for.
    static QFont Readable(const QFont& font);
};
