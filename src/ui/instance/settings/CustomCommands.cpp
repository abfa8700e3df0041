/*
 * Shows three command lines behind an override box whose toggling enables or disables the fields.
 * The host calls initialize() first and later reads the getters.
 */
#include "CustomCommands.h"

#include "ui_CustomCommands.h"

CustomCommands::CustomCommands(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::CustomCommands>())
{
    ui->setupUi(this);
    connect(ui->overrideCheckBox, &QCheckBox::toggled, ui->customCommandsWidget, &QWidget::setEnabled);
}

CustomCommands::~CustomCommands() = default;

void CustomCommands::initialize(bool instanceMode,
                                bool checked,
                                const QString& prelaunch,
                                const QString& wrapper,
                                const QString& postexit)
{
    ui->overrideCheckBox->setVisible(instanceMode);
    // Global mode ignores the passed flag: initialize(false, false, ...) still leaves checked()
    // returning true.
    ui->overrideCheckBox->setChecked(instanceMode ? checked : true);
    ui->preLaunchCmdTextBox->setText(prelaunch);
    ui->wrapperCmdTextBox->setText(wrapper);
    ui->postExitCmdTextBox->setText(postexit);
}

void CustomCommands::retranslate()
{
    ui->retranslateUi(this);
}

bool CustomCommands::checked() const
{
    return ui->overrideCheckBox->isChecked();
}

QString CustomCommands::prelaunchCommand() const
{
    // The text comes back even while the override box is off, as with the other two commands, so
    // the caller has to consult checked() as well.
    return ui->preLaunchCmdTextBox->text();
}

QString CustomCommands::wrapperCommand() const
{
    return ui->wrapperCmdTextBox->text();
}

QString CustomCommands::postexitCommand() const
{
    return ui->postExitCmdTextBox->text();
}
