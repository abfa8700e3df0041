#include "ChooseOfflineNameDialog.h"

#include <QPushButton>
#include <QRegularExpressionValidator>

#include "ui_ChooseOfflineNameDialog.h"

ChooseOfflineNameDialog::ChooseOfflineNameDialog(const QString& message, QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::ChooseOfflineNameDialog>())
    , m_nameValidator(new QRegularExpressionValidator(QRegularExpression("^[A-Za-z0-9_]{3,16}$"), this))
{
    m_ui->setupUi(this);
    connect(m_ui->usernameTextBox, &QLineEdit::textEdited, this, &ChooseOfflineNameDialog::usernameTextBoxTextEdited);
    connect(m_ui->allowInvalidUsernames, &QCheckBox::stateChanged, this,
            &ChooseOfflineNameDialog::allowInvalidUsernamesStateChanged);
    m_ui->label->setText(message);
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    m_ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    m_ui->usernameTextBox->setValidator(m_nameValidator);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

ChooseOfflineNameDialog::~ChooseOfflineNameDialog() = default;

QString ChooseOfflineNameDialog::getUsername() const
{
    return m_ui->usernameTextBox->text();
}

void ChooseOfflineNameDialog::setUsername(const QString& name)
{
    m_ui->usernameTextBox->setText(name);
    updateAcceptAllowed(name);
}

void ChooseOfflineNameDialog::updateAcceptAllowed(const QString& name)
{
    const bool allowed =
        m_ui->allowInvalidUsernames->isChecked() ? !name.isEmpty() : m_ui->usernameTextBox->hasAcceptableInput();
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(allowed);
}

void ChooseOfflineNameDialog::usernameTextBoxTextEdited(const QString& text)
{
    updateAcceptAllowed(text);
}

void ChooseOfflineNameDialog::allowInvalidUsernamesStateChanged(int state)
{
    m_ui->usernameTextBox->setValidator(state == Qt::Checked ? nullptr : m_nameValidator);
    updateAcceptAllowed(getUsername());
}
