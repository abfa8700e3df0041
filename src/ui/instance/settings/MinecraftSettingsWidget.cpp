/*
 * Shows and stores the game settings in one form with two modes: with an instance it edits that
 * instance's overrides, without one the global settings. The constructor adapts the form to the
 * mode, makes the connections and ends by loading the values. saveSettings() writes the fields
 * back through saveGroup(), which sets a group's override gate and then writes or resets its keys.
 * The loader boxes and the kind groups stay outside that path: they store a change as soon as it
 * is made.
 */
#include "MinecraftSettingsWidget.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QUrl>
#include <functional>
#include <iterator>
#include <vector>

#include "JavaSettingsWidget.h"
#include "accounts/AccountList.h"
#include "base/BuildConfig.h"
#include "minecraft/MinecraftInstance.h"
#include "resources/ResourceKinds.h"
#include "settings/SettingsObject.h"
#include "ui/instance/settings/CustomCommands.h"
#include "ui/instance/settings/EnvironmentVariables.h"
#include "ui/instance/settings/KindSettingsGroup.h"
#include "ui_MinecraftSettingsWidget.h"
#include "util/Json.h"
#include "worlds/WorldList.h"

namespace {
// One loader check box, with the flag that can tick it and the name that stores it. Connecting,
// loading and saving all loop over the same table, so a new loader needs a row here and a box in
// the form.
struct LoaderBox
{
    // Empty for a loader without a flag; its box is ticked only from the stored names or by the
    // user.
    ModPlatform::ModLoaderTypes flag;
    // Written into ModDownloadLoaders and looked up there again, so a changed name would no longer
    // match lists already stored.
    const char* storedName;
    QCheckBox* Ui::MinecraftSettingsWidget::*box;
};

// In the order of the form's loader boxes; loaders this build has no flag for are only stored by name.
const LoaderBox loaderBoxes[] = {
    {ModPlatform::NeoForge, "neoforge", &Ui::MinecraftSettingsWidget::neoForge},
    {ModPlatform::Forge, "forge", &Ui::MinecraftSettingsWidget::forge},
    {ModPlatform::Fabric, "fabric", &Ui::MinecraftSettingsWidget::fabric},
    {ModPlatform::Quilt, "quilt", &Ui::MinecraftSettingsWidget::quilt},
    {ModPlatform::LiteLoader, "liteloader", &Ui::MinecraftSettingsWidget::liteLoader},
    {{}, "babric", &Ui::MinecraftSettingsWidget::babric},
    {{}, "bta-babric", &Ui::MinecraftSettingsWidget::btaBabric},
    {{}, "legacy-fabric", &Ui::MinecraftSettingsWidget::legacyFabric},
    {{}, "ornithe", &Ui::MinecraftSettingsWidget::ornithe},
    {{}, "rift", &Ui::MinecraftSettingsWidget::rift},
};

// The folders of the listed worlds, which name the world a launch opens.
QStringList worldFolders(const WorldList& list)
{
    QStringList worlds;
    for (const World& world : list.worlds())
        worlds.append(world.folderName());
    return worlds;
}

QString maximizedWarningText(const QString& second)
{
    return "<span style=\" font-weight:600; color:#f5c211;\">" + QWidget::tr("Warning") +
           "</span><span style=\" color:#f5c211;\">" + second + "</span>";
}
}  // namespace

MinecraftSettingsWidget::MinecraftSettingsWidget(MinecraftInstance* instance,
                                                 GameSettingsServices services,
                                                 QWidget* parent)
    : QWidget(parent), m_instance(instance), m_services(std::move(services)), ui(new Ui::MinecraftSettingsWidget)
{
    ui->setupUi(this);

    if (m_instance) {
        // Made in instance mode only, which is why loading and saving test the pointer first. The
        // scroll area takes the widget over as its child.
        m_javaSettings = new JavaSettingsWidget(m_instance, m_services.globalSettings, m_services.javaList,
                                                m_services.metadata, this);
        ui->javaScrollArea->setWidget(m_javaSettings);

        ui->showGameTime->setText(QWidget::tr("Show time &playing this instance"));
        ui->recordGameTime->setText(QWidget::tr("&Record time playing this instance"));
        ui->showGlobalGameTime->hide();
        ui->showGameTimeWithoutDays->hide();
        ui->maximizedWarning->setText(maximizedWarningText(
            QWidget::tr(": The maximized option is not fully supported on this Minecraft version.")));
        // These boxes become the override switches: saveSettings() passes their check state as the
        // gate. Global mode needs no such switch, since saveGroup() ignores the gate there.
        for (QGroupBox* group : {ui->consoleSettingsBox, ui->windowSizeGroupBox, ui->nativeWorkaroundsGroupBox,
                                 ui->perfomanceGroupBox, ui->gameTimeGroupBox, ui->legacySettingsGroupBox})
            group->setCheckable(true);
        setUpInstanceGroups();
        connect(ui->openGlobalSettingsButton, &QCommandLinkButton::clicked, this,
                &MinecraftSettingsWidget::openGlobalSettings);
        connect(ui->serverJoinAddressButton, &QRadioButton::toggled, ui->serverJoinAddress, &QWidget::setEnabled);
        connect(ui->worldJoinButton, &QRadioButton::toggled, ui->worldsCb, &QWidget::setEnabled);
        addKindGroups();
        // Turning the override on stores the boxes as they are ticked now, so the user starts from
        // the loaders shown. Turning it off drops the stored list.
        connect(ui->loaderGroup, &QGroupBox::toggled, this, [this](bool checked) {
            settings()->set("OverrideModDownloadLoaders", checked);
            if (checked)
                saveSelectedLoaders();
            else
                settings()->reset("ModDownloadLoaders");
        });
        for (const LoaderBox& loader : loaderBoxes)
            connect(ui->*loader.box, &QCheckBox::stateChanged, this, &MinecraftSettingsWidget::saveSelectedLoaders);
    } else {
        ui->settingsTabs->removeTab(ui->settingsTabs->indexOf(ui->javaPage));
        ui->openGlobalSettingsButton->hide();
        for (QWidget* group :
             {ui->instanceAccountGroupBox, ui->serverJoinGroupBox, static_cast<QGroupBox*>(ui->loaderGroup)})
            group->hide();
    }

    ui->maximizedWarning->hide();
    // Connected before loadSettings(), so a stored LaunchMaximized also brings the warning up. A
    // legacy instance does not show it; global mode does, having no instance to ask.
    connect(ui->maximizedCheckBox, &QCheckBox::toggled, this, [this](bool checked) {
        ui->maximizedWarning->setVisible(checked && (!m_instance || !m_instance->isLegacy()));
    });
    // These tools exist on other systems only; their controls are still loaded and saved.
    ui->perfomanceGroupBox->hide();
    // Each tool has one bit in the capabilities: 12 contains both 4 and 8 and leaves both boxes
    // usable, while 4 alone disables MangoHud. A disabled box keeps its check state, so saving
    // writes the loaded value back.
    if (!(m_services.capabilities & 4)) {
        ui->enableFeralGamemodeCheck->setDisabled(true);
        ui->enableFeralGamemodeCheck->setToolTip(
            QWidget::tr("Feral Interactive's GameMode could not be found on your system."));
    }
    if (!(m_services.capabilities & 8)) {
        ui->enableMangoHud->setDisabled(true);
        ui->enableMangoHud->setToolTip(QWidget::tr("MangoHud could not be found on your system."));
    }
    connect(ui->useNativeOpenALCheck, &QCheckBox::toggled, ui->lineEditOpenALPath, &QWidget::setEnabled);
    connect(ui->useNativeGLFWCheck, &QCheckBox::toggled, ui->lineEditGLFWPath, &QWidget::setEnabled);

    // Comes last because it relies on the Java widget, the world support flag, the kind groups and
    // the connections made above.
    loadSettings();
}

// Frees only the generated struct of pointers; the widgets it points to are children of this one
// and are deleted by QWidget.
MinecraftSettingsWidget::~MinecraftSettingsWidget()
{
    delete ui;
}

SettingsObject* MinecraftSettingsWidget::settings() const
{
    return m_instance ? m_instance->settings() : m_services.globalSettings;
}

void MinecraftSettingsWidget::setUpInstanceGroups()
{
    m_worldJoinSupported = isQuickPlaySupported();
    if (m_worldJoinSupported) {
        // The worlds are read on the pool; the chosen one stays chosen when they come.
        WorldList* list = m_instance->worldList();
        // The list may arrive after loadSettings() has put the stored world in the box, so the
        // current text is carried over the refill. A box showing only "Home" is filled with the
        // folders and then set to "Home" again.
        list->whenCurrent(this, [this, list] {
            const QString chosen = ui->worldsCb->currentText();
            ui->worldsCb->clear();
            ui->worldsCb->addItems(worldFolders(*list));
            ui->worldsCb->setCurrentText(chosen);
            m_worldsListed = true;
        });
    } else {
        ui->worldsCb->hide();
        ui->worldJoinButton->hide();
        // With the world choice hidden, the address is the only target, and the checked button
        // makes saving take the address branch. Its indicator is shrunk to nothing, as a lone
        // radio button offers no choice.
        ui->serverJoinAddressButton->setChecked(true);
        ui->serverJoinAddress->setEnabled(true);
        ui->serverJoinAddressButton->setStyleSheet("QRadioButton::indicator { width: 0px; height: 0px; }");
    }
}

bool MinecraftSettingsWidget::isQuickPlaySupported() const
{
    return m_instance && m_instance->traits().contains("feature:is_quick_play_singleplayer");
}

void MinecraftSettingsWidget::loadSettings()
{
    SettingsObject* s = settings();
    const bool instanceMode = m_instance != nullptr;

    // One box stands for two gates, so either of them ticks it. An instance with only
    // OverrideMiscellaneous set shows a checked group, and saving it like that sets both.
    if (instanceMode)
        ui->windowSizeGroupBox->setChecked(s->get("OverrideWindow").toBool() ||
                                           s->get("OverrideMiscellaneous").toBool());
    ui->maximizedCheckBox->setChecked(s->get("LaunchMaximized").toBool());
    ui->windowWidthSpinBox->setValue(s->get("MinecraftWinWidth").toInt());
    ui->windowHeightSpinBox->setValue(s->get("MinecraftWinHeight").toInt());
    ui->closeAfterLaunchCheck->setChecked(s->get("CloseAfterLaunch").toBool());
    ui->quitAfterGameStopCheck->setChecked(s->get("QuitAfterGameStop").toBool());

    if (instanceMode)
        ui->gameTimeGroupBox->setChecked(s->get("OverrideGameTime").toBool());
    ui->showGameTime->setChecked(s->get("ShowGameTime").toBool());
    ui->recordGameTime->setChecked(s->get("RecordGameTime").toBool());
    // Global-only values: in instance mode the boxes are hidden, stay unticked and are not saved.
    ui->showGlobalGameTime->setChecked(!instanceMode && s->get("ShowGlobalGameTime").toBool());
    ui->showGameTimeWithoutDays->setChecked(!instanceMode && s->get("ShowGameTimeWithoutDays").toBool());

    if (instanceMode)
        ui->consoleSettingsBox->setChecked(s->get("OverrideConsole").toBool());
    ui->showConsoleCheck->setChecked(s->get("ShowConsole").toBool());
    ui->autoCloseConsoleCheck->setChecked(s->get("AutoCloseConsole").toBool());
    ui->showConsoleErrorCheck->setChecked(s->get("ShowConsoleOnError").toBool());

    if (m_javaSettings)
        m_javaSettings->loadSettings();

    ui->customCommands->initialize(instanceMode, instanceMode ? s->get("OverrideCommands").toBool() : true,
                                   s->get("PreLaunchCommand").toString(), s->get("WrapperCommand").toString(),
                                   s->get("PostExitCommand").toString());
    ui->environmentVariables->initialize(instanceMode, instanceMode ? s->get("OverrideEnv").toBool() : true,
                                         Json::toMap(s->get("Env").toString()));

    if (instanceMode)
        ui->legacySettingsGroupBox->setChecked(s->get("OverrideLegacySettings").toBool());
    ui->onlineFixes->setChecked(s->get("OnlineFixes").toBool());

    if (instanceMode)
        ui->nativeWorkaroundsGroupBox->setChecked(s->get("OverrideNativeWorkarounds").toBool());
    ui->useNativeGLFWCheck->setChecked(s->get("UseNativeGLFW").toBool());
    ui->lineEditGLFWPath->setText(s->get("CustomGLFWPath").toString().trimmed());
    ui->lineEditGLFWPath->setPlaceholderText(QWidget::tr("Path to %1 library file").arg(BuildConfig.glfwLibraryName));
    ui->useNativeOpenALCheck->setChecked(s->get("UseNativeOpenAL").toBool());
    ui->lineEditOpenALPath->setText(s->get("CustomOpenALPath").toString().trimmed());
    ui->lineEditOpenALPath->setPlaceholderText(
        QWidget::tr("Path to %1 library file").arg(BuildConfig.openalLibraryName));

    if (instanceMode)
        ui->perfomanceGroupBox->setChecked(s->get("OverridePerformance").toBool());
    ui->enableFeralGamemodeCheck->setChecked(s->get("EnableFeralGamemode").toBool());
    ui->enableMangoHud->setChecked(s->get("EnableMangoHud").toBool());
    ui->useDiscreteGpuCheck->setChecked(s->get("UseDiscreteGpu").toBool());
    ui->useZink->setChecked(s->get("UseZink").toBool());

    if (instanceMode)
        loadInstanceGroups(*s);
}

void MinecraftSettingsWidget::loadInstanceGroups(SettingsObject& s)
{
    // Checked for the moment, so that the fields below are enabled and disabled inside an active
    // group. The real state is set at the end, and unchecking then disables all the children;
    // enabling a field in an already unchecked group would leave it usable.
    ui->serverJoinGroupBox->setChecked(true);
    const QString address = s.get("JoinServerOnLaunchAddress").toString();
    const QString world = s.get("JoinWorldOnLaunch").toString();
    // An address wins over a world. With no address, world "Home" and support for joining worlds,
    // this is true; with both stored, or neither, the server choice is shown.
    const bool joinWorld = address.isEmpty() && !world.isEmpty() && m_worldJoinSupported;
    if (!address.isEmpty())
        ui->serverJoinAddress->setText(address);
    if (joinWorld) {
        // Before the worlds came, the chosen one is all there is to show.
        if (!m_worldsListed && ui->worldsCb->findText(world) < 0)
            ui->worldsCb->addItem(world);
        ui->worldsCb->setCurrentText(world);
    }
    ui->serverJoinAddressButton->setChecked(!joinWorld);
    ui->worldJoinButton->setChecked(joinWorld);
    // The buttons emit toggled only on a change, so the fields are set here as well; a button that
    // already had its state would leave its field as it was.
    ui->serverJoinAddress->setEnabled(!joinWorld);
    ui->worldsCb->setEnabled(joinWorld);
    ui->serverJoinGroupBox->setChecked(s.get("JoinServerOnLaunch").toBool());

    ui->instanceAccountGroupBox->setChecked(s.get("UseAccountForInstance").toBool());
    updateAccountsMenu(s);

    {
        // Filling the boxes must not store anything: unticking the group would reset
        // ModDownloadLoaders, and a changed box would write a half-filled list. The blockers last
        // until the end of this scope, after the final box is set.
        std::vector<QSignalBlocker> blockers;
        blockers.reserve(std::size(loaderBoxes) + 1);
        blockers.emplace_back(ui->loaderGroup);
        for (const LoaderBox& loader : loaderBoxes)
            blockers.emplace_back(ui->*loader.box);
        const bool overridden = s.get("OverrideModDownloadLoaders").toBool();
        const QStringList stored = Json::toStringList(s.get("ModDownloadLoaders").toString());
        ui->loaderGroup->setChecked(overridden);
        ModPlatform::ModLoaderTypes supported;
        if (!overridden && m_instance->getPackProfile())
            supported = m_instance->getPackProfile()->getSupportedModLoaders().value_or(ModPlatform::ModLoaderTypes());
        // Overridden with "fabric" and "rift" stored, both boxes are ticked. Without an override,
        // a profile that reports Fabric alone ticks only that box; Rift has an empty flag and
        // stays clear. No profile means no ticks.
        for (const LoaderBox& loader : loaderBoxes)
            (ui->*loader.box)
                ->setChecked(overridden ? stored.contains(loader.storedName)
                                        : (!!loader.flag && !!(supported & loader.flag)));
    }

    for (KindSettingsGroup* group : std::as_const(m_kindGroups))
        group->load();
}

void MinecraftSettingsWidget::addKindGroups()
{
    // After the console's group, one per row that the instance turns on and off, in the rows' order.
    auto* layout = qobject_cast<QBoxLayout*>(ui->consoleSettingsBox->parentWidget()->layout());
    // The position just after the console's box, raised with each group to keep the order: with
    // the console at 2, the groups go in at 3, 4 and so on. If the parent has no box layout, the
    // groups are made but not inserted.
    int at = layout ? layout->indexOf(ui->consoleSettingsBox) + 1 : -1;
    const QList<const ResourceKind*> kinds =
        m_services.resourceKinds.isEmpty() ? ResourceKinds::builtIn() : m_services.resourceKinds;
    for (const ResourceKind* kind : kinds) {
        if (kind->enabledSetting.isEmpty())
            continue;
        // Has to come before the group is loaded, as the group reads and writes these settings by
        // name.
        m_instance->registerKindSettings(*kind);
        auto* group = new KindSettingsGroup(*kind, m_instance, this);
        if (layout)
            layout->insertWidget(at++, group);
        m_kindGroups.append(group);
    }
}

// Rebuilds the menu with one entry per account in list order, so an entry's row is also the
// account's index, which saveInstanceGroups() relies on. Without an account list the menu stays
// empty.
void MinecraftSettingsWidget::updateAccountsMenu(SettingsObject& s)
{
    ui->instanceAccountSelector->clear();
    AccountList* accounts = m_services.accounts;
    if (!accounts)
        return;
    const int selected = accounts->findAccountByProfileId(s.get("InstanceAccountId").toString());
    for (int i = 0; i < accounts->count(); ++i) {
        const auto& account = accounts->at(i);
        QIcon face(account->getFace(64, 64));
        if (face.isNull())
            face = QIcon::fromTheme("noaccount");
        ui->instanceAccountSelector->addItem(face, account->profileName(), i);
        // If no account matches the stored id, the first entry stays current, as Qt selects the
        // first item added to an empty combo box.
        if (i == selected)
            ui->instanceAccountSelector->setCurrentIndex(i);
    }
}

namespace {
// Writes a gated group: the gate first, then its keys, or resets the keys so the global values apply.
void saveGroup(SettingsObject* s,
               bool instanceMode,
               const QStringList& gates,
               bool gateOn,
               const std::function<void()>& writeKeys,
               const QStringList& keys)
{
    if (instanceMode) {
        for (const QString& gate : gates)
            s->set(gate, gateOn);
    }
    // With the console group off in an instance, OverrideConsole becomes false and its three keys
    // are reset. In global mode the keys are written whatever gateOn says.
    if (!instanceMode || gateOn) {
        writeKeys();
        return;
    }
    for (const QString& key : keys)
        s->reset(key);
}
}  // namespace

// The callbacks run before saveGroup() returns, so they can capture locals by reference. A key
// that a callback writes must also be in the list after it, or unchecking the group would leave
// the old value stored.
void MinecraftSettingsWidget::saveSettings()
{
    SettingsObject* s = settings();
    const bool instanceMode = m_instance != nullptr;

    saveGroup(s, instanceMode, {"OverrideConsole"}, ui->consoleSettingsBox->isChecked(),
              [&] {
                  s->set("ShowConsole", ui->showConsoleCheck->isChecked());
                  s->set("AutoCloseConsole", ui->autoCloseConsoleCheck->isChecked());
                  s->set("ShowConsoleOnError", ui->showConsoleErrorCheck->isChecked());
              },
              {"ShowConsole", "AutoCloseConsole", "ShowConsoleOnError"});

    saveGroup(s, instanceMode, {"OverrideWindow", "OverrideMiscellaneous"}, ui->windowSizeGroupBox->isChecked(),
              [&] {
                  s->set("LaunchMaximized", ui->maximizedCheckBox->isChecked());
                  s->set("MinecraftWinWidth", ui->windowWidthSpinBox->value());
                  s->set("MinecraftWinHeight", ui->windowHeightSpinBox->value());
                  s->set("CloseAfterLaunch", ui->closeAfterLaunchCheck->isChecked());
                  s->set("QuitAfterGameStop", ui->quitAfterGameStopCheck->isChecked());
              },
              {"LaunchMaximized", "MinecraftWinWidth", "MinecraftWinHeight", "CloseAfterLaunch", "QuitAfterGameStop"});

    saveGroup(s, instanceMode, {"OverrideCommands"}, ui->customCommands->checked(),
              [&] {
                  s->set("PreLaunchCommand", ui->customCommands->prelaunchCommand());
                  s->set("WrapperCommand", ui->customCommands->wrapperCommand());
                  s->set("PostExitCommand", ui->customCommands->postexitCommand());
              },
              {"PreLaunchCommand", "WrapperCommand", "PostExitCommand"});

    saveGroup(s, instanceMode, {"OverrideEnv"}, ui->environmentVariables->override(),
              [&] { s->set("Env", Json::fromMap(ui->environmentVariables->value())); }, {"Env"});

    saveGroup(s, instanceMode, {"OverrideNativeWorkarounds"}, ui->nativeWorkaroundsGroupBox->isChecked(),
              [&] {
                  s->set("UseNativeGLFW", ui->useNativeGLFWCheck->isChecked());
                  s->set("CustomGLFWPath", ui->lineEditGLFWPath->text());
                  s->set("UseNativeOpenAL", ui->useNativeOpenALCheck->isChecked());
                  s->set("CustomOpenALPath", ui->lineEditOpenALPath->text());
              },
              {"UseNativeGLFW", "CustomGLFWPath", "UseNativeOpenAL", "CustomOpenALPath"});

    saveGroup(s, instanceMode, {"OverridePerformance"}, ui->perfomanceGroupBox->isChecked(),
              [&] {
                  s->set("EnableFeralGamemode", ui->enableFeralGamemodeCheck->isChecked());
                  s->set("EnableMangoHud", ui->enableMangoHud->isChecked());
                  s->set("UseDiscreteGpu", ui->useDiscreteGpuCheck->isChecked());
                  s->set("UseZink", ui->useZink->isChecked());
              },
              {"EnableFeralGamemode", "EnableMangoHud", "UseDiscreteGpu", "UseZink"});

    saveGroup(s, instanceMode, {"OverrideGameTime"}, ui->gameTimeGroupBox->isChecked(),
              [&] {
                  s->set("ShowGameTime", ui->showGameTime->isChecked());
                  s->set("RecordGameTime", ui->recordGameTime->isChecked());
              },
              {"ShowGameTime", "RecordGameTime"});

    if (instanceMode) {
        saveInstanceGroups(*s);
    } else {
        s->set("ShowGlobalGameTime", ui->showGlobalGameTime->isChecked());
        s->set("ShowGameTimeWithoutDays", ui->showGameTimeWithoutDays->isChecked());
    }

    saveGroup(s, instanceMode, {"OverrideLegacySettings"}, ui->legacySettingsGroupBox->isChecked(),
              [&] { s->set("OnlineFixes", ui->onlineFixes->isChecked()); }, {"OnlineFixes"});

    if (m_javaSettings)
        m_javaSettings->saveSettings();
}

// Stores one join target at most and resets the other. The loader and kind groups do not appear
// here because they have already stored their changes.
void MinecraftSettingsWidget::saveInstanceGroups(SettingsObject& s)
{
    const bool join = ui->serverJoinGroupBox->isChecked();
    s.set("JoinServerOnLaunch", join);
    if (!join) {
        s.reset("JoinServerOnLaunchAddress");
        s.reset("JoinWorldOnLaunch");
    } else if (!ui->serverJoinAddressButton->isChecked() && m_worldJoinSupported) {
        s.set("JoinWorldOnLaunch", ui->worldsCb->currentText());
        // Loading prefers the address, so after a change from a server to the world "Home" a
        // leftover address would bring the server back.
        s.reset("JoinServerOnLaunchAddress");
    } else {
        s.set("JoinServerOnLaunchAddress", ui->serverJoinAddress->text());
        s.reset("JoinWorldOnLaunch");
    }

    const bool ownAccount = ui->instanceAccountGroupBox->isChecked();
    s.set("UseAccountForInstance", ownAccount);
    if (!ownAccount) {
        s.reset("InstanceAccountId");
    } else if (const int row = ui->instanceAccountSelector->currentIndex();
               row != -1 && m_services.accounts && row < m_services.accounts->count()) {
        // The row is checked against the count in case the list has shrunk since the menu was
        // filled. With no entry selected or no account list, the stored id is left as it is.
        s.set("InstanceAccountId", m_services.accounts->at(row)->profileId());
    }
}

// Stores names rather than flags, since several loaders have no flag. With no box ticked, an empty
// list is stored; the setting is not reset.
void MinecraftSettingsWidget::saveSelectedLoaders()
{
    QStringList names;
    for (const LoaderBox& loader : loaderBoxes) {
        if ((ui->*loader.box)->isChecked())
            names.append(loader.storedName);
    }
    settings()->set("ModDownloadLoaders", Json::fromStringList(names));
}

void MinecraftSettingsWidget::openGlobalSettings()
{
    // The Java tab leads to the global Java page; any other tab leads to the page whose id() is
    // "minecraft-settings".
    QWidget* current = ui->settingsTabs->currentWidget();
    qDebug() << current->objectName();
    if (m_services.showGlobalSettings)
        m_services.showGlobalSettings(this, current == ui->javaPage ? "java-settings" : "minecraft-settings");
}
