/*
 * Builds a window-modal chooser that shows the launcher's instances as icon tiles and keeps the id
 * of the one picked. The constructor puts a sorting proxy between the instance list and the view,
 * then lets two view signals write `chosenInstanceId`: a selection change only records the id,
 * while a double click records it and accepts. The OK button accepts with whatever was recorded
 * last, which is empty if nothing was picked, so the caller has to check the id even after an
 * accepted dialog.
 */
#include "ImportResourceDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include "instances/InstanceList.h"
#include "instances/InstanceProxyModel.h"
#include "ui/framework/ListViewDelegate.h"

ImportResourceDialog::ImportResourceDialog(const QString& filePath,
                                           const QString& resourceName,
                                           InstanceList* instances,
                                           SettingsObject* globalSettings,
                                           const IconList* icons,
                                           QWidget* parent)
    : QDialog(parent), m_resourceName(resourceName), m_filePath(filePath)
{
    setObjectName("ImportResourceDialog");
    resize(676, 555);
    setWindowTitle(tr("Choose instance to import to"));
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName("verticalLayout");
    m_label = new QLabel(this);
    m_label->setObjectName("label");
    m_filePathLabel = new QLabel(this);
    m_filePathLabel->setObjectName("label_file_path");
    m_instanceView = new QListView(this);
    m_instanceView->setObjectName("instanceView");
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttonBox->setObjectName("buttonBox");
    for (QWidget* widget : std::initializer_list<QWidget*>{m_label, m_filePathLabel, m_instanceView, m_buttonBox})
        layout->addWidget(widget);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    m_instanceView->setViewMode(QListView::ListMode);
    m_instanceView->setFlow(QListView::LeftToRight);
    m_instanceView->setIconSize(QSize(48, 48));
    m_instanceView->setMovement(QListView::Static);
    m_instanceView->setResizeMode(QListView::Adjust);
    m_instanceView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_instanceView->setSpacing(5);
    m_instanceView->setWordWrap(true);
    m_instanceView->setWrapping(true);
    m_instanceView->setUniformItemSizes(false);
    m_instanceView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_instanceView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The view does not take ownership of a delegate, so the delegate gets the view as its parent
    // to be deleted with it.
    m_instanceView->setItemDelegate(new ListViewDelegate(m_instanceView));

    m_instanceModel = new InstanceProxyModel(globalSettings, icons, this);
    m_instanceModel->setSourceModel(instances);
    m_instanceModel->sort(0, Qt::AscendingOrder);
    m_instanceView->setModel(m_instanceModel);

    connect(m_instanceView, &QAbstractItemView::doubleClicked, this, &ImportResourceDialog::activated);
    // Has to follow setModel(): the view gets a new selection model with each model, and a
    // connection made earlier would listen to the old one.
    connect(m_instanceView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ImportResourceDialog::selectionChanged);

    m_label->setText(tr("Choose the instance you would like to import this %1 to.").arg(m_resourceName));
    m_filePathLabel->setText(tr("File: %1").arg(m_filePath));
    m_buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    m_buttonBox->button(QDialogButtonBox::Ok)->setText(tr("OK"));
}

void ImportResourceDialog::selectionChanged(const QItemSelection& selected, const QItemSelection&)
{
    // Clearing the selection arrives here with nothing selected; the id recorded before is kept.
    if (selected.isEmpty())
        return;
    const QModelIndexList indexes = selected.first().indexes();
    if (indexes.isEmpty())
        return;
    const QString id = indexes.first().data(InstanceList::InstanceIdRole).toString();
    // An item without an id does not overwrite the earlier choice.
    if (!id.isEmpty())
        chosenInstanceId = id;
}

void ImportResourceDialog::activated(const QModelIndex& index)
{
    // Taken without the check for an empty id above; LocalResourceImporter::install() tests the id
    // after the dialog.
    chosenInstanceId = index.data(InstanceList::InstanceIdRole).toString();
    accept();
}
