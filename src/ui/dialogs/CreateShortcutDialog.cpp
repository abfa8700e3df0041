/*
 * Turns the form into a name, a target and launcher arguments, and hands them to ShortcutUtils for
 * writing. The constructor fills the boxes from the given sources; later changes of what to join
 * go through stateChanged(), which works out the suggested name and whether OK can be pressed.
 * createShortcut() reads the widgets again after acceptance, so the dialog object must still exist
 * when it is called. Combo box entries carry their value as item data, separate from the text
 * shown.
 */
#include "CreateShortcutDialog.h"

#include <QPushButton>

#include "instances/BaseInstance.h"
#include "instances/IconList.h"
#include "instances/ShortcutData.h"
#include "ui/dialogs/IconPickerDialog.h"
#include "ui/dialogs/ShortcutUtils.h"
#include "ui_CreateShortcutDialog.h"

CreateShortcutDialog::CreateShortcutDialog(BaseInstance* instance, ShortcutDialogSources sources, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::CreateShortcutDialog>())
    , m_iconKey(instance->iconKey())
    , m_instance(instance)
    , m_instanceName(instance->name())
    , m_sources(std::move(sources))
{
    ui->setupUi(this);
    connect(instance, &QObject::destroyed, this, &QDialog::reject);
    connect(instance, &BaseInstance::statusChanged, this, [this](BaseInstance::Status, BaseInstance::Status to) {
        if (to == BaseInstance::Gone)
            reject();
    });
    connect(ui->iconButton, &QAbstractButton::clicked, this, &CreateShortcutDialog::iconButtonClicked);
    connect(ui->overrideAccountCheckbox, &QCheckBox::stateChanged, this,
            &CreateShortcutDialog::overrideAccountCheckboxStateChanged);
    connect(ui->targetCheckbox, &QCheckBox::stateChanged, this, &CreateShortcutDialog::targetCheckboxStateChanged);
    connect(ui->worldTarget, &QAbstractButton::toggled, this, &CreateShortcutDialog::worldTargetToggled);
    connect(ui->serverTarget, &QAbstractButton::toggled, this, &CreateShortcutDialog::serverTargetToggled);
    connect(ui->worldSelectionBox, &QComboBox::currentIndexChanged, this,
            &CreateShortcutDialog::worldSelectionBoxCurrentIndexChanged);
    connect(ui->serverAddressBox, &QLineEdit::textChanged, this, &CreateShortcutDialog::serverAddressBoxTextChanged);
    ui->serverLabel->hide();
    if (m_sources.icons)
        ui->iconButton->setIcon(m_sources.icons->getIcon(m_iconKey));
    ui->instNameTextBox->setPlaceholderText(instance->name());

    m_quickPlay = instance->traits().contains("feature:is_quick_play_singleplayer");
    // With no world to offer, the server is the one target left. Its radio button is ticked before
    // being hidden, because stateChanged() and createShortcut() still ask isChecked(); a plain
    // label takes its place.
    if (!m_quickPlay || m_sources.worlds.isEmpty()) {
        ui->worldTarget->hide();
        ui->worldSelectionBox->hide();
        ui->serverTarget->setChecked(true);
        ui->serverTarget->hide();
        ui->serverLabel->show();
    }

    if (!m_sources.folders.desktop.isEmpty())
        ui->saveTargetSelectionBox->addItem(tr("Desktop"), int(ShortcutTarget::Desktop));
    if (!m_sources.folders.applications.isEmpty())
        ui->saveTargetSelectionBox->addItem(tr("Applications"), int(ShortcutTarget::ApplicationsMenu));
    // Added without a condition, so the list is never empty and index 0 exists. With no desktop
    // folder but an applications folder, the entries are Applications and Other, and Applications
    // is preselected.
    ui->saveTargetSelectionBox->addItem(tr("Other..."), int(ShortcutTarget::Other));
    ui->saveTargetSelectionBox->setCurrentIndex(0);

    if (m_quickPlay) {
        for (const ShortcutWorld& world : std::as_const(m_sources.worlds)) {
            // All three values go into one arg() call, so a world name that itself contains "%2"
            // isn't taken for a placeholder. The bare name is kept as data for "--world". The
            // first entry added becomes the current one.
            ui->worldSelectionBox->addItem(
                tr("%1 [%2] - Last Played: %3").arg(world.name, world.gameType, world.lastPlayed.toString(Qt::ISODate)),
                world.name);
        }
    }

    if (m_sources.accounts.isEmpty()) {
        // The box can't be ticked by the user without accounts, which keeps "--profile" from being
        // added with an empty name.
        ui->overrideAccountCheckbox->setEnabled(false);
    } else {
        for (const ShortcutAccount& account : std::as_const(m_sources.accounts)) {
            const QString text = account.inUse ? tr("%1 (in use)").arg(account.profileName) : account.profileName;
            const QIcon icon = account.face.isNull() ? QIcon::fromTheme("noaccount") : account.face;
            // The data is the profile name without the "(in use)" mark, as createShortcut() passes
            // it on.
            ui->accountSelectionBox->addItem(icon, text, account.profileName);
        }
        // An index of -1 or one past the end is ignored and the first account stays selected.
        if (m_sources.defaultAccount >= 0 && m_sources.defaultAccount < m_sources.accounts.size())
            ui->accountSelectionBox->setCurrentIndex(m_sources.defaultAccount);
    }
    ui->accountSelectionBox->setIconSize(QSize(64, 64));

    // toggled is sent only on a change, so the fields are matched once to the radio buttons'
    // starting state.
    ui->worldSelectionBox->setEnabled(ui->worldTarget->isChecked());
    ui->serverAddressBox->setEnabled(ui->serverTarget->isChecked());
    stateChanged();
}

CreateShortcutDialog::~CreateShortcutDialog() = default;

void CreateShortcutDialog::iconButtonClicked()
{
    if (!m_sources.icons)
        return;
    IconPickerDialog picker(m_sources.icons, this);
    // m_iconKey changes only on acceptance, so a cancelled picker keeps the earlier icon.
    if (picker.execWithSelection(m_iconKey) == QDialog::Accepted) {
        m_iconKey = picker.chosenIconKey;
        ui->iconButton->setIcon(m_sources.icons->getIcon(m_iconKey));
    }
}

void CreateShortcutDialog::overrideAccountCheckboxStateChanged(int state)
{
    ui->accountOptionsGroup->setEnabled(state == Qt::Checked);
}

void CreateShortcutDialog::targetCheckboxStateChanged(int state)
{
    ui->targetOptionsGroup->setEnabled(state == Qt::Checked);
    // Each field follows its own radio button, so switching the target on doesn't open both for
    // input.
    ui->worldSelectionBox->setEnabled(ui->worldTarget->isChecked());
    ui->serverAddressBox->setEnabled(ui->serverTarget->isChecked());
    stateChanged();
}

void CreateShortcutDialog::worldTargetToggled(bool checked)
{
    ui->worldSelectionBox->setEnabled(checked);
    stateChanged();
}

void CreateShortcutDialog::serverTargetToggled(bool checked)
{
    ui->serverAddressBox->setEnabled(checked);
    stateChanged();
}

void CreateShortcutDialog::worldSelectionBoxCurrentIndexChanged(int)
{
    stateChanged();
}

void CreateShortcutDialog::serverAddressBoxTextChanged(const QString&)
{
    stateChanged();
}

// The suggestion is shown as placeholder text, so it can follow each change without overwriting a
// name the user typed. For an instance "Survival" and the server address "play", the untranslated
// form gives "Survival - Server play".
void CreateShortcutDialog::stateChanged()
{
    QString suggested = m_instanceName;
    const bool joins = ui->targetCheckbox->isChecked();
    if (joins) {
        if (ui->worldTarget->isChecked())
            suggested = tr("%1 - %2").arg(suggested, ui->worldSelectionBox->currentData().toString());
        else if (ui->serverTarget->isChecked())
            suggested = tr("%1 - Server %2").arg(suggested, ui->serverAddressBox->text());
    }
    ui->instNameTextBox->setPlaceholderText(suggested);

    // A shortcut that just starts the instance can always be accepted. One that joins needs a
    // selected world or a non-empty address, since createShortcut() passes that value on as an
    // argument.
    bool ok = true;
    if (joins) {
        ok = (ui->worldTarget->isChecked() && ui->worldSelectionBox->currentIndex() != -1) ||
             (ui->serverTarget->isChecked() && !ui->serverAddressBox->text().isEmpty());
    }
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(ok);
}

void CreateShortcutDialog::createShortcut(std::function<void(bool created)> done)
{
    // The instance can still go between acceptance and this call. `done` is then called at once,
    // before this method returns.
    if (!m_instance) {
        done(false);
        return;
    }
    QString targetString = tr("instance");
    QStringList extraArgs;
    if (ui->targetCheckbox->isChecked()) {
        if (ui->worldTarget->isChecked()) {
            targetString = tr("world");
            extraArgs = {"--world", ui->worldSelectionBox->currentData().toString()};
        } else if (ui->serverTarget->isChecked()) {
            targetString = tr("server");
            extraArgs = {"--server", ui->serverAddressBox->text()};
        }
    }
    // Read from the item data, because an entry's position depends on which folders were found.
    const auto target = ShortcutTarget(ui->saveTargetSelectionBox->currentData().toInt());
    // An empty field means the user accepted the suggestion, which stateChanged() keeps in the
    // placeholder.
    const QString name =
        ui->instNameTextBox->text().isEmpty() ? ui->instNameTextBox->placeholderText() : ui->instNameTextBox->text();
    // Appended after the join arguments, so both can be present: "--server", "play", "--profile",
    // "Alex".
    if (ui->overrideAccountCheckbox->isChecked())
        extraArgs += {"--profile", ui->accountSelectionBox->currentData().toString()};

    // The words after the write go to the window that opened the dialog: the dialog itself has closed by then.
    QWidget* teller = parentWidget() ? parentWidget() : this;
    const ShortcutUtils::Shortcut shortcut{m_instance,
                                           name,
                                           targetString,
                                           teller,
                                           extraArgs,
                                           m_iconKey,
                                           target,
                                           m_sources.icons,
                                           m_sources.dataFolder,
                                           m_sources.folders};
    // `done` is moved into exactly one of the three calls. The desktop case leaves the switch and
    // is handled below it.
    switch (target) {
        case ShortcutTarget::ApplicationsMenu:
            ShortcutUtils::createInstanceShortcutInApplications(shortcut, std::move(done));
            return;
        case ShortcutTarget::Other:
            ShortcutUtils::createInstanceShortcutInOther(shortcut, std::move(done));
            return;
        case ShortcutTarget::Desktop:
            break;
    }
    ShortcutUtils::createInstanceShortcutOnDesktop(shortcut, std::move(done));
}
