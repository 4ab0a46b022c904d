/*
 * Serves the dashboard's rooms as list rows and turns each new list into row removals, moves,
 * inserts and changes, so that a view can keep the rows that stay. Every room becomes an Entry,
 * whose id matches old rows to new ones; SameAs then decides whether a matched row is announced as
 * changed.
 */
#include "DashboardRoomsModel.h"

#include <QJSValue>
#include <QSet>

namespace {

// A script's objects arrive as script values; compared and read as maps.
QVariant Plain(const QVariant& room)
{
    if (room.metaType() == QMetaType::fromType<QJSValue>())
        return room.value<QJSValue>().toVariant();
    return room;
}

} // namespace

DashboardRoomsModel::Entry DashboardRoomsModel::EntryOf(const QVariant& room)
{
    Entry entry;
    entry.value = Plain(room);
    // A room is either a QObject, with its id read as a property, or a map with an "id" key.
    // Anything else gets an empty id.
    if (entry.value.metaType().flags().testFlag(QMetaType::PointerToQObject)) {
        entry.isObject = true;
        entry.object = entry.value.value<QObject*>();
        if (entry.object)
            entry.id = entry.object->property("id").toString();
    } else {
        entry.id = entry.value.toMap().value(QStringLiteral("id")).toString();
    }
    return entry;
}

QVariant DashboardRoomsModel::Entry::Value() const
{
    // A null object gives an invalid variant, not the pointer still stored in value.
    if (isObject && !object)
        return {};
    return value;
}

bool DashboardRoomsModel::Entry::SameAs(const Entry& other) const
{
    // Objects compare by identity, so a property changed inside the same object is no change here,
    // and a null object equals nothing. Maps compare by content.
    if (isObject || other.isObject)
        return isObject && other.isObject && object && object == other.object;
    return value == other.value;
}

DashboardRoomsModel::DashboardRoomsModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int DashboardRoomsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rooms.size());
}

QVariant DashboardRoomsModel::data(const QModelIndex& index, int role) const
{
    if (role != RoomInfoRole || index.parent().isValid() || index.row() < 0 || index.row() >= rooms.size())
        return {};
    return rooms.at(index.row()).Value();
}

QHash<int, QByteArray> DashboardRoomsModel::roleNames() const
{
    return {{RoomInfoRole, "roomInfo"}};
}

void DashboardRoomsModel::SetRooms(const QVariant& next)
{
    const QVariant plain = Plain(next);
    // Anything that is not a list counts as an empty one and removes every row.
    SetRooms(plain.isValid() && plain.canConvert<QVariantList>() ? plain.value<QVariantList>() : QVariantList());
}

QVariant DashboardRoomsModel::GetRooms() const
{
    QVariantList values;
    values.reserve(rooms.size());
    for (const Entry& entry : rooms)
        values.append(entry.Value());
    return values;
}

void DashboardRoomsModel::SetRooms(const QVariantList& given)
{
    QList<Entry> next;
    next.reserve(given.size());
    QSet<QString> nextIds;
    for (const QVariant& room : given) {
        next.append(EntryOf(room));
        nextIds.insert(next.back().id);
    }
    const qsizetype before = rooms.size();

    // Gone rooms first, so that the rooms after them meet their old rows at once.
    for (qsizetype row = rooms.size() - 1; row >= 0; --row) {
        if (nextIds.contains(rooms.at(row).id))
            continue;
        // Neighbouring gone rooms leave in one step. From A B C D to A D, row 2 is gone, first
        // goes back to 1, and rows 1 to 2 are removed together.
        qsizetype first = row;
        while (first > 0 && !nextIds.contains(rooms.at(first - 1).id))
            --first;
        beginRemoveRows({}, int(first), int(row));
        rooms.remove(first, row - first + 1);
        endRemoveRows();
        row = first;
    }
    // Then in the new order: a room further down moves up, a new one is inserted, a changed one is
    // announced.
    for (qsizetype row = 0; row < next.size(); ++row) {
        const QString& id = next.at(row).id;
        // Rows above this one are settled, so only later ones are searched. From A C to C A D: C
        // moves from 1 to 0, A then matches, and D is inserted at 2.
        if (row >= rooms.size() || rooms.at(row).id != id) {
            qsizetype found = -1;
            for (qsizetype later = row + 1; later < rooms.size() && found < 0; ++later) {
                if (rooms.at(later).id == id)
                    found = later;
            }
            if (found < 0) {
                beginInsertRows({}, int(row), int(row));
                rooms.insert(row, next.at(row));
                endInsertRows();
                continue;
            }
            beginMoveRows({}, int(found), int(found), {}, int(row));
            rooms.move(found, row);
            endMoveRows();
        }
        if (!rooms.at(row).SameAs(next.at(row))) {
            rooms[row] = next.at(row);
            const QModelIndex changed = index(int(row));
            Q_EMIT dataChanged(changed, changed, {RoomInfoRole});
        }
    }
    // Rows left over: a room the service listed twice before.
    if (rooms.size() > next.size()) {
        // From A A to A, both rows pass the removal above because their id is still wanted; row 0
        // matches and row 1 is cut here.
        beginRemoveRows({}, int(next.size()), int(rooms.size() - 1));
        rooms.remove(next.size(), rooms.size() - next.size());
        endRemoveRows();
    }
    // Compared with the size before the whole update: swapping one room for another emits
    // RoomsChanged but not CountChanged.
    if (rooms.size() != before)
        Q_EMIT CountChanged();
    Q_EMIT RoomsChanged();
}
