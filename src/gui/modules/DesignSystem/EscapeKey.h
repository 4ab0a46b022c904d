#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <vector>

// Escape closes the topmost thing open in the window it is pressed in: popup, dialog, modal window,
// screen that offers a way back, or full screen; only that one, and nothing behind it. Each of them
// tells `opened` when it shows and `closed` when it goes; the latest opened of the window's comes
// first. One order for the whole process, whichever engine the documents run in: the key reaches a
// window before any of its items hears it, so what is open in front of the focused item is closed
// first. A window with nothing open hears the key as before, and so does an item with the keys that
// takes Escape as its own (it accepts the shortcut override: a key being recorded, a text being
// written). GUI thread only.
class EscapeKey : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit EscapeKey(QObject* parent = nullptr);

    // entry: what Escape closes, by its function closeByEscape() when it has one, else by close();
    // where: an item of the window it belongs to. Opening it again brings it to the front.
    // fromAnyWindow: a window of its own, which the window system may show without making it active:
    // Escape in another window with nothing open closes it while it is not active.
    Q_INVOKABLE void opened(QObject* entry, QQuickItem* where, bool fromAnyWindow = false);
    Q_INVOKABLE void closed(QObject* entry);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Closes the front entry of this window (with none, a window of its own beside it that is not
    // active); false when there was none.
    static bool Press(QWindow* window);
};
