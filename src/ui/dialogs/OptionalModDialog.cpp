/*
 * Builds a checkable list with one row for each given name and hands back the ticked ones. The
 * rows themselves hold the state: the buttons and item activation change check states, and
 * getResult() reads them whenever it is called, so it does not look at whether the dialog was
 * accepted.
 */
#include "OptionalModDialog.h"

#include <QPushButton>

#include "ui_OptionalModDialog.h"

OptionalModDialog::OptionalModDialog(QWidget* parent, const QStringList& mods)
    : QDialog(parent), ui(new Ui::OptionalModDialog)
{
    ui->setupUi(this);
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    for (const QString& mod : mods) {
        auto* item = new QListWidgetItem(mod, ui->list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Gives each row a defined state; an item without one shows no box, and here nothing
        // starts ticked.
        item->setCheckState(Qt::Unchecked);
        item->setData(Qt::UserRole, mod);
    }
    const auto checkAll = [this](Qt::CheckState state) {
        for (int row = 0; row < ui->list->count(); ++row)
            ui->list->item(row)->setCheckState(state);
    };
    connect(ui->selectAllButton, &QPushButton::clicked, this, [checkAll] { checkAll(Qt::Checked); });
    connect(ui->clearAllButton, &QPushButton::clicked, this, [checkAll] { checkAll(Qt::Unchecked); });
    // Activation, such as Enter on a row, flips it: Checked becomes Unchecked, and the other way
    // round.
    connect(ui->list, &QListWidget::itemActivated, this, [](QListWidgetItem* item) {
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

OptionalModDialog::~OptionalModDialog()
{
    delete ui;
}

QStringList OptionalModDialog::getResult() const
{
    QStringList result;
    for (int row = 0; row < ui->list->count(); ++row) {
        const QListWidgetItem* item = ui->list->item(row);
        if (item->checkState() == Qt::Checked)
            result << item->data(Qt::UserRole).toString();
    }
    return result;
}
