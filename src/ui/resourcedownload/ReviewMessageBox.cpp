/*
 * Fills and reads a tree of resources awaiting confirmation. Each appendResource call adds a
 * top-level entry with a checkbox and hangs its details beneath it; the entry's text in column 0
 * is the bare name, which deselectedResources later returns for the unchecked ones. Entries that
 * something else requires are also remembered in m_dependencyItems, the list the dependency toggle
 * walks. The caller appends, executes the dialog and then asks for the unchecked names, so the
 * tree itself is the sole record of what the user chose.
 */
#include "ReviewMessageBox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>

#include "ui_ReviewMessageBox.h"

namespace {
// A detail line whose Copy yields `value` without its label.
QTreeWidgetItem* addReviewDetail(QTreeWidgetItem* parent, const QString& text, const QString& value)
{
    auto* line = new QTreeWidgetItem(parent);
    line->setText(0, text);
    // The text carries a translated label, so the bare value is kept beside it under the user
    // role, where copyCurrentItem looks first.
    line->setData(0, Qt::UserRole, value);
    return line;
}
}  // namespace

ReviewMessageBox::ReviewMessageBox(QWidget* parent, const QString& title, const QString& /*icon*/)
    : QDialog(parent), ui(new Ui::ReviewMessageBox)
{
    ui->setupUi(this);
    setWindowTitle(title);

    // Stays hidden until appendResource meets an entry that something requires; without
    // dependencies there is nothing to toggle.
    ui->toggleDepsButton->hide();

    auto* header = ui->modTreeWidget->header();
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    // Qt stretches the last section by default, which would override the fit-to-contents mode set
    // for column 1 below.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);

    connect(ui->toggleDepsButton, &QPushButton::clicked, this, &ReviewMessageBox::on_toggleDepsButton_clicked);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &ReviewMessageBox::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &ReviewMessageBox::reject);

    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("OK"));

    auto* copy = new QShortcut(QKeySequence::Copy, ui->modTreeWidget);
    // Window context lets the copy keys work wherever the focus is in the dialog, not just inside
    // the tree.
    copy->setContext(Qt::WindowShortcut);
    connect(copy, &QShortcut::activated, this, &ReviewMessageBox::copyCurrentItem, Qt::DirectConnection);
}

ReviewMessageBox::~ReviewMessageBox()
{
    delete ui;
}

ReviewMessageBox* ReviewMessageBox::create(QWidget* parent, QString&& title, QString&& icon)
{
    return new ReviewMessageBox(parent, title, icon);
}

// Copies the value stored under the user role if the current cell has one, else the text it shows:
// on a file name line that gives the name without its label, on a top-level entry the resource
// name. With no current item the clipboard keeps its contents.
void ReviewMessageBox::copyCurrentItem() const
{
    const QTreeWidgetItem* item = ui->modTreeWidget->currentItem();
    if (!item)
        return;
    const int column = ui->modTreeWidget->currentColumn();
    const QVariant value = item->data(column, Qt::UserRole);
    QGuiApplication::clipboard()->setText(value.isValid() ? value.toString() : item->text(column));
}

void ReviewMessageBox::appendResource(res_info&& info)
{
    auto* entry = new QTreeWidgetItem(ui->modTreeWidget);
    entry->setText(0, info.name);
    entry->setCheckState(0, info.enabled ? Qt::Checked : Qt::Unchecked);
    if (!info.enabled)
        entry->setToolTip(0, tr("Mod was disabled as it may be already installed."));

    addReviewDetail(entry, tr("Filename: %1").arg(info.fileName), info.fileName);
    addReviewDetail(entry, tr("Provider: %1").arg(info.provider), info.provider);

    // One requirer fits on the line itself, as "Required by: A"; two or more become children of a
    // "Required by:" line. Either way the entry counts as a dependency for the toggle button.
    if (!info.requiredBy.isEmpty()) {
        if (info.requiredBy.size() == 1) {
            addReviewDetail(entry, tr("Required by: %1").arg(info.requiredBy.first()), info.requiredBy.first());
        } else {
            auto* requiredBy = new QTreeWidgetItem(entry);
            requiredBy->setText(0, tr("Required by:"));
            for (const QString& name : info.requiredBy)
                (new QTreeWidgetItem(requiredBy))->setText(0, name);
        }
        ui->toggleDepsButton->show();
        m_dependencyItems.append(entry);
    }

    addReviewDetail(entry, tr("Version Type: %1").arg(info.versionType), info.versionType);
}

QStringList ReviewMessageBox::deselectedResources()
{
    QStringList names;
    // topLevelItem returns null past the last entry, which ends the loop.
    for (int i = 0; auto* item = ui->modTreeWidget->topLevelItem(i); ++i) {
        if (item->checkState(0) == Qt::Unchecked)
            names.append(item->text(0));
    }
    return names;
}

void ReviewMessageBox::retranslateUi(const QString& resources)
{
    setWindowTitle(tr("Confirm %1 selection").arg(resources));
    ui->explainLabel->setText(tr("You're about to download the following %1:").arg(resources));
    ui->onlyCheckedLabel->setText(tr("Only %1 with a check will be downloaded!").arg(resources));
}

void ReviewMessageBox::on_toggleDepsButton_clicked()
{
    m_dependenciesChecked = !m_dependenciesChecked;
    // Every dependency gets the same state, so ticks the user set on them by hand are overwritten;
    // entries that nothing requires keep theirs.
    for (auto* item : m_dependencyItems)
        item->setCheckState(0, m_dependenciesChecked ? Qt::Checked : Qt::Unchecked);
}
