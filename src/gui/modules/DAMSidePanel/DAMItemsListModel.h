#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QMetaObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "backend/PageEntity.h"
#include "backend/model/DAMEntities.h"

namespace Halvoren {
class DAMIntegrationService;
}

// One page (8 items) of a folder or of a file-name search of the asset-library integration the
// panel shows, with the integration's projects, the breadcrumb of the listed folder, the paging and
// sorting state, a loading flag, and the marks of library files whose room stream is starting,
// stopping or running. The panel's controller drives every load; QML reads the properties and rows.
//
// GUI thread only: the service's replies are applied here through continuations bound to the model.
// Only the reply of the newest request is applied, so a slow answer to an earlier keystroke or page
// never replaces a later one.
class DAMItemsListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The asset library panel's list model")
    Q_PROPERTY(int itemsCount READ GetItemsCount WRITE SetItemsCount NOTIFY ItemsCountChanged)
    Q_PROPERTY(int totalPages READ GetTotalPages WRITE SetTotalPages NOTIFY TotalPagesChanged)
    Q_PROPERTY(int currentPage READ GetCurrentPage WRITE SetCurrentPage NOTIFY CurrentPageChanged)
    Q_PROPERTY(bool loadingList READ IsLoadingList WRITE SetLoadingList NOTIFY LoadingListChanged)
    Q_PROPERTY(int sortOrder READ GetSortOrderValue WRITE SetSortOrderValue NOTIFY SortOrderChanged)
    Q_PROPERTY(int sortCriterion READ GetSortCriterionValue WRITE SetSortCriterionValue NOTIFY SortCriterionChanged)
    Q_PROPERTY(QVariant path READ GetPath NOTIFY PathChanged)
    Q_PROPERTY(QVariant projectList READ GetProjectList NOTIFY ProjectListChanged)
    Q_PROPERTY(QVariant currentProject READ GetCurrentProject NOTIFY CurrentProjectChanged)
public:
    static constexpr int kPageSize = 8;

    enum Role {
        NameRole = Qt::UserRole + 1,
        ImageUrlRole,
        FileIdRole,
        ModifiedAtRole,
        TypeRole,
        StreamingRole,
        StreamLoadingRole,
        StreamActionAvailableRole,
    };

    struct StreamState {
        std::string fileId;
        bool pending = false;
    };

    explicit DAMItemsListModel(QObject* parent = nullptr);
    ~DAMItemsListModel() override;

    // Replaces the service; a change of project loads page 1 of its top folder (one connection,
    // however often the service is set).
    void SetIntegrationsService(std::shared_ptr<Halvoren::DAMIntegrationService> service);

    void LoadProjects();
    void SetProjectList(const std::vector<Halvoren::Backend::DAMProjectEntity>& projects);
    QVariant GetProjectList() { return projectList_; }
    void SetCurrentProject(const Halvoren::Backend::DAMProjectEntity& project);
    // Only an id of the project list; another changes nothing.
    void SetCurrentProject(const QString& projectId);
    QVariant GetCurrentProject() { return currentProject_; }

    // An empty folder id is the current project's top folder.
    void LoadFolder(const QString& folderId, int page);
    void SearchFiles(const QString& text, int page);
    // The listed folder's id; "0" before any folder was listed.
    QString GetCurrentFolder();
    void ClearItemList();
    // Everything but the streaming marks, for another integration.
    void ClearModel();

    void SetLoadingList(bool loading);
    bool IsLoadingList() const { return loadingList_; }
    void SetSortOrder(Halvoren::Backend::PageSortOrder order);
    Halvoren::Backend::PageSortOrder GetSortOrder() const { return sortOrder_; }
    void SetSortCriterion(Halvoren::Backend::PageSort criterion);
    Halvoren::Backend::PageSort GetSortCriterion() const { return sortCriterion_; }
    void SetItemsCount(int count);
    int GetItemsCount() const { return itemsCount_; }
    void SetTotalPages(int pages);
    int GetTotalPages() const { return totalPages_; }
    void SetCurrentPage(int page);
    int GetCurrentPage() const { return currentPage_; }
    void SetCurrentFileSearch(const QString& text) { currentFileSearch_ = text; }
    QString GetCurrentFileSearch() const { return currentFileSearch_; }
    void SetPath(const std::vector<Halvoren::Backend::DAMFolderEntity>& path);
    QVariant GetPath() const { return path_; }

    void AddFileStreaming(const std::string& fileId, bool pending);
    void RemoveFileStreaming(const std::string& fileId);
    void RemoveFileStreaming();
    std::vector<std::string> GetFilesStreaming() const;

    // The total page count of a listing: 0 for a page size of 0.
    static int PageCount(int total, int pageSize);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void ItemsCountChanged();
    void TotalPagesChanged();
    void LoadingListChanged();
    void SortOrderChanged();
    void SortCriterionChanged();
    void CurrentPageChanged();
    void PathChanged();
    void ProjectListChanged();
    void CurrentProjectChanged();

private:
    int GetSortOrderValue() const { return static_cast<int>(sortOrder_); }
    void SetSortOrderValue(int order) { SetSortOrder(static_cast<Halvoren::Backend::PageSortOrder>(order)); }
    int GetSortCriterionValue() const { return static_cast<int>(sortCriterion_); }
    void SetSortCriterionValue(int criterion) { SetSortCriterion(static_cast<Halvoren::Backend::PageSort>(criterion)); }
    Halvoren::Backend::PageSettings Settings(int page) const;
    void ApplyPage(const std::vector<Halvoren::Backend::DAMItemEntity>& items, const Halvoren::Backend::PageEntity& info,
                   int page, const std::vector<Halvoren::Backend::DAMFolderEntity>* path);
    void RefreshRows();
    bool HasPendingMark() const;

    int itemsCount_ = 0;
    int totalPages_ = 0;
    int currentPage_ = 1;
    QString currentFileSearch_;
    Halvoren::Backend::PageSortOrder sortOrder_ = Halvoren::Backend::PageSortOrder::Ascending;
    Halvoren::Backend::PageSort sortCriterion_ = Halvoren::Backend::PageSort::Name;
    bool loadingList_ = true;
    std::shared_ptr<Halvoren::DAMIntegrationService> service_;
    std::vector<Halvoren::Backend::DAMItemEntity> items_;
    QVariant projectList_;
    QVariant currentProject_;
    QVariant path_;
    std::vector<StreamState> marks_;
    QMetaObject::Connection projectConnection_;
    // Numbers the list requests; a reply is applied only while its number is the newest.
    std::uint64_t listRequest_ = 0;
};
