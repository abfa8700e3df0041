/*
 * Keeps the variables only as rows of a tree widget, name in column 0 and value in column 1.
 * initialize() replaces the rows, the buttons and the Delete key change them, and value() builds a
 * map from what is there at that moment.
 */
#include "EnvironmentVariables.h"

#include <QKeyEvent>

#include "ui_EnvironmentVariables.h"

EnvironmentVariables::EnvironmentVariables(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::EnvironmentVariables>())
{
    ui->setupUi(this);
    ui->list->installEventFilter(this);
    // Sets the header's sort indicator to names ascending, which is the order setSortingEnabled()
    // then keeps applying as rows are added or renamed.
    ui->list->sortItems(0, Qt::AscendingOrder);
    ui->list->setSortingEnabled(true);
    ui->list->header()->setSectionResizeMode(QHeaderView::Interactive);
    ui->list->header()->resizeSection(0, 200);

    connect(ui->add, &QPushButton::clicked, this, &EnvironmentVariables::addVariable);
    connect(ui->remove, &QPushButton::clicked, this, &EnvironmentVariables::removeSelected);
    connect(ui->clear, &QPushButton::clicked, ui->list, &QTreeWidget::clear);
    connect(ui->overrideCheckBox, &QCheckBox::toggled, ui->settingsWidget, &QWidget::setEnabled);
}

EnvironmentVariables::~EnvironmentVariables() = default;

void EnvironmentVariables::initialize(bool instanceMode, bool override, const QMap<QString, QVariant>& variables)
{
    ui->overrideCheckBox->setVisible(instanceMode);
    ui->overrideCheckBox->setChecked(override);
    ui->list->clear();
    for (auto it = variables.cbegin(); it != variables.cend(); ++it) {
        auto* item = new QTreeWidgetItem(ui->list);
        item->setText(0, it.key());
        item->setText(1, it.value().toString());
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
}

void EnvironmentVariables::retranslate()
{
    ui->retranslateUi(this);
}

bool EnvironmentVariables::override() const
{
    return ui->overrideCheckBox->isChecked();
}

QMap<QString, QVariant> EnvironmentVariables::value() const
{
    QMap<QString, QVariant> variables;
    for (int row = 0; row < ui->list->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = ui->list->topLevelItem(row);
        // insert() replaces the value of an existing key: rows A=1 and then A=2 give a map with
        // only A=2.
        variables.insert(item->text(0), item->text(1));
    }
    return variables;
}

bool EnvironmentVariables::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sits on the list itself, so while a cell is being edited, Delete goes to the
    // cell's editor and removes text, not the row.
    if (watched == ui->list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        removeSelected();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void EnvironmentVariables::addVariable()
{
    auto* item = new QTreeWidgetItem(ui->list);
    item->setText(0, QStringLiteral("ENV_VAR"));
    item->setText(1, QStringLiteral("value"));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    // Sorting may already have moved the new row, so it is addressed by its item pointer, not by a
    // row number.
    ui->list->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ui->list->editItem(item, 0);
}

void EnvironmentVariables::removeSelected()
{
    // selectedItems() returns a separate list, and a deleted item takes itself out of the tree, so
    // the loop is not disturbed.
    qDeleteAll(ui->list->selectedItems());
}
