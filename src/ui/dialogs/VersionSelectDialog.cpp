/*
 * Wraps a VersionSelectWidget in a dialog with OK, Cancel and Refresh. The constructor only wires
 * and labels the form; exec() shows it, binds the list to the widget and then waits. The filter
 * and text setters and selectedVersion() pass straight through to the widget, so besides the form
 * this class itself keeps just the list pointer and the resize column, both for use in exec().
 */
#include "VersionSelectDialog.h"

#include <QPushButton>

#include "ui/widgets/VersionSelectWidget.h"
#include "ui_VersionSelectDialog.h"

VersionSelectDialog::VersionSelectDialog(BaseVersionList* list, const QString& title, QWidget* parent, bool cancelable)
    : QDialog(parent), ui(std::make_unique<Ui::VersionSelectDialog>()), m_list(list)
{
    ui->setupUi(this);
    connect(ui->refreshButton, &QAbstractButton::clicked, this, &VersionSelectDialog::refreshButtonClicked);
    retranslate();
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double click in the list counts as OK.
    connect(ui->versionWidget->view(), &QAbstractItemView::doubleClicked, this, &QDialog::accept);
    setWindowModality(Qt::WindowModal);
    // Comes after retranslate(), which sets the title to "Choose Version" and would otherwise
    // replace the caller's title.
    setWindowTitle(title);
    if (!cancelable)
        ui->buttonBox->button(QDialogButtonBox::Cancel)->setEnabled(false);
}

VersionSelectDialog::~VersionSelectDialog() = default;

void VersionSelectDialog::retranslate()
{
    setWindowTitle(tr("Choose Version"));
    ui->refreshButton->setToolTip(tr("Reloads the version list."));
    ui->refreshButton->setText(tr("&Refresh"));
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
}

int VersionSelectDialog::exec()
{
    // open() shows the dialog and returns at once, so the widget is given its list in a window
    // that is already visible; QDialog::exec() below then waits for the answer.
    QDialog::open();
    ui->versionWidget->initialize(m_list, true);
    ui->versionWidget->selectSearch();
    // -1 means that no column was set through setResizeOn(), so the widget is left as it is.
    if (m_resizeOnColumn != -1)
        ui->versionWidget->setResizeOn(m_resizeOnColumn);
    return QDialog::exec();
}

void VersionSelectDialog::refreshButtonClicked()
{
    ui->versionWidget->loadList(true);
}

BaseVersion::Ptr VersionSelectDialog::selectedVersion() const
{
    return ui->versionWidget->selectedVersion();
}

void VersionSelectDialog::setCurrentVersion(const QString& version)
{
    ui->versionWidget->setCurrentVersion(version);
}

void VersionSelectDialog::setEmptyString(const QString& text)
{
    ui->versionWidget->setEmptyString(text);
}

void VersionSelectDialog::setEmptyErrorString(const QString& text)
{
    ui->versionWidget->setEmptyErrorString(text);
}

void VersionSelectDialog::setExactFilter(BaseVersionList::ModelRoles role, const QString& value)
{
    ui->versionWidget->setExactFilter(role, value);
}

void VersionSelectDialog::setExactIfPresentFilter(BaseVersionList::ModelRoles role, const QString& value)
{
    ui->versionWidget->setExactIfPresentFilter(role, value);
}

void VersionSelectDialog::setFuzzyFilter(BaseVersionList::ModelRoles role, const QString& value)
{
    ui->versionWidget->setFuzzyFilter(role, value);
}

void VersionSelectDialog::selectRecommended()
{
    ui->versionWidget->selectRecommended();
}

VersionSelectWidget* VersionSelectDialog::versionWidget() const
{
    return ui->versionWidget;
}
