#pragma once

#include <QByteArray>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QEvent;
class QObject;
class QQmlEngine;
class QQuickView;
class QUrl;

// How a frame fills a rectangle: the whole frame centred with bars, the rectangle covered and the frame
// cropped, or the frame stretched to it.
enum FrameScaleMode : int { kFrameScaleModeFit = 0, kFrameScaleModeFill = 1, kFrameScaleModeStretch = 2 };

namespace GUI {

// Makes the library's module importable in an engine (import path "qrc:/halvoren"). Calling it also
// keeps the library, and with it its resources, linked into a program that only loads documents.
void PrepareQmlEngine(QQmlEngine& engine);
// Loads a view's document in its own engine, prepared as above; a document that fails logs "Error
// loading QML: %s" (category "QML") with every error.
void LoadViewDocument(QQuickView& view, const QUrl& url);
// The address without its query, fragment and user information, fit for the log: a page's query may
// carry personal data, codes and states. Any thread.
QByteArray LoggableURL(const QUrl& url);

} // namespace GUI

// GUI thread (the forwarding functions act on items).
namespace Utils {

// The rectangle a frame of that size is drawn in inside rect. Fit: the largest frame-shaped rectangle
// inside, centred along the axis with room to spare. Fill: the smallest covering one; a relatively
// wider frame is centred and overflows left and right, a taller one keeps the top edge and overflows
// downwards (faces sit in the upper part of a picture). Stretch, equal aspect ratios or an empty (or
// not-a-number) frame or rect: rect itself.
QRectF ScaleFrameIntoRect(QSizeF frameSize, QRectF rect, FrameScaleMode mode);
// The web client's drawing canvas for a frame: the canvas of the nearest known aspect ratio (the
// smaller on a tie); 1280 x 720 for an empty frame.
QSizeF FrameToWebAppDrawingsCanvasSize(const QSizeF& frame);

// Sends the event synchronously to every QQuickItem below root named `name`; the caller goes on to
// handle the event itself.
void ForwardEventToChildren(QObject* root, const QString& name, QEvent* event);
// Only to the first item of that name, and only when it has focus.
void ForwardEventToFocusedChild(QObject* root, const QString& name, QEvent* event);
// To every item of that name that has focus.
void ForwardEventToFocusedChildren(QObject* root, const QString& name, QEvent* event);

} // namespace Utils
