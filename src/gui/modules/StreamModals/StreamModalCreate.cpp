/*
 * Builds a modal from its QML document and opens it, and holds steps the modals share afterwards,
 * from the start check to stopping the preview and closing. Creation runs in two phases, so that
 * bind can hand the item its host before its completion handlers run. A preview's registration and
 * its capture are separate: stopping ends the capture and clears the stream ID, while the handle
 * stays until Remove or a move to another room.
 */
#include "modules/StreamModals/StreamModalCreate.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

#include "QmlItems.h"
#include "log/Logger.h"
#include "modules/StreamModals/RoomModalHost.h"
#include "modules/StreamModals/SourcePreview/SourcePreview.h"
#include "modules/ToastNotifications/ToastNotification.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoom.h"
#include "MainWindowServices.h"
#include "windows/VulkanWindow/VulkanWindow.h"

namespace StreamModals {

QUrl DocumentUrl(const QString& document)
{
    return QUrl(QStringLiteral("qrc:/halvoren/gui/components/StreamModals/") + document);
}

QQuickItem* CreateModalItem(const std::shared_ptr<MainWindowServices>& window, const std::shared_ptr<RoomModalHost>& host,
                            const QUrl& document, QQuickItem* parent, const QMetaObject& type,
                            const std::function<void(QQuickItem*, const std::shared_ptr<RoomModalHost>&)>& bind)
{
    if (!window || !parent)
        return nullptr;
    QQmlEngine* engine = window->GetEngine();
    if (!engine)
        return nullptr;
    QQmlComponent component(engine, document, GUI::WindowOf(window));
    if (component.isError())
        LOG(Halvoren::Logger::Error, "QML", "Error loading QML: %s", component.errorString().toUtf8().constData());
    if (!component.isReady())
        return nullptr;
    QObject* object = component.beginCreate(engine->rootContext());
    auto* item = qobject_cast<QQuickItem*>(object);
    // The item test comes first because beginCreate may return null; the delete below then does
    // nothing.
    if (!item || !object->metaObject()->inherits(&type) || !host || !host->HasRoom()) {
        // A half-made object is completed before it goes, so that its bindings and handlers are let go
        // of in order; unparented, it never shows.
        component.completeCreate();
        delete object;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    item->setParent(parent);
    // The object parent decides the lifetime, the visual parent where the item is drawn; setting
    // one does not set the other.
    item->setParentItem(parent);
    if (bind)
        bind(item, host);
    component.completeCreate();
    // Called by name, so the compiler does not check it: a document without open only gives a
    // runtime warning, and the item is still returned.
    QMetaObject::invokeMethod(item, "open");
    return item;
}

void CloseModal(QPointer<QQuickItem> modal)
{
    GUI::DropItem(modal);
}

void StopSourcePreview(SourcePreview* preview)
{
    if (!preview)
        return;
    preview->SetVideoEnabled(false);
    // Taken before the ID is cleared below, since EndCapture needs it; after that, the registry
    // matches no more frames of this stream to the preview.
    const std::string streamId = preview->GetStreamID();
    if (!streamId.empty()) {
        preview->UnsubscribeFromAudioMeter();
        preview->StopStreamMetadataObserver();
        Halvoren::VideoRoom::Instance()->GetOutgoingStreamManager()->EndCapture(streamId, true);
    }
    preview->SetStreamID({});
}

int PreviewRegistration::Register(const std::shared_ptr<RoomModalHost>& room, SourcePreview* preview)
{
    if (handle_ >= 0 && room_.lock() == room)
        return handle_;
    // A move to another room first deletes, say, handle 3 in the old one, then takes the number
    // the new one gives.
    Remove();
    if (!room || !preview)
        return -1;
    handle_ = room->AddSourcePreview(preview);
    room_ = room;
    return handle_;
}

void PreviewRegistration::Remove()
{
    if (handle_ < 0)
        return;
    if (const auto room = room_.lock())
        room->DeleteSourcePreview(handle_);
    // Back to -1, so the destructor's call after an explicit Remove returns at once.
    handle_ = -1;
    room_.reset();
}

bool IsStartAllowed(RoomModalHost& host, Halvoren::StreamType type, const std::weak_ptr<MainWindowServices>& window,
                    const char* category)
{
    if (host.IsStreamStartAllowed(type))
        return true;
    LOG(Halvoren::Logger::Error, category, "Attempt to start stream disallowed");
    if (const auto shown = window.lock())
        shown->ShowToast({Toast::Type::Error, {},
                          QStringLiteral("This room does not allow another stream of this kind while one runs.")},
                         false);
    return false;
}

} // namespace StreamModals
