/*
 * Builds one radio button for each registered platform and turns the button pressed into an
 * outcome kept in m_choice. The constructor preselects the first platform and stores it, so
 * choice() names a provider before anything is pressed. The skip slots reject and the confirm
 * slots accept; whatever a slot changes in m_choice is written before it closes the dialog,
 * because a waiting caller reads choice() as soon as the dialog ends.
 */
#include "ChooseProviderDialog.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QRadioButton>

#include "ui_ChooseProviderDialog.h"

ChooseProviderDialog::ChooseProviderDialog(QWidget* parent,
                                           bool singleChoice,
                                           bool allowSkipping,
                                           const ModPlatform::PlatformRegistry& platforms)
    : QDialog(parent), m_ui(new Ui::ChooseProviderDialog)
{
    m_ui->setupUi(this);
    addProviders(platforms);
    // Without a registered platform there is no button to click and checkedId() would be -1, so
    // the preselection is left out.
    if (!m_providers.buttons().isEmpty()) {
        m_providers.buttons().first()->click();
        m_choice.provider = getSelectedProvider();
    }

    connect(m_ui->skipOneButton, &QPushButton::clicked, this, &ChooseProviderDialog::skipOne);
    connect(m_ui->skipAllButton, &QPushButton::clicked, this, &ChooseProviderDialog::skipAll);
    connect(m_ui->confirmAllButton, &QPushButton::clicked, this, &ChooseProviderDialog::confirmAll);
    connect(m_ui->confirmOneButton, &QPushButton::clicked, this, &ChooseProviderDialog::confirmOne);

    if (singleChoice) {
        m_ui->buttonsLayout->removeWidget(m_ui->skipAllButton);
        m_ui->buttonsLayout->removeWidget(m_ui->confirmAllButton);
        m_ui->skipAllButton->hide();
        m_ui->confirmAllButton->hide();
    }
    // Both conditions may take out skipAllButton; removing a widget the layout no longer holds
    // does nothing. With singleChoice and no skipping, confirmOneButton alone is left of the four.
    if (!allowSkipping) {
        m_ui->buttonsLayout->removeWidget(m_ui->skipOneButton);
        m_ui->buttonsLayout->removeWidget(m_ui->skipAllButton);
        m_ui->skipOneButton->hide();
        m_ui->skipAllButton->hide();
    }
}

ChooseProviderDialog::~ChooseProviderDialog()
{
    delete m_ui;
}

void ChooseProviderDialog::setDescription(const QString& description)
{
    m_ui->explanationLabel->setText(description);
}

ModPlatform::ResourceProvider ChooseProviderDialog::getSelectedProvider() const
{
    return ModPlatform::ResourceProvider(m_providers.checkedId());
}

void ChooseProviderDialog::disableInput()
{
    for (QAbstractButton* button : m_providers.buttons())
        button->setEnabled(false);
    m_ui->skipOneButton->setEnabled(false);
    m_ui->skipAllButton->setEnabled(false);
    m_ui->confirmOneButton->setEnabled(false);
    m_ui->confirmAllButton->setEnabled(false);
}

void ChooseProviderDialog::skipOne()
{
    // m_choice stays as it was, the same as after Escape, so skipRest is set by skipAll() alone.
    reject();
}

void ChooseProviderDialog::skipAll()
{
    m_choice.skipRest = true;
    reject();
}

void ChooseProviderDialog::confirmOne()
{
    m_choice.provider = getSelectedProvider();
    m_choice.tryOthers = m_ui->tryOthersCheckbox->isChecked();
    accept();
}

void ChooseProviderDialog::confirmAll()
{
    m_choice.provider = getSelectedProvider();
    m_choice.applyToRest = true;
    m_choice.tryOthers = m_ui->tryOthersCheckbox->isChecked();
    accept();
}

void ChooseProviderDialog::addProviders(const ModPlatform::PlatformRegistry& platforms)
{
    for (const auto& platform : platforms.all()) {
        auto* button = new QRadioButton(platform->readableName(), this);
        // The enum value serves as the button's id, which lets getSelectedProvider() cast
        // checkedId() straight back.
        m_providers.addButton(button, int(platform->provider()));
        m_ui->providersLayout->addWidget(button);
    }
}
