#pragma once

#include <functional>
#include <memory>

#include <QPointer>
#include <QString>
#include <QUrl>

#include "capture/StreamIdentifier.h"

class RoomModalHost;
class MainWindowServices;
class QQuickItem;
class SourcePreview;

// How a source modal over the live room comes to be, for every modal controller: its document is made
// in the window's engine with the controller at its root, as object and visual child of parent, bound to
// the dialogs' owner that opens it before completion, and opened. GUI thread only.
namespace StreamModals {

// The document of a modal under qrc:/halvoren/gui/components/StreamModals/.
QUrl DocumentUrl(const QString& document);

// Null (and nothing left behind) without a window, a parent, the window's engine, a host or its room,
// when the document fails ("Error loading QML: %s", category "QML") or its root is not of the type; bind
// runs before completion, with the host.
QQuickItem* CreateModalItem(const std::shared_ptr<MainWindowServices>& window, const std::shared_ptr<RoomModalHost>& host,
                            const QUrl& document, QQuickItem* parent, const QMetaObject& type,
                            const std::function<void(QQuickItem*, const std::shared_ptr<RoomModalHost>&)>& bind);

template <typename Controller>
Controller* Create(const std::shared_ptr<MainWindowServices>& window, const std::shared_ptr<RoomModalHost>& host,
                   const QUrl& document, QQuickItem* parent,
                   const std::function<void(Controller*, const std::shared_ptr<RoomModalHost>&)>& bind = {})
{
    return static_cast<Controller*>(CreateModalItem(
        window, host, document, parent, Controller::staticMetaObject,
        [&](QQuickItem* item, const std::shared_ptr<RoomModalHost>& opener) {
            if (bind)
                bind(static_cast<Controller*>(item), opener);
        }));
}

// Hides a modal the room's dialogs hold, takes it from its parents and deletes it on the next turn of the
// loop, so that a handler still running on it (START: close, then execute) finishes first.
void CloseModal(QPointer<QQuickItem> modal);

// Whether the room lets this user start one more stream of the kind; when not, the refusal is logged
// under category and told in an error toast of the window.
bool IsStartAllowed(RoomModalHost& host, Halvoren::StreamType type, const std::weak_ptr<MainWindowServices>& window,
                    const char* category);

// Stops a modal's preview: no video, no meter or metadata observer, its capture ended, no stream.
void StopSourcePreview(SourcePreview* preview);

// A source preview's one registration with the room (through the modal's host): made on the first Register, kept over any
// number of preview restarts, removed exactly once (Remove or the destructor).
class PreviewRegistration {
public:
    PreviewRegistration() = default;
    PreviewRegistration(const PreviewRegistration&) = delete;
    PreviewRegistration& operator=(const PreviewRegistration&) = delete;
    ~PreviewRegistration() { Remove(); }

    // The handle, -1 without room or preview.
    int Register(const std::shared_ptr<RoomModalHost>& room, SourcePreview* preview);
    int GetHandle() const { return handle_; }
    void Remove();

private:
    std::weak_ptr<RoomModalHost> room_;
    int handle_ = -1;
};

} // namespace StreamModals
