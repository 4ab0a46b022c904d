#pragma once

#include <memory>

#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include "modules/Chat/ChatListModel.h"
#include "modules/ToastNotifications/ToastNotification.h"

class MainWindowServices;
class RoomAccess;
class RoomInformation;

// The chat side panel's item: owns the panel's list model, the draft being written or edited, the
// export format and the open flag, and shows every failed chat request or export as an error toast.
// The rights are the room's access object taken once when the room is given; without the right the
// delete-all request is refused and logged. GUI thread only.
class ChatSidePanelController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ChatListModel* itemsListModel READ GetItemsListModel CONSTANT)
    Q_PROPERTY(bool isChatsDownloadEnabled READ IsChatsDownloadEnabled NOTIFY IsChatsDownloadEnabledChanged)
    Q_PROPERTY(bool isChatsDeleteEnabled READ IsChatsDeleteEnabled NOTIFY IsChatsDeleteEnabledChanged)
    Q_PROPERTY(bool opened READ GetIsOpened WRITE SetIsOpened NOTIFY OpenedChanged)
    Q_PROPERTY(QString editingMessageContent READ GetEditingMessageContent WRITE SetEditingMessageContent NOTIFY
                   EditingMessageContentChanged)
    Q_PROPERTY(QString fileExtension READ GetFileExtension WRITE SetFileExtension NOTIFY FileExtensionChanged)
public:
    explicit ChatSidePanelController(QQuickItem* parent = nullptr);
    ~ChatSidePanelController() override;

    // The room's chat, shown to the user the information names, with the rights its access grants.
    void SetRoom(const std::shared_ptr<RoomInformation>& information,
                 std::shared_ptr<Halvoren::Backend::ChatService> chat);
    // The window whose toasts show the panel's news; unset, none are shown.
    void SetMainWindow(std::weak_ptr<MainWindowServices> window) { mainWindow_ = std::move(window); }
    // An empty text does nothing; otherwise an error toast, and the draft is dropped.
    void ShowError(const QString& text);
    void ScrollRequested();

    ChatListModel* GetItemsListModel() const { return model_.get(); }
    bool IsChatsDownloadEnabled() const;
    bool IsChatsDeleteEnabled() const;
    bool GetIsOpened() const { return opened_; }
    void SetIsOpened(bool opened);
    QString GetEditingMessageContent() const { return editingMessageContent_; }
    void SetEditingMessageContent(const QString& content);
    QString GetFileExtension() const { return fileExtension_; }
    // "csv" in any case is stored as "csv", everything else as "txt".
    void SetFileExtension(const QString& extension);
    QString GetEditingMessageId() const { return editingMessageId_; }

    Q_INVOKABLE void beginEditing(const QString& messageID);
    Q_INVOKABLE void submitEditing(bool submit);
    Q_INVOKABLE void clearAllMessages();
    // The save dialog's chosen file as a local path, escapes decoded.
    Q_INVOKABLE QString localFilePath(const QUrl& url) const { return url.toLocalFile(); }

Q_SIGNALS:
    void OpenedChanged();
    void EditingMessageContentChanged();
    void FileExtensionChanged();
    void IsChatsDownloadEnabledChanged();
    void IsChatsDeleteEnabledChanged();

protected:
    void componentComplete() override;

private:
    void ShowToast(Toast::Type type, const QString& message) const;

    std::shared_ptr<ChatListModel> model_;
    std::shared_ptr<RoomAccess> roomAccess_;
    std::weak_ptr<MainWindowServices> mainWindow_;
    QString editingMessageId_;
    QString editingMessageContent_;
    QString fileExtension_ = QStringLiteral("txt");
    QPointer<QQuickItem> messageInput_;
    bool opened_ = false;
};
