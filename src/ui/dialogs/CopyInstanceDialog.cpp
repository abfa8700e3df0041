/*
 * Records the user's ticks in m_selectedOptions and keeps symbolic links, hard links and cloning
 * from being chosen together. The slot of an option box first stores the new state and, where
 * other boxes depend on it, then calls the update methods, which read the stored options back to
 * decide what is enabled and ticked. Their setChecked() calls can start further slots; this comes
 * to an end because stateChanged is sent only for a real change. What the file system supports
 * comes in through setSourceFilesystem(), possibly while the dialog is already open.
 */
#include "CopyInstanceDialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QUrl>

#include "base/BuildConfig.h"
#include "instances/BaseInstance.h"
#include "instances/IconList.h"
#include "instances/InstanceList.h"
#include "platform/DesktopServices.h"
#include "tasks/GuardedPoolRun.h"
#include "ui/dialogs/IconPickerDialog.h"
#include "ui_CopyInstanceDialog.h"

CopyInstanceDialog::CopyInstanceDialog(BaseInstance* source, const InstanceDialogServices& services, QWidget* parent)
    : CopyInstanceDialog(source, services, FS::FilesystemType::UNKNOWN, parent)
{
    // The delegated constructor has just written the text for an unknown file system; it is
    // cleared so that the label claims nothing until the lookup answers. The folder path is copied
    // into the pool job, which therefore doesn't touch the instance.
    ui->cloneSupportedLabel->clear();
    // A look at the mount table and the volume, which can take long with many mounts or a slow one.
    runOnPoolFor(
        this, [root = source->instanceRoot()] { return FS::statFS(root).fsType; },
        [this](FS::FilesystemType type) { setSourceFilesystem(type); });
}

CopyInstanceDialog::CopyInstanceDialog(BaseInstance* source,
                                       const InstanceDialogServices& services,
                                       FS::FilesystemType sourceFilesystem,
                                       QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::CopyInstanceDialog>()), m_services(services), m_source(source)
{
    ui->setupUi(this);
    // The slots are connected before the widgets get their first values, so a value set below that
    // differs from the form's own runs the same code as a click.
    connect(ui->iconButton, &QAbstractButton::clicked, this, &CopyInstanceDialog::iconButtonClicked);
    connect(ui->instNameTextBox, &QLineEdit::textChanged, this, &CopyInstanceDialog::instNameTextBoxTextChanged);
    connect(ui->selectAllCheckbox, &QCheckBox::stateChanged, this, &CopyInstanceDialog::selectAllCheckboxStateChanged);
    connect(ui->copySavesCheckbox, &QCheckBox::stateChanged, this, &CopyInstanceDialog::copySavesCheckboxStateChanged);
    connect(ui->keepPlaytimeCheckbox, &QCheckBox::stateChanged, this,
            &CopyInstanceDialog::keepPlaytimeCheckboxStateChanged);
    connect(ui->copyGameOptionsCheckbox, &QCheckBox::stateChanged, this,
            &CopyInstanceDialog::copyGameOptionsCheckboxStateChanged);
    connect(ui->copyResPacksCheckbox, &QCheckBox::stateChanged, this,
            &CopyInstanceDialog::copyResPacksCheckboxStateChanged);
    connect(ui->copyShaderPacksCheckbox, &QCheckBox::stateChanged, this,
            &CopyInstanceDialog::copyShaderPacksCheckboxStateChanged);
    connect(ui->copyServersCheckbox, &QCheckBox::stateChanged, this,
            &CopyInstanceDialog::copyServersCheckboxStateChanged);
    connect(ui->copyModsCheckbox, &QCheckBox::stateChanged, this, &CopyInstanceDialog::copyModsCheckboxStateChanged);
    connect(ui->copyScreenshotsCheckbox, &QCheckBox::stateChanged, this,
            &CopyInstanceDialog::copyScreenshotsCheckboxStateChanged);
    connect(ui->symbolicLinksCheckbox, &QCheckBox::stateChanged, this,
            &CopyInstanceDialog::symbolicLinksCheckboxStateChanged);
    connect(ui->hardLinksCheckbox, &QCheckBox::stateChanged, this, &CopyInstanceDialog::hardLinksCheckboxStateChanged);
    connect(ui->recursiveLinkCheckbox, &QCheckBox::stateChanged, this,
            &CopyInstanceDialog::recursiveLinkCheckboxStateChanged);
    connect(ui->dontLinkSavesCheckbox, &QCheckBox::stateChanged, this,
            &CopyInstanceDialog::dontLinkSavesCheckboxStateChanged);
    connect(ui->useCloneCheckbox, &QCheckBox::stateChanged, this, &CopyInstanceDialog::useCloneCheckboxStateChanged);
    setWindowIcon(QIcon::fromTheme("copy"));
    resize(minimumSizeHint());
    // The window takes the layout's size hint and can't be resized by the user.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // Set even without an icon list, so iconKey() then still returns the source's key.
    m_newIconKey = source->iconKey();
    if (m_services.icons)
        ui->iconButton->setIcon(m_services.icons->getIcon(m_newIconKey));
    ui->instNameTextBox->setText(source->name());
    ui->instNameTextBox->setFocus();

    QStringList groups = m_services.instances ? m_services.instances->getGroups() : QStringList();
    // The empty entry at index 0 stands for no group. indexOf() gives -1 for a group that isn't
    // listed, and max() makes that 0: with the entries "", "A" and "B", a source in "B" selects 2
    // and one in an unlisted "C" selects 0.
    groups.prepend(QString());
    const QString sourceGroup = m_services.instances ? m_services.instances->getInstanceGroup(source->id()) : QString();
    ui->groupBox->addItems(groups);
    ui->groupBox->setCurrentIndex(std::max(0, int(groups.indexOf(sourceGroup))));
    ui->groupBox->lineEdit()->setPlaceholderText(tr("No group"));

    ui->keepPlaytimeCheckbox->setChecked(m_selectedOptions.isKeepPlaytimeEnabled());
    ui->copyScreenshotsCheckbox->setChecked(m_selectedOptions.isCopyScreenshotsEnabled());
    ui->copySavesCheckbox->setChecked(m_selectedOptions.isCopySavesEnabled());
    ui->copyShaderPacksCheckbox->setChecked(m_selectedOptions.isCopyShaderPacksEnabled());
    ui->copyGameOptionsCheckbox->setChecked(m_selectedOptions.isCopyGameOptionsEnabled());
    ui->copyServersCheckbox->setChecked(m_selectedOptions.isCopyServersEnabled());
    ui->copyResPacksCheckbox->setChecked(m_selectedOptions.isCopyResourcePacksEnabled());
    ui->copyModsCheckbox->setChecked(m_selectedOptions.isCopyModsEnabled());
    ui->symbolicLinksCheckbox->setChecked(m_selectedOptions.isUseSymLinksEnabled());
    ui->hardLinksCheckbox->setChecked(m_selectedOptions.isUseHardLinksEnabled());
    ui->recursiveLinkCheckbox->setChecked(m_selectedOptions.isLinkRecursivelyEnabled());
    ui->dontLinkSavesCheckbox->setChecked(m_selectedOptions.isDontLinkSavesEnabled());

    ui->symbolicLinksCheckbox->setIcon(style()->standardIcon(QStyle::SP_VistaShield));
    ui->symbolicLinksCheckbox->setToolTip(tr("Use symbolic links instead of copying files.") + "\n" +
                                          tr("On Windows, symbolic links may require admin permission to create."));

    setSourceFilesystem(sourceFilesystem);

    QPushButton* helpButton = ui->buttonBox->button(QDialogButtonBox::Help);
    connect(helpButton, &QPushButton::clicked, this, &CopyInstanceDialog::help);
    helpButton->setText(tr("Help"));
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    // Needed for a source with an empty name: setting an empty text on an empty line edit sends no
    // textChanged, so OK would keep the state it has in the form.
    updateDialogState();
}

CopyInstanceDialog::~CopyInstanceDialog() = default;

// Sets both flags before the update methods, which read them. A link or clone box that is ticked
// but turns out to be unsupported is unticked there, and its slot then clears the stored option
// too. The link boxes are settled first because the clone box depends on whether one of them is
// ticked.
void CopyInstanceDialog::setSourceFilesystem(FS::FilesystemType sourceFilesystem)
{
    m_cloneSupported = FS::canCloneOnFS(sourceFilesystem);
    m_linkSupported = FS::canLinkOnFS(sourceFilesystem);
    const QString fsName = FS::getFilesystemTypeName(sourceFilesystem);
    ui->cloneSupportedLabel->setText(m_cloneSupported ? tr("Reflinks are supported on %1").arg(fsName)
                                                      : tr("Reflinks aren't supported on %1").arg(fsName));
    updateLinkOptions();
    updateUseCloneCheckbox();
}

QString CopyInstanceDialog::instName() const
{
    const QString name = ui->instNameTextBox->text().trimmed();
    return name.isEmpty() ? QString() : name;
}

QString CopyInstanceDialog::instGroup() const
{
    // The box is editable, so this can be a group that doesn't exist yet. Unlike the name, it is
    // returned untrimmed.
    return ui->groupBox->currentText();
}

void CopyInstanceDialog::help()
{
    // A local copy, so the shared template keeps its "%1" for the next use.
    QString address = BuildConfig.helpUrlTemplate;
    address.replace("%1", "instance-copy");
    DesktopServices::openUrl(QUrl(address));
}

void CopyInstanceDialog::iconButtonClicked()
{
    if (!m_services.icons)
        return;
    IconPickerDialog picker(m_services.icons, this);
    // A cancelled picker leaves both the key and the shown icon as they were.
    if (picker.execWithSelection(m_newIconKey) == QDialog::Accepted) {
        m_newIconKey = picker.chosenIconKey;
        ui->iconButton->setIcon(m_services.icons->getIcon(m_newIconKey));
    }
}

void CopyInstanceDialog::instNameTextBoxTextChanged(const QString&)
{
    updateDialogState();
}

void CopyInstanceDialog::updateDialogState()
{
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(!instName().isEmpty());
}

void CopyInstanceDialog::updateSelectAllCheckbox()
{
    // Without the blocker, changing this box from code would run selectAllCheckboxStateChanged().
    // Unticking just the mods box while all eight were ticked would then untick the other seven as
    // well.
    const QSignalBlocker blocker(ui->selectAllCheckbox);
    ui->selectAllCheckbox->setChecked(m_selectedOptions.allTrue());
}

void CopyInstanceDialog::checkAllCheckboxes(bool checked)
{
    // Each change runs that box's slot, which stores the option and updates the select-all box.
    // While ticking, the select-all box may thus go back to unticked until the last option is set;
    // the loopless sequence isn't disturbed, since `checked` is a copy and the signals of that box
    // are blocked.
    ui->keepPlaytimeCheckbox->setChecked(checked);
    ui->copySavesCheckbox->setChecked(checked);
    ui->copyGameOptionsCheckbox->setChecked(checked);
    ui->copyResPacksCheckbox->setChecked(checked);
    ui->copyShaderPacksCheckbox->setChecked(checked);
    ui->copyServersCheckbox->setChecked(checked);
    ui->copyModsCheckbox->setChecked(checked);
    ui->copyScreenshotsCheckbox->setChecked(checked);
}

void CopyInstanceDialog::selectAllCheckboxStateChanged(int state)
{
    checkAllCheckboxes(state == Qt::Checked);
}

void CopyInstanceDialog::copySavesCheckboxStateChanged(int state)
{
    m_selectedOptions.enableCopySaves(state == Qt::Checked);
    // Saves that aren't copied can't be exempted from linking. The untick runs the other box's
    // slot, which stores false.
    if (state != Qt::Checked)
        ui->dontLinkSavesCheckbox->setChecked(false);
    updateSelectAllCheckbox();
}

void CopyInstanceDialog::keepPlaytimeCheckboxStateChanged(int state)
{
    m_selectedOptions.enableKeepPlaytime(state == Qt::Checked);
    updateSelectAllCheckbox();
}

void CopyInstanceDialog::copyGameOptionsCheckboxStateChanged(int state)
{
    m_selectedOptions.enableCopyGameOptions(state == Qt::Checked);
    updateSelectAllCheckbox();
}

void CopyInstanceDialog::copyResPacksCheckboxStateChanged(int state)
{
    m_selectedOptions.enableCopyResourcePacks(state == Qt::Checked);
    updateSelectAllCheckbox();
}

void CopyInstanceDialog::copyShaderPacksCheckboxStateChanged(int state)
{
    m_selectedOptions.enableCopyShaderPacks(state == Qt::Checked);
    updateSelectAllCheckbox();
}

void CopyInstanceDialog::copyServersCheckboxStateChanged(int state)
{
    m_selectedOptions.enableCopyServers(state == Qt::Checked);
    updateSelectAllCheckbox();
}

void CopyInstanceDialog::copyModsCheckboxStateChanged(int state)
{
    m_selectedOptions.enableCopyMods(state == Qt::Checked);
    updateSelectAllCheckbox();
}

void CopyInstanceDialog::copyScreenshotsCheckboxStateChanged(int state)
{
    m_selectedOptions.enableCopyScreenshots(state == Qt::Checked);
    updateSelectAllCheckbox();
}

void CopyInstanceDialog::symbolicLinksCheckboxStateChanged(int state)
{
    // Stored before the updates because updateLinkOptions() sets this box from the stored option:
    // with the old false still there, it would untick what the user has just ticked.
    m_selectedOptions.enableUseSymLinks(state == Qt::Checked);
    updateUseCloneCheckbox();
    updateLinkOptions();
}

void CopyInstanceDialog::hardLinksCheckboxStateChanged(int state)
{
    // Must come before the recursive box is ticked, since that runs updateLinkOptions() at once,
    // which reads this option. Ticking hard links alone thus stores hard links, then ticks and
    // stores recursive linking, and ends with the recursive box ticked but disabled, so the user
    // can't take it back while hard links are on.
    m_selectedOptions.enableUseHardLinks(state == Qt::Checked);
    // Hard links are only made file by file.
    if (state == Qt::Checked && !ui->recursiveLinkCheckbox->isChecked())
        ui->recursiveLinkCheckbox->setChecked(true);
    updateUseCloneCheckbox();
    updateLinkOptions();
}

void CopyInstanceDialog::recursiveLinkCheckboxStateChanged(int state)
{
    m_selectedOptions.enableLinkRecursively(state == Qt::Checked);
    updateLinkOptions();
}

void CopyInstanceDialog::dontLinkSavesCheckboxStateChanged(int state)
{
    // No other box depends on this one, so nothing is updated.
    m_selectedOptions.enableDontLinkSaves(state == Qt::Checked);
}

void CopyInstanceDialog::useCloneCheckboxStateChanged(int state)
{
    // Support is checked here as well as in updateUseCloneCheckbox(), so the option is never
    // stored as true while m_cloneSupported is false.
    m_selectedOptions.enableUseClone(m_cloneSupported && state == Qt::Checked);
    updateUseCloneCheckbox();
    updateLinkOptions();
}

// Brings the link boxes in line with the stored options, the clone box and m_linkSupported. A
// ticked box disables its rivals rather than unticking them, so the user has to untick one way
// before choosing another.
void CopyInstanceDialog::updateLinkOptions()
{
    const bool cloneChecked = ui->useCloneCheckbox->isChecked();
    ui->symbolicLinksCheckbox->setEnabled(m_linkSupported && !ui->hardLinksCheckbox->isChecked() && !cloneChecked);
    ui->hardLinksCheckbox->setEnabled(m_linkSupported && !ui->symbolicLinksCheckbox->isChecked() && !cloneChecked);
    ui->symbolicLinksCheckbox->setChecked(m_linkSupported && m_selectedOptions.isUseSymLinksEnabled() &&
                                          !ui->useCloneCheckbox->isChecked());
    ui->hardLinksCheckbox->setChecked(m_linkSupported && m_selectedOptions.isUseHardLinksEnabled() &&
                                      !ui->useCloneCheckbox->isChecked());

    // Read after the two boxes above have been set, so it reflects their final state.
    const bool linksInUse = ui->symbolicLinksCheckbox->isChecked() || ui->hardLinksCheckbox->isChecked();
    ui->recursiveLinkCheckbox->setEnabled(linksInUse && m_linkSupported && !ui->hardLinksCheckbox->isChecked());
    ui->dontLinkSavesCheckbox->setEnabled(linksInUse && m_linkSupported);
    // With no link kind in use, both extra options are unticked and, through their slots, stored
    // as false. Unticking symbolic links while recursive linking is on therefore forgets the
    // recursive choice; ticking symbolic links again starts without it.
    ui->recursiveLinkCheckbox->setChecked(linksInUse && m_linkSupported &&
                                          m_selectedOptions.isLinkRecursivelyEnabled());
    ui->dontLinkSavesCheckbox->setChecked(linksInUse && m_linkSupported && m_selectedOptions.isDontLinkSavesEnabled());

    // The shield marks that creating symbolic links may ask for admin permission on Windows, as
    // the tooltip of the box says. It goes away again once the option is off.
    ui->buttonBox->button(QDialogButtonBox::Ok)
        ->setIcon(m_selectedOptions.isUseSymLinksEnabled() ? style()->standardIcon(QStyle::SP_VistaShield) : QIcon());
}

// The counterpart of updateLinkOptions(): a ticked link box disables the clone box and keeps it
// unticked, just as a ticked clone box does to the link boxes.
void CopyInstanceDialog::updateUseCloneCheckbox()
{
    const bool linkChecked = ui->symbolicLinksCheckbox->isChecked() || ui->hardLinksCheckbox->isChecked();
    ui->useCloneCheckbox->setEnabled(m_cloneSupported && !linkChecked);
    ui->useCloneCheckbox->setChecked(m_cloneSupported && m_selectedOptions.isUseCloneEnabled() && !linkChecked);
}
