/*
 * Connects a version list to the view through a VersionProxyModel and decides which row is
 * current. initialize() binds a list and then either preselects at once or calls loadList(), whose
 * task ends in onTaskSucceeded() or onTaskFailed(); both preselect as well. m_preselectedAlready
 * makes that happen once, until it is lowered again. Around a model reset the selected version is
 * remembered and looked up again. Changes of the current row are announced through
 * notifySelection().
 */
#include "VersionSelectWidget.h"

#include <QDebug>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>
#include <limits>

#include "ui/framework/CustomMessageBox.h"
#include "ui/widgets/VersionProxyModel.h"

VersionSelectWidget::VersionSelectWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName("VersionSelectWidget");
    m_layout = new QVBoxLayout(this);
    m_layout->setObjectName("verticalLayout");
    m_layout->setContentsMargins(0, 0, 0, 0);

    m_proxy = new VersionProxyModel(this);

    m_view = new VersionListView(this);
    m_view->setObjectName("listView");
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setAlternatingRowColors(true);
    m_view->setRootIsDecorated(false);
    m_view->setItemsExpandable(false);
    m_view->setWordWrap(true);
    m_view->header()->setCascadingSectionResizes(true);
    m_view->header()->setStretchLastSection(false);
    m_view->setModel(m_proxy);
    m_view->setEmptyErrorString(
        tr("Couldn't load the list of versions. Check the connection and refresh to try "
           "again."));
    m_layout->addWidget(m_view);

    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(tr("Search"));
    m_search->setClearButtonEnabled(true);
    m_search->installEventFilter(this);
    m_layout->addWidget(m_search);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName("sneakyProgressBar");
    m_progress->setFormat("%p%");
    m_progress->setVisible(false);
    m_layout->addWidget(m_progress);

    // textEdited reports the user's typing but not setText(), so code that fills the field does
    // not start a search.
    connect(m_search, &QLineEdit::textEdited, this, &VersionSelectWidget::searchEdited);
    // setModel() creates the view's selection model, so this connection must come after it. Giving
    // the view another model would replace the selection model and lose the connection.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &VersionSelectWidget::currentRowChanged);
    // A list that reloads resets its rows: the user's choice survives it.
    connect(m_proxy, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        const BaseVersion::Ptr version = selectedVersion();
        // Remembered as text, since a reload may bring new version objects. It is found again only
        // if descriptor() equals the row's VersionRole text. While binding it stays empty, so a
        // choice from the old list is not carried into the new one.
        m_selectedBeforeReset = version && !m_binding ? version->descriptor() : QString();
    });
    // Slots run in connection order. The view was given the model earlier, so it has finished its
    // own reset before the selection is restored.
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &VersionSelectWidget::restoreSelection);
}

VersionSelectWidget::~VersionSelectWidget() = default;

void VersionSelectWidget::initialize(BaseVersionList* list, bool forceLoad)
{
    // The load of a list no longer shown has nothing more to say here.
    if (m_loadTask) {
        m_loadTask->disconnect(this);
        m_loadTask.reset();
        m_progress->setVisible(false);
    }
    m_list = list;
    m_binding = true;
    m_proxy->setSourceModel(list);
    m_binding = false;
    QHeaderView* header = m_view->header();
    // Comes after the binding, because the header has the new list's sections only then.
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    if (m_resizeOnColumn >= 0 && m_resizeOnColumn < header->count())
        header->setSectionResizeMode(m_resizeOnColumn, QHeaderView::Stretch);

    if (!list)
        return;
    // After starting a load there is no preselection here: the handlers of the finished task do
    // it, once the rows are there.
    if (forceLoad || !list->isLoaded()) {
        loadList(false);
        return;
    }
    if (m_proxy->rowCount() == 0)
        m_view->setEmptyMode(VersionListView::EmptyText);
    preselect();
}

void VersionSelectWidget::loadList(bool forceReload)
{
    if (!m_list)
        return;
    // If the list hands out the same task again, connections left from the last call would run the
    // handlers twice.
    if (m_loadTask)
        m_loadTask->disconnect(this);
    m_loadTask = m_list->getLoadTask(forceReload);
    if (!m_loadTask)
        return;
    // Finished rather than succeeded: a list takes its new rows on its load's finished, connected first.
    Task* task = m_loadTask.get();
    connect(task, &Task::finished, this, [this, task] {
        if (task->wasSuccessful())
            onTaskSucceeded();
        else
            onTaskFailed(task->failReason());
    });
    connect(task, &Task::progress, this, &VersionSelectWidget::changeProgress);
    // An earlier failure says nothing about this load.
    m_view->setEmptyMode(VersionListView::EmptyText);
    // Shown before the start: a list may finish its load inside start(), which hides the bar again.
    m_progress->setVisible(true);
    // A load already started elsewhere is only followed, not started a second time.
    if (!task->isRunning())
        task->start();
}

void VersionSelectWidget::onTaskSucceeded()
{
    if (m_proxy->rowCount() == 0)
        m_view->setEmptyMode(VersionListView::EmptyText);
    m_progress->setVisible(false);
    preselect();
    m_loadTask.reset();
}

void VersionSelectWidget::onTaskFailed(const QString& reason)
{
    qWarning() << "Version list update failed:" << reason;
    m_progress->setVisible(false);
    if (m_proxy->rowCount() == 0) {
        // The empty list says it in its own place; a box over it would say it twice.
        m_view->setEmptyMode(VersionListView::ErrorText);
    } else {
        // The list from before stays usable; the technical reason is there for whoever asks.
        QMessageBox* box = CustomMessageBox::selectable(
            this, tr("Error"), tr("The version list could not be updated. The versions shown may be out of date."),
            QMessageBox::Warning);
        // The box is shown without blocking, so the preselection below runs while it is still
        // open. It deletes itself when closed.
        box->setDetailedText(reason);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    }
    // Needed after a failure too, since rows from before may be there without any having been
    // preselected.
    preselect();
    // Dropped last, after the final use of `reason`, which comes from the task.
    m_loadTask.reset();
}

void VersionSelectWidget::changeProgress(qint64 current, qint64 total)
{
    // The bar counts in int; a larger total is scaled down with the value.
    while (total > std::numeric_limits<int>::max()) {
        // A total of 4294967296 with 1073741824 done becomes 4194304 and 1048576, still 25%.
        total /= 1024;
        current /= 1024;
    }
    // The maximum goes first, because the bar ignores a value above its current maximum. A total
    // of 0 makes it a busy indicator.
    m_progress->setMaximum(int(total));
    m_progress->setValue(int(current));
}

void VersionSelectWidget::setCurrentVersion(const QString& version)
{
    // Kept twice: here for selectCurrent(), in the proxy for the mark on the installed version.
    // The selection itself does not change.
    m_currentVersion = version;
    m_proxy->setCurrentVersion(version);
}

void VersionSelectWidget::selectCurrent()
{
    if (m_currentVersion.isEmpty())
        return;
    if (const QModelIndex index = m_proxy->getVersion(m_currentVersion); index.isValid()) {
        // Set only when the row exists, so preselect() can fall back to the recommended version.
        // It is set before selectRow(), which can emit selectedVersionChanged at once.
        m_preselectedAlready = true;
        selectRow(index);
    }
}

void VersionSelectWidget::selectRecommended()
{
    if (const QModelIndex index = m_proxy->getRecommended(); index.isValid()) {
        m_preselectedAlready = true;
        selectRow(index);
    }
}

void VersionSelectWidget::selectSearch()
{
    m_search->setFocus(Qt::OtherFocusReason);
}

void VersionSelectWidget::setResizeOn(int column)
{
    QHeaderView* header = m_view->header();
    if (m_resizeOnColumn >= 0 && m_resizeOnColumn < header->count())
        header->setSectionResizeMode(m_resizeOnColumn, QHeaderView::ResizeToContents);
    // Remembered even if the bound list has no such column; initialize() applies it again for each
    // list. A negative number stretches no column.
    m_resizeOnColumn = column;
    if (m_resizeOnColumn >= 0 && m_resizeOnColumn < header->count())
        header->setSectionResizeMode(m_resizeOnColumn, QHeaderView::Stretch);
}

void VersionSelectWidget::setEmptyString(const QString& text)
{
    m_view->setEmptyString(text);
}

void VersionSelectWidget::setEmptyErrorString(const QString& text)
{
    m_view->setEmptyErrorString(text);
}

void VersionSelectWidget::setEmptyMode(VersionListView::EmptyMode mode)
{
    m_view->setEmptyMode(mode);
}

void VersionSelectWidget::setFilter(BaseVersionList::ModelRoles role, Filters::Filter filter)
{
    m_proxy->setFilter(role, std::move(filter));
}

void VersionSelectWidget::setExactFilter(BaseVersionList::ModelRoles role, const QString& value)
{
    setFilter(role, Filters::equals(value));
}

void VersionSelectWidget::setExactIfPresentFilter(BaseVersionList::ModelRoles role, const QString& value)
{
    setFilter(role, Filters::equalsOrEmpty(value));
}

void VersionSelectWidget::setFuzzyFilter(BaseVersionList::ModelRoles role, const QString& value)
{
    setFilter(role, Filters::contains(value));
}

BaseVersion::Ptr VersionSelectWidget::selectedVersion() const
{
    const QModelIndex current = m_view->selectionModel()->currentIndex();
    if (!current.isValid())
        return {};
    return m_proxy->data(m_proxy->index(current.row(), 0), BaseVersionList::VersionPointerRole)
        .value<BaseVersion::Ptr>();
}

void VersionSelectWidget::currentRowChanged(const QModelIndex&, const QModelIndex&)
{
    notifySelection();
}

void VersionSelectWidget::notifySelection()
{
    const BaseVersion::Ptr selected = selectedVersion();
    if (selected == m_notified)
        return;
    // Stored before the signal, so a listener that changes the selection in response is compared
    // with the right version.
    m_notified = selected;
    emit selectedVersionChanged(selected);
}

void VersionSelectWidget::restoreSelection()
{
    if (!m_selectedBeforeReset.isEmpty()) {
        const QModelIndex index = m_proxy->getVersion(m_selectedBeforeReset);
        m_selectedBeforeReset.clear();
        if (index.isValid())
            m_view->selectionModel()->setCurrentIndex(index,
                                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // A reset drops the current row without telling the selection's watchers.
    notifySelection();
}

void VersionSelectWidget::preselect()
{
    // On an empty list neither call below finds a row and the flag stays false, so the next
    // finished load tries again.
    if (m_preselectedAlready)
        return;
    selectCurrent();
    if (!m_preselectedAlready)
        selectRecommended();
}

void VersionSelectWidget::selectRow(const QModelIndex& index)
{
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_view->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void VersionSelectWidget::searchEdited(const QString& text)
{
    m_proxy->setSearch(text);
    QItemSelectionModel* selection = m_view->selectionModel();
    // Clearing the search keeps the selection and brings it back into view among the returned
    // rows. In other cases the first match becomes current; with no match index(0, 0) is invalid
    // and nothing stays selected.
    if (text.isEmpty() && selection->hasSelection()) {
        m_view->scrollTo(selection->currentIndex(), QAbstractItemView::PositionAtCenter);
        return;
    }
    selection->setCurrentIndex(m_view->model()->index(0, 0),
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_view->scrollToTop();
}

bool VersionSelectWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            // The arrow keys move the current row while the focus stays in the search field. With
            // no current row, row() is -1: Down goes to row 0, and Up gives -2, which the range
            // check refuses. Refused keys go on to the base class.
            const int target = m_view->selectionModel()->currentIndex().row() + (key->key() == Qt::Key_Up ? -1 : 1);
            if (target >= 0 && target < m_view->model()->rowCount()) {
                m_view->selectionModel()->setCurrentIndex(
                    m_view->model()->index(target, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
