#pragma once

#include <memory>

#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "modules/Room/StreamItem.h"
#include "modules/Stream/StreamController.h"

class QQmlEngine;

enum class ParticipantListItemType { Participant = 0, ContentStream = 1 };

// A row of the participant panel for a publishing participant or a content stream: the stream's tile
// controller (for its menu, icons and volume) and the name the row was made with. GUI thread only.
class ParticipantListItemController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(StreamController* stream READ GetStreamController NOTIFY StreamControllerChanged)
    Q_PROPERTY(QString streamName READ GetStreamName CONSTANT)
public:
    explicit ParticipantListItemController(QQuickItem* parent = nullptr);

    // Null when the engine is gone or the row's document does not load.
    static ParticipantListItemController* Create(QQmlEngine* engine, ParticipantListItemType type,
                                                 StreamController* stream, const QString& name, QObject* parent);

    void SetStreamController(StreamController* stream);
    StreamController* GetStreamController() const { return stream_.data(); }
    QString GetStreamName() const { return name_; }

Q_SIGNALS:
    void StreamControllerChanged();

private:
    QPointer<StreamController> stream_;
    QString name_;
};

// A row of the participant panel for someone who only watches (or the room's set-top, dummy and
// recording streams). It keeps its stream alive as long as it shows it. GUI thread only.
class ViewerListItemController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(StreamItem* stream READ GetStreamItem NOTIFY StreamItemChanged)
public:
    explicit ViewerListItemController(QQuickItem* parent = nullptr);

    static ViewerListItemController* Create(QQmlEngine* engine, std::shared_ptr<StreamItem> stream, QObject* parent);

    void SetStreamItem(std::shared_ptr<StreamItem> stream);
    StreamItem* GetStreamItem() const { return stream_.get(); }
    Q_INVOKABLE void removeFromRoom();

Q_SIGNALS:
    void StreamItemChanged();

private:
    std::shared_ptr<StreamItem> stream_;
};
