#pragma once

#include <memory>
#include <string>

#include <QQuickItem>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include "backend/DAMIntegrationType.h"
#include "modules/AssetLibrary/DAMIntegrationService.h"
#include "modules/DAMSidePanel/DAMItemsListModel.h"

class QQmlEngine;
class MainWindowServices;
class RoomAccess;
class RoomServices;
class RoomStreamList;

// The asset-library side panel's item: joins the panel's view to the room's Box and Frame.io
// services, to the list model it owns, to the room (content-stream count) and to the room's sidecar
// playback manager (starting and stopping library files, and the marks of files whose stream went).
// Sign-in opens the provider's authorisation page, "open in" the provider's web application; only
// https addresses are opened. GUI thread only: every reply is applied here, bound to this item.
class DAMSidePanelController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int accountState READ GetAccountStateValue NOTIFY AccountStateChanged)
    Q_PROPERTY(bool opened READ GetIsOpened WRITE SetIsOpened NOTIFY OpenedChanged)
    Q_PROPERTY(QString email READ GetEmail WRITE SetEmail NOTIFY EmailChanged)
    Q_PROPERTY(QString appName READ GetAppName NOTIFY AppNameChanged)
    Q_PROPERTY(QString logoPath READ GetLogoPath NOTIFY LogoPathChanged)
    Q_PROPERTY(QString appURL READ GetAppURL NOTIFY AppURLChanged)
    Q_PROPERTY(DAMItemsListModel* itemsListModel READ GetItemsListModel NOTIFY ItemsListModelChanged)
    Q_PROPERTY(bool isProjectsEnabled READ IsProjectsEnabled NOTIFY IsProjectsEnabledChanged)
    Q_PROPERTY(int streamsCount READ GetStreamsCount NOTIFY StreamsCountChanged)
public:
    explicit DAMSidePanelController(QQuickItem* parent = nullptr);
    ~DAMSidePanelController() override;

    // "FrameIO" is Frame.io; every other text Box.
    static Halvoren::DAMIntegrationType ConvertStringToIntegrationType(const QString& text);
    // The page of a file in the provider's web application: the configured base, "file/" (Box) or
    // "player/" (Frame.io), and the id as one escaped path segment. Empty for a base that is not https.
    static QUrl OpenInAppURL(Halvoren::DAMIntegrationType type, const QString& fileId);

    Q_INVOKABLE void appLogin();
    Q_INVOKABLE void appLogout();
    Q_INVOKABLE void openFolder(const QString& folderId, const QString& folderName);
    Q_INVOKABLE void nextPage();
    Q_INVOKABLE void previousPage();
    Q_INVOKABLE void searchFiles(const QString& fileName);
    Q_INVOKABLE void switchProject(const QString& projectId);
    Q_INVOKABLE void sortFiles(int sortOrder, int sortCriterion);
    Q_INVOKABLE void streamFile(const QString& fileId);
    Q_INVOKABLE void stopStreamFile(const QString& fileId);
    Q_INVOKABLE void openInApp(const QString& fileId);
    Q_INVOKABLE void setCurrentIntegrationService(const QString& integrationType);

    // Binds the panel of a live-room screen, when the room's access allows the asset library: the
    // room's streams and services, both integration services, and their thumbnail providers handed to
    // the screen's engine (replacing an earlier room's).
    static void BindLiveRoom(QQuickItem& view, const std::weak_ptr<MainWindowServices>& window,
                             const std::shared_ptr<RoomAccess>& access, const std::shared_ptr<RoomStreamList>& streams,
                             const std::shared_ptr<RoomServices>& services);

    void SetIntegrationsService(std::shared_ptr<Halvoren::DAMIntegrationService> service,
                                Halvoren::DAMIntegrationType type);
    // The room's content streams are counted, its asset streams started and stopped.
    void SetLiveRoomHandler(std::weak_ptr<RoomStreamList> streams, std::weak_ptr<RoomServices> services);
    void UpdateAccountState(Halvoren::Backend::IntegrationsAccountState state);
    void RemoveFileStreaming(const std::string& fileId);
    void SearchFilesFromContext(int page);

    bool GetIsOpened() const { return opened_; }
    void SetIsOpened(bool opened);
    QString GetEmail() const { return email_; }
    void SetEmail(const QString& email);
    Halvoren::Backend::IntegrationsAccountState GetAccountState() const { return accountState_; }
    QString GetAppName() const;
    QString GetLogoPath() const;
    QString GetAppURL() const;
    DAMItemsListModel* GetItemsListModel() const { return model_.get(); }
    bool IsProjectsEnabled() const;
    int GetStreamsCount() const;
    std::shared_ptr<Halvoren::DAMIntegrationService> GetCurrentService() const { return current_; }

Q_SIGNALS:
    void OpenedChanged();
    void EmailChanged();
    void AccountStateChanged();
    void ItemsListModelChanged();
    void AppNameChanged();
    void LogoPathChanged();
    void AppURLChanged();
    void IsProjectsEnabledChanged();
    void StreamsCountChanged();

protected:
    // An error toast in the application's main window; skipped without one.
    virtual void ShowError(const QString& message) const;

private:
    int GetAccountStateValue() const { return static_cast<int>(accountState_); }

    bool opened_ = false;
    QString email_;
    Halvoren::Backend::IntegrationsAccountState accountState_ = Halvoren::Backend::IntegrationsAccountState::FetchingInfo;
    std::shared_ptr<DAMItemsListModel> model_;
    std::weak_ptr<RoomStreamList> streams_;
    std::weak_ptr<RoomServices> services_;
    // The room's window, for the panel's errors.
    std::weak_ptr<MainWindowServices> mainWindow_;
    std::shared_ptr<Halvoren::DAMIntegrationService> current_;
    std::shared_ptr<Halvoren::DAMIntegrationService> box_;
    std::shared_ptr<Halvoren::DAMIntegrationService> frameIO_;
};
