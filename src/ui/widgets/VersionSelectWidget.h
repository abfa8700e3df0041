#pragma once

#include <QPointer>
#include <QWidget>

#include "meta/BaseVersionList.h"
#include "util/Filters.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QStackedWidget;
class QTreeView;
class VersionProxyModel;

// A version chooser: the list (sorted and filtered through a VersionProxyModel), a search field and a
// progress bar while the list loads. Shows a text instead of the list when nothing is left to show.
class VersionSelectWidget : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VersionSelectWidget)
public:
    explicit VersionSelectWidget(QWidget* parent = nullptr);
    ~VersionSelectWidget() override;

    // Shows `list` (not owned); loads it when asked to or when it is not loaded yet, else preselects.
    void initialize(BaseVersionList* list, bool forceLoad = false);
    // Needs a list from initialize().
    void loadList(bool forceReload = false);

    void setCurrentVersion(const QString& version);
    // Selects the entry set as current, when there is one.
    void selectCurrent();
    void selectSearch();
    void setEmptyString(const QString& text);
    void setEmptyErrorString(const QString& text);
    // Keeps only the rows whose value of `role` the filter accepts.
    void setFilter(BaseVersionList::ModelRoles role, Filters::Filter filter);

    BaseVersion::Ptr selectedVersion() const;
    BaseVersionList* list() const { return m_list; }
    QTreeView* view() const { return m_view; }
    // The text shown while the list is empty.
    QString emptyText() const;
    bool isEmptyShown() const;

Q_SIGNALS:
    void selectedVersionChanged(BaseVersion::Ptr version);

private:
    void preselect();
    void selectRow(const QModelIndex& index);
    void updateEmptyState();
    void notifySelection();

    QPointer<BaseVersionList> m_list;
    VersionProxyModel* m_proxy = nullptr;
    QTreeView* m_view = nullptr;
    QLabel* m_emptyLabel = nullptr;
    QStackedWidget* m_stack = nullptr;
    QLineEdit* m_search = nullptr;
    QProgressBar* m_progress = nullptr;
    Task::Ptr m_loadTask;
    QString m_currentVersion;
    QString m_emptyString;
    QString m_emptyErrorString;
    bool m_loadFailed = false;
    BaseVersion::Ptr m_notified;
};
