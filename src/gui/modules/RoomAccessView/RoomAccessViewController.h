#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "modules/LoadableState/LoadableState.h"
#include "backend/model/RoomAccessEntity.h"

class MainWindowServices;

namespace Halvoren {
class RoomAccessException;
}

// The screen between a room link and the lobby: asks whether the user may enter the room (by its hash,
// or by a special invite validated and accepted first) and hands the answer on, or places the screen
// the refusal calls for in its container (two-factor code or set-up, sign-in, guest sign-in, an error)
// and asks again after that screen's success. GUI thread only; every request's outcome comes back here
// with this object as context.
class RoomAccessViewController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ViewState viewState READ GetViewState WRITE SetViewState NOTIFY ViewStateChanged)
    Q_PROPERTY(LoadableStateBase* accessState READ GetAccessState CONSTANT)
public:
    // The values of the document's enum ViewState.
    enum class ViewState : int { Initial = 0, Error, MFAInput, MFASetup, GuestLogin, Login, Access };
    Q_ENUM(ViewState)
    // A room hash, or a special invite as (invite code, room id).
    using Target = std::variant<std::string, std::pair<std::string, std::string>>;

    explicit RoomAccessViewController(QQuickItem* parent = nullptr);

    static RoomAccessViewController* Create(const std::weak_ptr<MainWindowServices>& window);

    void AccessRoom(const Target& target);
    void AccessRoomWithHash(const std::string& hash);
    void AccessRoomWithSpecialInvite(const std::string& inviteCode, const std::string& roomId);
    void HandleAccessError(const Halvoren::RoomAccessException& error);

    ViewState GetViewState() const { return viewState; }
    void SetViewState(ViewState state);
    LoadableStateBase* GetAccessState() const { return accessState; }
    // The child screen shown in the container; null while none is.
    QQuickItem* GetContent() const { return content; }

Q_SIGNALS:
    void ViewStateChanged();
    void AccessAvailable(Halvoren::Backend::RoomAccessEntity accessState);
    void OnCancelled();

protected Q_SLOTS:
    void componentComplete() override;

private:
    void MfaCodeInput(const std::string& hash);
    void MfaSetup();
    void PrivateRoomLogin(const Target& target);
    void GuestLogin(const Target& target);
    void ShowError(const QString& title, const QString& message);
    void ShowErrorToast(const QString& message);
    void InvalidateContent();
    void ShowContent(QQuickItem* child);

    std::weak_ptr<MainWindowServices> mainWindow;
    ViewState viewState = ViewState::Initial;
    LoadableState<std::optional<Halvoren::Backend::RoomAccessEntity>>* accessState;
    QPointer<QQuickItem> content;
    QPointer<QQuickItem> container;
    // Only the newest hash request may hand its answer on: an older one that still succeeds would
    // open the lobby a second time.
    quint64 lastHashRequest = 0;
};

// The error screen of room access: a title, a message and "OK", which gives up. GUI thread only.
class RoomAccessErrorViewController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ GetTitle CONSTANT)
    Q_PROPERTY(QString message READ GetMessage CONSTANT)
public:
    static RoomAccessErrorViewController* Create(const std::weak_ptr<MainWindowServices>& window, QPointer<QQuickItem> parent,
                                                 const QString& title, const QString& message);

    QString GetTitle() const { return title; }
    QString GetMessage() const { return message; }

    Q_INVOKABLE void cancel() { Q_EMIT OnCancelled(); }

Q_SIGNALS:
    void OnCancelled();

private:
    QString title;
    QString message;
};
