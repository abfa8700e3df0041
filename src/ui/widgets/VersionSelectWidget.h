#pragma once

#include <QPointer>
#include <QWidget>

#include "meta/BaseVersionList.h"
#include "ui/widgets/VersionListView.h"
#include "util/Filters.h"

class QLineEdit;
class QProgressBar;
class QVBoxLayout;
class VersionProxyModel;

// A version chooser: a search field, the sorted and filtered list of a bound version list and a progress
// bar while the list loads. After the first load or binding that finds a row it preselects the current
// version, else the recommended one; later loads leave the user's selection alone.
class VersionSelectWidget : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VersionSelectWidget)
public:
    explicit VersionSelectWidget(QWidget* parent = nullptr);
    ~VersionSelectWidget() override;

    // Shows `list` (not owned); loads it when asked to or when it is not loaded yet, else preselects.
    void initialize(BaseVersionList* list, bool forceLoad = false);
    // Starts or follows the bound list's load; needs a list from initialize().
    void loadList(bool forceReload = false);

    void setCurrentVersion(const QString& version);
    void selectCurrent();
    void selectRecommended();
    // Lets the next finished load or binding preselect again, for owners that bind a list of another kind.
    void resetPreselection() { m_preselectedAlready = false; }
    void selectSearch();
    void setResizeOn(int column);

    void setEmptyString(const QString& text);
    void setEmptyErrorString(const QString& text);
    void setEmptyMode(VersionListView::EmptyMode mode);

    // Keeps only the rows whose value of `role` the filter accepts; replaces an earlier filter of the role.
    void setFilter(BaseVersionList::ModelRoles role, Filters::Filter filter);
    void setExactFilter(BaseVersionList::ModelRoles role, const QString& value);
    void setExactIfPresentFilter(BaseVersionList::ModelRoles role, const QString& value);
    void setFuzzyFilter(BaseVersionList::ModelRoles role, const QString& value);

    BaseVersion::Ptr selectedVersion() const;
    BaseVersionList* list() const { return m_list; }
    VersionListView* view() const { return m_view; }
    QLineEdit* searchField() const { return m_search; }
    // The text the view shows while it is empty, and whether it is empty.
    QString emptyText() const { return m_view->currentEmptyString(); }
    bool isEmptyShown() const { return m_view->itemCount() == 0; }

Q_SIGNALS:
    void selectedVersionChanged(BaseVersion::Ptr version);

public Q_SLOTS:
    void onTaskSucceeded();
    void onTaskFailed(const QString& reason);
    void changeProgress(qint64 current, qint64 total);

private Q_SLOTS:
    void currentRowChanged(const QModelIndex& current, const QModelIndex& previous);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void preselect();
    void selectRow(const QModelIndex& index);
    void searchEdited(const QString& text);
    void notifySelection();
    void restoreSelection();

    QVBoxLayout* m_layout = nullptr;
    VersionListView* m_view = nullptr;
    QLineEdit* m_search = nullptr;
    QProgressBar* m_progress = nullptr;
    VersionProxyModel* m_proxy = nullptr;
    QPointer<BaseVersionList> m_list;
    QString m_currentVersion;
    int m_resizeOnColumn = 0;
    Task::Ptr m_loadTask;
    bool m_preselectedAlready = false;
    BaseVersion::Ptr m_notified;
    // The version selected when the bound list began a reset, chosen again after it; empty while binding.
    QString m_selectedBeforeReset;
    bool m_binding = false;
};
