#include "ProfileSelectDialog.h"

#include <QDebug>
#include <QPushButton>

#include "accounts/AccountList.h"
#include "ui/accounts/HideCheckboxProxyModel.h"
#include "ui_ProfileSelectDialog.h"

ProfileSelectDialog::ProfileSelectDialog(AccountList* accounts, const QString& message, int flags, QWidget* parent)
    : QDialog(parent), m_accounts(accounts), m_ui(std::make_unique<Ui::ProfileSelectDialog>())
{
    m_ui->setupUi(this);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &ProfileSelectDialog::buttonBoxAccepted);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &ProfileSelectDialog::buttonBoxRejected);
    auto* proxy = new HideCheckboxProxyModel(m_ui->view);
    proxy->setSourceModel(m_accounts);
    m_ui->view->setModel(proxy);

    m_ui->msgLabel->setVisible(!message.isEmpty());
    m_ui->msgLabel->setText(message);
    m_ui->globalDefaultCheck->setVisible(flags & GlobalDefaultCheckbox);
    m_ui->instDefaultCheck->setVisible(flags & InstanceDefaultCheckbox);
    qDebug() << flags;

    m_ui->view->setCurrentIndex(m_ui->view->model()->index(0, 0));
    connect(m_ui->view, &QAbstractItemView::doubleClicked, this, &ProfileSelectDialog::buttonBoxAccepted);
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    m_ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
}

ProfileSelectDialog::~ProfileSelectDialog() = default;

bool ProfileSelectDialog::useAsGlobalDefault() const
{
    return m_ui->globalDefaultCheck->isChecked();
}

bool ProfileSelectDialog::useAsInstDefaullt() const
{
    return m_ui->instDefaultCheck->isChecked();
}

void ProfileSelectDialog::buttonBoxAccepted()
{
    const QModelIndexList selection = m_ui->view->selectionModel()->selectedIndexes();
    if (!selection.isEmpty())
        m_selected = selection.first().data(AccountList::PointerRole).value<MinecraftAccount::Ptr>();
    close();
}

void ProfileSelectDialog::buttonBoxRejected()
{
    close();
}
