#include "VersionSelectWidget.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include "meta/VersionProxyModel.h"
#include "ui/dialogs/CustomMessageBox.h"

VersionSelectWidget::VersionSelectWidget(QWidget* parent) : QWidget(parent), m_proxy(new VersionProxyModel(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_view = new QTreeView(this);
    m_view->setRootIsDecorated(false);
    m_view->setAlternatingRowColors(true);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setModel(m_proxy);
    m_view->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_emptyLabel = new QLabel(this);
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setWordWrap(true);
    m_stack = new QStackedWidget(this);
    m_stack->addWidget(m_view);
    m_stack->addWidget(m_emptyLabel);
    layout->addWidget(m_stack);

    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(tr("Search"));
    m_search->setClearButtonEnabled(true);
    layout->addWidget(m_search);
    connect(m_search, &QLineEdit::textChanged, m_proxy, &VersionProxyModel::setSearch);

    m_progress = new QProgressBar(this);
    m_progress->setVisible(false);
    layout->addWidget(m_progress);

    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &VersionSelectWidget::notifySelection);
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &VersionSelectWidget::updateEmptyState);
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, &VersionSelectWidget::updateEmptyState);
    connect(m_proxy, &QAbstractItemModel::rowsInserted, this, &VersionSelectWidget::updateEmptyState);
    connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, &VersionSelectWidget::updateEmptyState);
    updateEmptyState();
}

VersionSelectWidget::~VersionSelectWidget() = default;

void VersionSelectWidget::initialize(BaseVersionList* list, bool forceLoad)
{
    m_list = list;
    m_loadFailed = false;
    m_proxy->setSourceModel(list);
    m_view->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    updateEmptyState();
    if (forceLoad || !list->isLoaded())
        loadList(forceLoad);
    else
        preselect();
}

void VersionSelectWidget::loadList(bool forceReload)
{
    if (!m_list)
        return;
    if (m_loadTask)
        m_loadTask->disconnect(this);
    m_loadTask = m_list->getLoadTask(forceReload);
    if (!m_loadTask)
        return;
    // On finished, not succeeded: a list rebuilds its rows on its load's finished, connected first.
    QPointer<BaseVersionList> list = m_list;
    Task* task = m_loadTask.get();
    connect(task, &Task::finished, this, [this, list, task] {
        if (list != m_list)
            return;
        m_loadFailed = !task->wasSuccessful();
        updateEmptyState();
        if (m_loadFailed && !task->failReason().isEmpty())
            CustomMessageBox::selectable(this, tr("Error"), tr("List update failed:\n%1").arg(task->failReason()),
                                         QMessageBox::Warning)
                ->show();
        preselect();
    });
    connect(m_loadTask.get(), &Task::progress, this, [this](qint64 current, qint64 total) {
        m_progress->setMaximum(int(qMax<qint64>(total, 1)));
        m_progress->setValue(int(qMin(current, qMax<qint64>(total, 1))));
    });
    connect(m_loadTask.get(), &Task::finished, m_progress, &QWidget::hide);
    m_progress->setVisible(true);
    if (!m_loadTask->isRunning())
        m_loadTask->start();
}

void VersionSelectWidget::setCurrentVersion(const QString& version)
{
    m_currentVersion = version;
    m_proxy->setCurrentVersion(version);
}

void VersionSelectWidget::selectCurrent()
{
    if (m_currentVersion.isEmpty())
        return;
    if (const QModelIndex index = m_proxy->getVersion(m_currentVersion); index.isValid())
        selectRow(index);
}

void VersionSelectWidget::selectSearch()
{
    m_search->setFocus();
}

void VersionSelectWidget::setEmptyString(const QString& text)
{
    m_emptyString = text;
    updateEmptyState();
}

void VersionSelectWidget::setEmptyErrorString(const QString& text)
{
    m_emptyErrorString = text;
    updateEmptyState();
}

void VersionSelectWidget::setFilter(BaseVersionList::ModelRoles role, Filters::Filter filter)
{
    m_proxy->setFilter(role, std::move(filter));
    updateEmptyState();
}

BaseVersion::Ptr VersionSelectWidget::selectedVersion() const
{
    const QModelIndex current = m_view->selectionModel()->currentIndex();
    if (!current.isValid())
        return {};
    return m_proxy->data(m_proxy->index(current.row(), 0), BaseVersionList::VersionPointerRole)
        .value<BaseVersion::Ptr>();
}

QString VersionSelectWidget::emptyText() const
{
    return m_emptyLabel->text();
}

bool VersionSelectWidget::isEmptyShown() const
{
    return m_stack->currentWidget() == m_emptyLabel;
}

void VersionSelectWidget::preselect()
{
    const QModelIndex current = m_proxy->getVersion(m_currentVersion);
    if (!m_currentVersion.isEmpty() && current.isValid())
        selectRow(current);
    else if (m_proxy->rowCount() > 0)
        selectRow(m_proxy->getRecommended());
}

void VersionSelectWidget::selectRow(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_view->scrollTo(index);
}

void VersionSelectWidget::updateEmptyState()
{
    m_emptyLabel->setText(m_loadFailed ? m_emptyErrorString : m_emptyString);
    const bool empty = m_proxy->rowCount() == 0;
    m_stack->setCurrentWidget(empty ? static_cast<QWidget*>(m_emptyLabel) : m_view);
    // A filtered-out or vanished row cannot stay chosen.
    if (empty && m_view->selectionModel()->currentIndex().isValid())
        m_view->selectionModel()->clearCurrentIndex();
    // A reset drops the current row without telling.
    notifySelection();
}

void VersionSelectWidget::notifySelection()
{
    const BaseVersion::Ptr selected = selectedVersion();
    if (selected == m_notified)
        return;
    m_notified = selected;
    emit selectedVersionChanged(selected);
}
