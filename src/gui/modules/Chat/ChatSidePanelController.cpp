/*
 * Connects the chat panel's document to its list model: errors from the model's two loadable
 * states become a log line and a toast, and its scroll signal is passed on to a function of the
 * document. SetRoom gives the chat to the model and keeps the room's access object, from which
 * both rights are read. One draft text serves new messages and edits alike: beginEditing records a
 * message id beside it, and submitEditing edits when that id is set, sends when it is empty, then
 * clears both.
 */
#include "modules/Chat/ChatSidePanelController.h"

#include "log/Logger.h"
#include "modules/ToastNotifications/AppToast.h"
#include "modules/Room/RoomAccess.h"
#include "modules/Room/RoomInformation.h"
#include "MainWindowServices.h"

namespace {

constexpr const char* kCategory = "Chat";
const QString kMessageInput = QStringLiteral("chatMessageInput");

} // namespace

ChatSidePanelController::ChatSidePanelController(QQuickItem* parent)
    : QQuickItem(parent), model_(std::make_shared<ChatListModel>())
{
    // The signal can carry an empty text, which is no error and is neither logged nor shown.
    connect(model_->GetChatState(), &LoadableStateBase::ErrorMessageChanged, this, [this](const QString& text) {
        if (text.isEmpty())
            return;
        LOG(Halvoren::Logger::Error, kCategory, "Error retrieving chat messages: %s", qUtf8Printable(text));
        ShowError(text);
    });
    connect(model_->GetDownloadState(), &LoadableStateBase::ErrorMessageChanged, this, [this](const QString& text) {
        if (text.isEmpty())
            return;
        LOG(Halvoren::Logger::Error, kCategory, "Error downloading chats: %s", qUtf8Printable(text));
        ShowError(text);
    });
    connect(model_.get(), &ChatListModel::ScrollRequestChanged, this, &ChatSidePanelController::ScrollRequested);
}

ChatSidePanelController::~ChatSidePanelController() = default;

void ChatSidePanelController::componentComplete()
{
    QQuickItem::componentComplete();
    // Searched by object name through all descendants. It stays null when the document has no such
    // item, so each later use checks it.
    messageInput_ = findChild<QQuickItem*>(kMessageInput);
    ScrollRequested();
}

void ChatSidePanelController::ScrollRequested()
{
    // Absent outside the panel's document (a bare controller): nothing to scroll.
    const QMetaObject* meta = metaObject();
    // The run-time meta-object also lists functions a document adds to this item. The lower-case
    // name is that function, not this method.
    if (meta->indexOfMethod("scrollRequested()") >= 0)
        QMetaObject::invokeMethod(this, "scrollRequested");
}

void ChatSidePanelController::SetRoom(const std::shared_ptr<RoomInformation>& information,
                                      std::shared_ptr<Halvoren::Backend::ChatService> chat)
{
    model_->SetRoom(information, std::move(chat));
    // Without information there is no access object, and both rights read as false.
    roomAccess_ = information ? information->GetRoomAccess() : nullptr;
    Q_EMIT IsChatsDownloadEnabledChanged();
    Q_EMIT IsChatsDeleteEnabledChanged();
}

bool ChatSidePanelController::IsChatsDownloadEnabled() const
{
    return roomAccess_ && roomAccess_->UserCanDownloadChats();
}

bool ChatSidePanelController::IsChatsDeleteEnabled() const
{
    return roomAccess_ && roomAccess_->UserCanDeleteChats();
}

void ChatSidePanelController::SetIsOpened(bool opened)
{
    if (opened == opened_)
        return;
    opened_ = opened;
    Q_EMIT OpenedChanged();
}

void ChatSidePanelController::SetEditingMessageContent(const QString& content)
{
    if (content == editingMessageContent_)
        return;
    editingMessageContent_ = content;
    Q_EMIT EditingMessageContentChanged();
}

void ChatSidePanelController::SetFileExtension(const QString& extension)
{
    // Normalised before the comparison, so "CSV" after "csv" notifies nobody. A leading dot is not
    // stripped: ".csv" is stored as "txt".
    const QString stored = extension.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0 ? QStringLiteral("csv")
                                                                                               : QStringLiteral("txt");
    if (stored == fileExtension_)
        return;
    fileExtension_ = stored;
    Q_EMIT FileExtensionChanged();
}

void ChatSidePanelController::beginEditing(const QString& messageID)
{
    // An id the model does not know leaves the current draft and edit as they were.
    const auto message = model_->GetChatMessage(messageID);
    if (!message)
        return;
    editingMessageId_ = messageID;
    SetEditingMessageContent(QString::fromStdString(message->content));
    if (messageInput_) {
        messageInput_->setProperty("isEditing", true);
        messageInput_->forceActiveFocus();
    }
}

void ChatSidePanelController::submitEditing(bool submit)
{
    // An empty draft is not submitted, yet it ends the edit below just as a cancel does.
    if (submit && !editingMessageContent_.isEmpty()) {
        if (!editingMessageId_.isEmpty())
            model_->editMessage(editingMessageId_, editingMessageContent_);
        else
            model_->sendMessage(editingMessageContent_);
    }
    SetEditingMessageContent(QString());
    editingMessageId_.clear();
    if (messageInput_)
        messageInput_->setFocus(false);
}

void ChatSidePanelController::clearAllMessages()
{
    // The service decides who may; the panel offers it only to those it says may.
    QPointer<ChatSidePanelController> self(this);
    // The confirmation arrives later, when the panel may already be destroyed; the guarded pointer
    // is then null and the toast is skipped.
    model_->ClearAllMessages([self] {
        if (self)
            self->ShowToast(Toast::Type::Success, QStringLiteral("Chats were deleted successfully"));
    });
}

void ChatSidePanelController::ShowError(const QString& text)
{
    if (text.isEmpty())
        return;
    ShowToast(Toast::Type::Error, QStringLiteral("Chat error: ") + text);
    // False drops the message id along with the draft, so the next submit sends a new message
    // instead of editing.
    submitEditing(false);
}

void ChatSidePanelController::ShowToast(Toast::Type kind, const QString& message) const
{
    ShowAppToast(mainWindow_, kind, QString(), message);
}
