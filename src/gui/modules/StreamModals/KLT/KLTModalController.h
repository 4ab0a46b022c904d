#pragma once

#include <cstdint>
#include <memory>

#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

class RoomModalHost;
class MainWindowServices;

// The stream-key dialog of the KLT broadcasting software: the server name, the room and the stream key
// with which that software streams into the current room, each to copy. The room's stream configuration
// is asked once when the dialog opens; without a key in it one is created for the account, and the
// person may create a new one. Only the newest creation counts: an older reply arriving later changes
// nothing. A failed creation keeps the key shown and says so. Replies after the dialog closed are
// dropped. GUI thread only.
class KLTModalController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString serverName READ GetServerName WRITE SetServerName NOTIFY ServerNameChanged)
    Q_PROPERTY(QString serverRoom READ GetServerRoom WRITE SetServerRoom NOTIFY ServerRoomChanged)
    Q_PROPERTY(QString streamKey READ GetStreamKey WRITE SetStreamKey NOTIFY StreamKeyChanged)
    // The two help pages the dialog links to: settings ("KLT.DownloadURL", "KLT.HelpURL").
    Q_PROPERTY(QString downloadUrl READ GetDownloadUrl CONSTANT)
    Q_PROPERTY(QString helpUrl READ GetHelpUrl CONSTANT)
public:
    explicit KLTModalController(QQuickItem* parent = nullptr);

    // Null when the window, its scene, the parent or the host's room is missing, or the
    // document does not load; otherwise the dialog, open, with its configuration asked for.
    static KLTModalController* Create(const std::shared_ptr<MainWindowServices>& mainWindow,
                                      const std::shared_ptr<RoomModalHost>& host, QQuickItem* parent);

    QString GetServerName() const { return serverName_; }
    void SetServerName(const QString& name);
    QString GetServerRoom() const { return serverRoom_; }
    void SetServerRoom(const QString& room);
    QString GetStreamKey() const { return streamKey_; }
    void SetStreamKey(const QString& key);
    static QString GetDownloadUrl();
    static QString GetHelpUrl();

    Q_INVOKABLE void closeModal();
    Q_INVOKABLE void createStreamKey();
    Q_INVOKABLE void showCopyToast();

Q_SIGNALS:
    void ServerNameChanged();
    void ServerRoomChanged();
    void StreamKeyChanged();

private:
    void fetchStreamConfig();
    void ShowErrorToast(const QString& message);

    std::weak_ptr<RoomModalHost> host_;
    std::weak_ptr<MainWindowServices> mainWindow_;
    QString serverName_;
    QString serverRoom_;
    QString streamKey_;
    // Counts the key creations asked: a reply applies only when it answers the last one.
    std::uint64_t keyRequest_ = 0;
};
