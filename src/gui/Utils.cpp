#include "Utils.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QUrl>
#include <cmath>
#include <limits>
#include <map>

#include "log/Logger.h"

namespace GUI {

namespace {

// Emoji in the interface's families are drawn from the colour emoji face where this machine has one;
// without it the system's fallback takes the first face with the character, often an outline of it in
// the text's colour, or none and an empty box. Once a process, before any document draws text.
void PreferColourEmoji()
{
    static const bool done = [] {
        const QString emoji = QStringLiteral("Noto Color Emoji");
        if (!QFontDatabase::families().contains(emoji))
            return true;
        // The interface's and the accent's families, as their font files name them.
        for (const char* family : {"Inter", "DejaVu Sans", "DejaVu Sans Mono"})
            QFont::insertSubstitution(QString::fromLatin1(family), emoji);
        return true;
    }();
    (void)done;
}

} // namespace

void PrepareQmlEngine(QQmlEngine& engine)
{
    engine.addImportPath(QStringLiteral("qrc:/halvoren"));
    PreferColourEmoji();
}

void LoadViewDocument(QQuickView& view, const QUrl& url)
{
    PrepareQmlEngine(*view.engine());
    view.setSource(url);
    if (view.status() != QQuickView::Error)
        return;
    QStringList messages;
    for (const QQmlError& error : view.errors())
        messages << error.toString();
    LOG(Halvoren::Logger::Error, "QML", "Error loading QML: %s", messages.join(u'\n').toUtf8().constData());
}

QByteArray LoggableURL(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toEncoded();
}

} // namespace GUI

namespace {

// Aspect ratio (the exact double quotient) to the web client's canvas.
const std::map<double, QSizeF> WEB_APP_CANVAS_ASPECT_RATIO_MAP{
    {4.0 / 3.0, QSizeF(1280, 960)},
    {16.0 / 9.0, QSizeF(1280, 720)},
    {16.0 / 10.0, QSizeF(1280, 800)},
    {64.0 / 27.0, QSizeF(2560, 1080)},
};

bool HasFocus(const QQuickItem* item)
{
    return item->hasActiveFocus() || item->hasFocus();
}

QList<QQuickItem*> NamedItems(QObject* root, const QString& name)
{
    return root ? root->findChildren<QQuickItem*>(name) : QList<QQuickItem*>();
}

} // namespace

namespace Utils {

QRectF ScaleFrameIntoRect(QSizeF frameSize, QRectF rect, FrameScaleMode mode)
{
    // Written as "not greater than zero" so that a size that is not a number counts as empty.
    if (mode == kFrameScaleModeStretch || !(frameSize.width() > 0) || !(frameSize.height() > 0) || !(rect.height() > 0)
        || !(rect.width() > 0))
        return rect;
    const double frameAspect = frameSize.width() / frameSize.height();
    const double rectAspect = rect.width() / rect.height();
    if (frameAspect == rectAspect || (mode != kFrameScaleModeFit && mode != kFrameScaleModeFill))
        return rect;
    const bool frameWider = frameAspect > rectAspect;
    if (mode == kFrameScaleModeFit) {
        if (frameWider) {
            const double height = rect.width() / frameAspect;
            return {rect.x(), rect.y() + (rect.height() - height) / 2, rect.width(), height};
        }
        const double width = rect.height() * frameAspect;
        return {rect.x() + (rect.width() - width) / 2, rect.y(), width, rect.height()};
    }
    if (frameWider) {
        const double width = rect.height() * frameAspect;
        return {rect.x() - (width - rect.width()) / 2, rect.y(), width, rect.height()};
    }
    return {rect.x(), rect.y(), rect.width(), rect.width() / frameAspect};
}

QSizeF FrameToWebAppDrawingsCanvasSize(const QSizeF& frame)
{
    QSizeF result(1280, 720);
    if (frame.width() <= 0 || frame.height() <= 0)
        return result;
    const double ratio = frame.width() / frame.height();
    if (const auto exact = WEB_APP_CANVAS_ASPECT_RATIO_MAP.find(ratio); exact != WEB_APP_CANVAS_ASPECT_RATIO_MAP.end())
        return exact->second;
    double best = std::numeric_limits<double>::max();
    for (const auto& [key, size] : WEB_APP_CANVAS_ASPECT_RATIO_MAP) {
        const double distance = std::abs(key - ratio);
        if (distance < best) {
            best = distance;
            result = size;
        }
    }
    return result;
}

void ForwardEventToChildren(QObject* root, const QString& name, QEvent* event)
{
    for (QQuickItem* item : NamedItems(root, name))
        QCoreApplication::sendEvent(item, event);
}

void ForwardEventToFocusedChild(QObject* root, const QString& name, QEvent* event)
{
    QQuickItem* item = root ? root->findChild<QQuickItem*>(name) : nullptr;
    if (item && HasFocus(item))
        QCoreApplication::sendEvent(item, event);
}

void ForwardEventToFocusedChildren(QObject* root, const QString& name, QEvent* event)
{
    for (QQuickItem* item : NamedItems(root, name)) {
        if (HasFocus(item))
            QCoreApplication::sendEvent(item, event);
    }
}

} // namespace Utils
