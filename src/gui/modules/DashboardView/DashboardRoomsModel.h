#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The room grid's rows, kept across refetches: every refetch hands over a whole new list, but a room
// found again keeps its row, and with it its tile (made once, hovered or with its menu open), unless
// its entry changed. Rooms are told apart by their "id"; new ones are inserted, gone ones removed,
// moved ones moved, changed ones announced. An entry is a room object or a plain map with the room's
// fields; two entries are the same when they are the same living object or equal maps. The room
// objects belong to whoever made the list and may go before the next list comes: the model keeps their
// ids and hands out no object that is gone. GUI thread only.
class DashboardRoomsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant rooms READ GetRooms WRITE SetRooms NOTIFY RoomsChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY CountChanged)
public:
    enum Role { RoomInfoRole = Qt::UserRole + 1 };

    explicit DashboardRoomsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QVariant GetRooms() const;
    // Any list: the state's rows or a script's array.
    void SetRooms(const QVariant& next);
    void SetRooms(const QVariantList& next);

Q_SIGNALS:
    void RoomsChanged();
    void CountChanged();

private:
    struct Entry {
        QString id;
        QVariant value;
        // Set for a room object: null once the object is gone.
        QPointer<QObject> object;
        bool isObject = false;

        QVariant Value() const;
        bool SameAs(const Entry& other) const;
    };
    static Entry EntryOf(const QVariant& room);

    QList<Entry> rooms;
};
