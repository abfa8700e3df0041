/*
 * Locks acceptance behind two steps: a timer enables the checkbox, and ticking the checkbox
 * enables OK.
 */
#include "UntrustedModsDialog.h"

#include <QPushButton>

#include "ui_UntrustedModsDialog.h"

UntrustedModsDialog::UntrustedModsDialog(const QStringList& mods, QWidget* parent)
    : QDialog(parent), ui(new Ui::UntrustedModsDialog)
{
    ui->setupUi(this);
    ui->modList->addItems(mods);
    QPushButton* ok = ui->buttonBox->button(QDialogButtonBox::Ok);
    ok->setEnabled(false);
    ui->confirmCheckbox->setEnabled(false);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Follows the box both ways: unticking it disables OK again.
    connect(ui->confirmCheckbox, &QCheckBox::toggled, ok, &QPushButton::setEnabled);
    m_armTimer.setSingleShot(true);
    m_armTimer.setTimerType(Qt::CoarseTimer);
    connect(&m_armTimer, &QTimer::timeout, ui->confirmCheckbox, [this] { ui->confirmCheckbox->setEnabled(true); });
    // The 3000 ms count from construction, not from when the dialog is shown; a coarse timer may
    // be off by about 5 percent.
    m_armTimer.start(3000);
}

UntrustedModsDialog::~UntrustedModsDialog()
{
    delete ui;
}
