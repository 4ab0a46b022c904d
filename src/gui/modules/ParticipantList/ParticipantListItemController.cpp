/*
 * Builds the participant panel's rows from their QML documents and ties each row to the stream it
 * shows. Both Create methods run in two phases: BeginRow makes the object with its bindings not
 * yet evaluated, the row gets its parent and stream, and completeCreate then lets the bindings
 * run. A tile row only watches its StreamController, while a viewer row shares ownership of its
 * StreamItem.
 */
#include "modules/ParticipantList/ParticipantListItemController.h"

#include <QQmlComponent>
#include <QQmlEngine>

#include "log/Logger.h"
#include "modules/Room/StreamItem.h"
#include "modules/Stream/StreamController.h"

namespace {

constexpr const char* kCategory = "QML";

// Begins the row's creation from its document; null (logged) when it does not load.
template <typename Row>
Row* BeginRow(QQmlEngine* engine, const QUrl& document, std::unique_ptr<QQmlComponent>& component)
{
    // The document is empty when Create was given a type it has no document for.
    if (!engine || document.isEmpty())
        return nullptr;
    // The component goes back to the caller because completeCreate must be called on the same one
    // that began the creation.
    component = std::make_unique<QQmlComponent>(engine, document);
    if (component->isError()) {
        LOG(Halvoren::Logger::Error, kCategory, "Error loading QML: %s", qUtf8Printable(component->errorString()));
        return nullptr;
    }
    // A component still loading is neither in error nor ready; it gives null without a log line.
    if (!component->isReady())
        return nullptr;
    QObject* object = component->beginCreate(engine->rootContext());
    auto* row = qobject_cast<Row*>(object);
    // The document's root may be of another type than Row; that object has no owner yet, so it is
    // deleted here.
    if (!row) {
        delete object;
        return nullptr;
    }
    return row;
}

} // namespace

ParticipantListItemController::ParticipantListItemController(QQuickItem* parent)
    : QQuickItem(parent)
{
}

ParticipantListItemController* ParticipantListItemController::Create(QQmlEngine* engine, ParticipantListItemType type,
                                                                     StreamController* stream, const QString& name,
                                                                     QObject* parent)
{
    QUrl document;
    if (type == ParticipantListItemType::Participant)
        document = QUrl(QStringLiteral("qrc:/halvoren/gui/components/ParticipantList/ParticipantListItem.qml"));
    else if (type == ParticipantListItemType::ContentStream)
        document = QUrl(QStringLiteral("qrc:/halvoren/gui/components/ParticipantList/StreamListItem.qml"));
    std::unique_ptr<QQmlComponent> component;
    auto* row = BeginRow<ParticipantListItemController>(engine, document, component);
    if (!row)
        return nullptr;
    // This is the QObject parent, which decides the row's lifetime; the visual parent is left to
    // the caller.
    row->setParent(parent);
    row->setProperty("modalContainer", QVariant::fromValue(parent));
    row->SetStreamController(stream);
    // streamName is a CONSTANT property, so QML is not told of later changes: the name must be in
    // place before completeCreate.
    row->name_ = name;
    component->completeCreate();
    Q_EMIT row->StreamControllerChanged();
    return row;
}

void ParticipantListItemController::SetStreamController(StreamController* stream)
{
    if (stream == stream_.data())
        return;
    // Cuts every connection from the old tile to this row, so a replaced tile can no longer reach
    // it.
    if (stream_)
        disconnect(stream_, nullptr, this, nullptr);
    stream_ = stream;
    Q_EMIT StreamControllerChanged();
}

ViewerListItemController::ViewerListItemController(QQuickItem* parent)
    : QQuickItem(parent)
{
}

ViewerListItemController* ViewerListItemController::Create(QQmlEngine* engine, std::shared_ptr<StreamItem> stream,
                                                           QObject* parent)
{
    std::unique_ptr<QQmlComponent> component;
    auto* row = BeginRow<ViewerListItemController>(
        engine, QUrl(QStringLiteral("qrc:/halvoren/gui/components/ParticipantList/ViewerListItem.qml")), component);
    if (!row)
        return nullptr;
    row->setParent(parent);
    // Set before completeCreate, so the document's first bindings already find the stream.
    row->SetStreamItem(std::move(stream));
    row->setProperty("modalContainer", QVariant::fromValue(parent));
    component->completeCreate();
    return row;
}

void ViewerListItemController::SetStreamItem(std::shared_ptr<StreamItem> stream)
{
    if (stream == stream_)
        return;
    stream_ = std::move(stream);
    Q_EMIT StreamItemChanged();
}

void ViewerListItemController::removeFromRoom()
{
    if (stream_)
        stream_->removeFromRoom();
}
