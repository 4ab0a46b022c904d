/*
 * Turns the replies of an asset-library service into the rows and properties that QML shows. A
 * load raises the loading flag, empties the rows, takes a new request number and asks the service;
 * a reply whose number is still the newest goes through ApplyPage, which replaces the rows, the
 * counters and, for folders, the breadcrumb. Choosing a project emits CurrentProjectChanged, and
 * the connection made in SetIntegrationsService answers by loading that project's top folder.
 * Stream marks are kept apart from the rows, by file id, so they survive paging and are joined to
 * the rows in data().
 */
#include "modules/DAMSidePanel/DAMItemsListModel.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <cmath>

#include "modules/AssetLibrary/DAMIntegrationService.h"

using namespace Halvoren::Backend;

namespace {

// The keys are a contract by string: SetCurrentProject looks up "id" and LoadFolder reads
// "rootFolder", and a key that does not match yields an empty string rather than an error.
QVariantMap ProjectMap(const DAMProjectEntity& project)
{
    return {{QStringLiteral("id"), QString::fromStdString(project.id)},
            {QStringLiteral("name"), QString::fromStdString(project.name)},
            {QStringLiteral("rootFolder"), QString::fromStdString(project.rootFolder)}};
}

} // namespace

DAMItemsListModel::DAMItemsListModel(QObject* parent) : QAbstractListModel(parent) {}

DAMItemsListModel::~DAMItemsListModel() = default;

void DAMItemsListModel::SetIntegrationsService(std::shared_ptr<Halvoren::DAMIntegrationService> service)
{
    service_ = std::move(service);
    // The connection object converts to true once made, so later calls only swap the service. The
    // lambda goes through LoadFolder, which reads service_ when the signal fires.
    if (!projectConnection_)
        projectConnection_ = connect(this, &DAMItemsListModel::CurrentProjectChanged, this,
                                     [this] { LoadFolder(QString(), 1); });
}

PageSettings DAMItemsListModel::Settings(int page) const
{
    return {page, kPageSize, sortCriterion_, sortOrder_};
}

// Replies continue on the application and reach this object through a guard: Qt 6.4 asserts when a
// continuation's context object has gone before its future finishes (a panel closed mid-request).
void DAMItemsListModel::LoadProjects()
{
    if (!service_)
        return;
    service_->GetProjects()
        .then(QCoreApplication::instance(),
              [this, guard = QPointer(this)](const std::vector<DAMProjectEntity>& projects) { if (!guard) return;
                  if (!projects.empty()) {
                      SetProjectList(projects);
                      SetCurrentProject(projects.front());
                  }
                  // With a non-empty list, SetCurrentProject has already requested page 1 through
                  // CurrentProjectChanged; this request takes a newer number, so only its reply is
                  // applied. With an empty list it is the only request.
                  LoadFolder(QString(), 1);
              })
        .onFailed(QCoreApplication::instance(), [this, guard = QPointer(this)] { if (!guard) return;
            // This handler hangs on the future that then() returns, so it also receives an
            // exception thrown by the handler above. The blank project replaces the previous one
            // before the load, which would otherwise fall back to the old top folder.
            SetProjectList({});
            SetCurrentProject(DAMProjectEntity{});
            LoadFolder(QString(), 1);
        });
}

void DAMItemsListModel::SetProjectList(const std::vector<DAMProjectEntity>& projects)
{
    QVariantList list;
    for (const auto& project : projects)
        list.append(ProjectMap(project));
    projectList_ = list;
    Q_EMIT ProjectListChanged();
}

void DAMItemsListModel::SetCurrentProject(const DAMProjectEntity& project)
{
    currentProject_ = ProjectMap(project);
    Q_EMIT CurrentProjectChanged();
}

void DAMItemsListModel::SetCurrentProject(const QString& projectId)
{
    // The loop walks its own copy of the list because handlers of CurrentProjectChanged run inside
    // it. The signal also goes out when the id is that of the current project, which reloads its
    // first page.
    const QVariantList list = projectList_.toList();
    for (const QVariant& entry : list) {
        if (entry.toMap().value(QStringLiteral("id")).toString() == projectId) {
            currentProject_ = entry;
            Q_EMIT CurrentProjectChanged();
        }
    }
}

void DAMItemsListModel::LoadFolder(const QString& folderId, int page)
{
    if (!service_)
        return;
    const QString folder =
        folderId.isEmpty() ? currentProject_.toMap().value(QStringLiteral("rootFolder")).toString() : folderId;
    SetLoadingList(true);
    ClearItemList();
    // Both handlers capture this number. If folder A gets 4 and folder B then gets 5, A's late
    // reply finds 4 != 5 and is dropped, and it does not end the loading state that B still needs.
    const std::uint64_t request = ++listRequest_;
    service_->GetFolder(Settings(page), folder.toStdString())
        .then(QCoreApplication::instance(),
              [this, request, page, guard = QPointer(this)](const std::pair<DAMFolderEntity, PageEntity>& reply) { if (!guard) return;
                  if (request != listRequest_)
                      return;
                  ApplyPage(reply.first.assets, reply.second, page, &reply.first.path);
                  SetLoadingList(false);
              })
        .onFailed(QCoreApplication::instance(), [this, request, guard = QPointer(this)] { if (!guard) return;
            // Any failure ends the wait; a lost sign-in is the service's to act on.
            if (request == listRequest_)
                SetLoadingList(false);
        });
}

void DAMItemsListModel::SearchFiles(const QString& text, int page)
{
    if (!service_)
        return;
    SetLoadingList(true);
    ClearItemList();
    const std::uint64_t request = ++listRequest_;
    service_->FilterFiles(Settings(page), text.toStdString())
        .then(QCoreApplication::instance(),
              [this, request, page, guard = QPointer(this)](const std::pair<std::vector<DAMItemEntity>, PageEntity>& reply) { if (!guard) return;
                  if (request != listRequest_)
                      return;
                  // An empty result counts too: the counters are the reply's, not the last listing's.
                  ApplyPage(reply.first, reply.second, page, nullptr);
                  SetLoadingList(false);
              })
        .onFailed(QCoreApplication::instance(), [this, request, guard = QPointer(this)] { if (!guard) return;
            if (request == listRequest_)
                SetLoadingList(false);
        });
}

int DAMItemsListModel::PageCount(int total, int pageSize)
{
    // Non-positive input ends here, before the division. Otherwise a started page counts as a
    // whole one: 17 items at 8 per page give 2.125, so 3 pages, while 16 give exactly 2.
    if (pageSize <= 0 || total <= 0)
        return 0;
    return static_cast<int>(std::ceil(static_cast<float>(total) / static_cast<float>(pageSize)));
}

void DAMItemsListModel::ApplyPage(const std::vector<DAMItemEntity>& items, const PageEntity& info, int page,
                                  const std::vector<DAMFolderEntity>* path)
{
    // A reset rather than rows changed inside a layout change, which views are not told how to follow.
    beginResetModel();
    // The change must stay between the begin and end calls, since rowCount() and data() read
    // items_ directly.
    items_ = items;
    endResetModel();
    // The total covers the whole listing, not this page: 17 here can go with 8 rows in the model.
    SetItemsCount(info.total);
    SetCurrentPage(page);
    SetTotalPages(PageCount(info.total, info.pageSize));
    // A search passes null, so the breadcrumb and GetCurrentFolder keep naming the folder listed
    // before it.
    if (path)
        SetPath(*path);
}

QString DAMItemsListModel::GetCurrentFolder()
{
    const QVariantList list = path_.toList();
    if (list.isEmpty())
        return QStringLiteral("0");
    return list.back().toMap().value(QStringLiteral("fileId")).toString();
}

void DAMItemsListModel::ClearItemList()
{
    if (items_.empty())
        return;
    beginResetModel();
    items_.clear();
    endResetModel();
}

void DAMItemsListModel::ClearModel()
{
    SetItemsCount(0);
    SetTotalPages(0);
    SetCurrentPage(1);
    currentFileSearch_.clear();
    SetLoadingList(true);
    ClearItemList();
    SetProjectList({});
    // Assigned without emitting CurrentProjectChanged, because that signal would start LoadFolder
    // while the model still holds the service being replaced.
    currentProject_ = QVariant();
    SetPath({});
    // A reply still on its way belongs to the listing this reset ends.
    ++listRequest_;
}

void DAMItemsListModel::SetLoadingList(bool loading)
{
    loadingList_ = loading;
    Q_EMIT LoadingListChanged();
}

void DAMItemsListModel::SetSortOrder(PageSortOrder order)
{
    // Stores and announces only. The new order reaches the service with the next load, through
    // Settings().
    sortOrder_ = order;
    Q_EMIT SortOrderChanged();
}

void DAMItemsListModel::SetSortCriterion(PageSort criterion)
{
    sortCriterion_ = criterion;
    Q_EMIT SortCriterionChanged();
}

void DAMItemsListModel::SetItemsCount(int count)
{
    itemsCount_ = count;
    Q_EMIT ItemsCountChanged();
}

void DAMItemsListModel::SetTotalPages(int pages)
{
    totalPages_ = pages;
    Q_EMIT TotalPagesChanged();
}

void DAMItemsListModel::SetCurrentPage(int page)
{
    currentPage_ = page;
    Q_EMIT CurrentPageChanged();
}

void DAMItemsListModel::SetPath(const std::vector<DAMFolderEntity>& path)
{
    QVariantList list;
    for (const auto& folder : path)
        list.append(QVariantMap{{QStringLiteral("fileId"), QString::fromStdString(folder.id)},
                                {QStringLiteral("name"), QString::fromStdString(folder.name)}});
    path_ = list;
    Q_EMIT PathChanged();
}

// Keeps at most one mark per file: a second call for the same id changes its pending flag, as when
// a starting stream (true) has come up (false).
void DAMItemsListModel::AddFileStreaming(const std::string& fileId, bool pending)
{
    const auto found =
        std::find_if(marks_.begin(), marks_.end(), [&](const StreamState& mark) { return mark.fileId == fileId; });
    if (found == marks_.end())
        marks_.push_back({fileId, pending});
    else
        found->pending = pending;
    RefreshRows();
}

void DAMItemsListModel::RemoveFileStreaming(const std::string& fileId)
{
    marks_.erase(std::remove_if(marks_.begin(), marks_.end(),
                                [&](const StreamState& mark) { return mark.fileId == fileId; }),
                 marks_.end());
    RefreshRows();
}

void DAMItemsListModel::RemoveFileStreaming()
{
    marks_.clear();
    RefreshRows();
}

// Files whose stream is still starting or stopping are included.
std::vector<std::string> DAMItemsListModel::GetFilesStreaming() const
{
    std::vector<std::string> files;
    for (const auto& mark : marks_)
        files.push_back(mark.fileId);
    return files;
}

void DAMItemsListModel::RefreshRows()
{
    // Every row is announced, not just the marked file's, because streamActionAvailable depends on
    // all marks. With no rows there is no valid last index to name.
    if (!items_.empty())
        Q_EMIT dataChanged(index(0), index(static_cast<int>(items_.size()) - 1));
}

bool DAMItemsListModel::HasPendingMark() const
{
    return std::any_of(marks_.begin(), marks_.end(), [](const StreamState& mark) { return mark.pending; });
}

int DAMItemsListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant DAMItemsListModel::data(const QModelIndex& index, int role) const
{
    // The model check turns away indexes of another model, such as a proxy, whose row number could
    // stand for a different item here.
    if (!index.isValid() || index.model() != this || index.row() < 0 || index.column() != 0
        || index.row() >= static_cast<int>(items_.size()))
        return {};
    const DAMItemEntity& item = items_[static_cast<size_t>(index.row())];
    // No mark makes both stream roles false, a pending mark sets only streamLoading, and a settled
    // one sets only streaming.
    const auto mark =
        std::find_if(marks_.begin(), marks_.end(), [&](const StreamState& m) { return m.fileId == item.id; });
    switch (role) {
    case NameRole:
        return QString::fromStdString(item.name);
    case ImageUrlRole:
        if (!item.hasThumbnail || !service_)
            return QString();
        // QML resolves such a URL through the image provider registered with its engine under that
        // id; the file id is what the provider is asked for.
        return QStringLiteral("image://") + service_->GetImageProviderId() + QLatin1Char('/')
            + QString::fromStdString(item.id);
    case FileIdRole:
        return QString::fromStdString(item.id);
    case ModifiedAtRole:
        return QString::fromStdString(item.modifiedAt);
    case TypeRole:
        return static_cast<int>(item.type);
    case StreamingRole:
        return mark != marks_.end() && !mark->pending;
    case StreamLoadingRole:
        return mark != marks_.end() && mark->pending;
    case StreamActionAvailableRole:
        // One pending mark on any file, even one not on this page, withholds the stream action
        // from all rows.
        return !HasPendingMark();
    default:
        return {};
    }
}

QHash<int, QByteArray> DAMItemsListModel::roleNames() const
{
    // Delegates bind to these names at run time, so a renamed role fails without a compile error.
    // A new role needs an entry here and a case in data().
    return {{NameRole, "name"},
            {ImageUrlRole, "imageUrl"},
            {FileIdRole, "fileId"},
            {ModifiedAtRole, "modifiedAt"},
            {TypeRole, "type"},
            {StreamingRole, "streaming"},
            {StreamLoadingRole, "streamLoading"},
            {StreamActionAvailableRole, "streamActionAvailable"}};
}
