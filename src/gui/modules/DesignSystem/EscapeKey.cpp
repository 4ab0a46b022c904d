#include "modules/DesignSystem/EscapeKey.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickWindow>

#include <algorithm>

namespace {

struct Entry {
    QPointer<QObject> entry;
    QPointer<QQuickItem> where;
    bool fromAnyWindow = false;
};

std::vector<Entry>& Open()
{
    static std::vector<Entry> open;
    return open;
}

void Forget(QObject* entry)
{
    auto& open = Open();
    const auto gone = [entry](const Entry& each) { return !each.entry || each.entry == entry; };
    open.erase(std::remove_if(open.begin(), open.end(), gone), open.end());
}

void Close(QObject* entry)
{
    const QMetaObject* meta = entry->metaObject();
    const bool own = meta->indexOfMethod("closeByEscape()") >= 0;
    QMetaObject::invokeMethod(entry, own ? "closeByEscape" : "close");
}

// Whether the item with the keys, or one above it, takes Escape as its own (a key being recorded, a text
// being written): it says so as to a shortcut, by accepting the override.
bool TakenAsItsOwn(QQuickWindow& window, const QKeyEvent& key)
{
    for (QQuickItem* item = window.activeFocusItem(); item && item != window.contentItem(); item = item->parentItem()) {
        QKeyEvent override(QEvent::ShortcutOverride, key.key(), key.modifiers(), key.text());
        override.ignore();
        QCoreApplication::sendEvent(item, &override);
        if (override.isAccepted())
            return true;
    }
    return false;
}

} // namespace

EscapeKey::EscapeKey(QObject* parent) : QObject(parent)
{
    // One filter for the process, whichever engine made this instance first.
    static bool installed = false;
    if (!installed && qApp) {
        installed = true;
        qApp->installEventFilter(new EscapeKey(qApp));
    }
}

void EscapeKey::opened(QObject* entry, QQuickItem* where, bool fromAnyWindow)
{
    if (!entry)
        return;
    Forget(entry);
    Open().push_back({entry, where, fromAnyWindow});
}

void EscapeKey::closed(QObject* entry)
{
    Forget(entry);
}

bool EscapeKey::Press(QWindow* window)
{
    Forget(nullptr);
    const auto& open = Open();
    // Out of sight (taken from the scene, or in a part of it that is hidden) is not in front.
    const auto windowOf = [](const Entry& each) {
        return each.where && each.where->isVisible() ? each.where->window() : nullptr;
    };
    auto front = std::find_if(open.rbegin(), open.rend(), [&](const Entry& each) { return windowOf(each) == window; });
    if (front == open.rend()) {
        // A window the window system never made active leaves the keys with the one beneath.
        front = std::find_if(open.rbegin(), open.rend(), [&](const Entry& each) {
            QWindow* other = windowOf(each);
            return each.fromAnyWindow && other && other != window && other->isVisible() && !other->isActive();
        });
    }
    if (front == open.rend())
        return false;
    const QPointer<QObject> entry = front->entry;
    Forget(entry);
    if (entry)
        Close(entry);
    return true;
}

bool EscapeKey::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
        return false;
    auto* window = qobject_cast<QQuickWindow*>(watched);
    if (!window || TakenAsItsOwn(*window, *static_cast<QKeyEvent*>(event)) || !Press(window))
        return false;
    event->accept();
    return true;
}
