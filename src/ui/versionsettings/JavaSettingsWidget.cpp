/*
 * Edits the Java path, memory limits and JVM arguments, either for one instance or, when the
 * instance is null, for the whole launcher. The constructor builds the form, connects it and then
 * loads the stored values; nearly all edits stay in the form until saveSettings() is called. For
 * an instance, each of the three groups can be ticked to override the global values, and saving an
 * unticked group resets its settings. Test, detect and browse work on what the form shows, saved
 * or not.
 */
#include "JavaSettingsWidget.h"

#include "VersionChoice.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "base/BuildConfig.h"
#include "filesystem/PathUtils.h"
#include "instances/BaseInstance.h"
#include "java/JavaInstall.h"
#include "java/JavaUtils.h"
#include "platform/HardwareInfo.h"
#include "settings/Setting.h"
#include "settings/SettingsObject.h"
#include "ui/dialogs/CustomMessageBox.h"
#include "ui/java/InstallDialog.h"
#include "ui/java/JavaCommon.h"

namespace {
// Makes a spin box for an amount in MiB, from the given minimum up to 1048576 MiB, which is 1 TiB.
QSpinBox* memoryBox(QWidget* parent, const char* name, int minimum, int step, int value)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    // The range has to be set before the value: a new QSpinBox ends at 99, so a start value of
    // 1024 would be cut down to 99.
    box->setRange(minimum, 1048576);
    box->setSingleStep(step);
    box->setValue(value);
    box->setSuffix(" MiB");
    return box;
}

QLabel* label(QWidget* parent, const char* name)
{
    auto* result = new QLabel(parent);
    result->setObjectName(name);
    return result;
}

// Creates a widget of any type that can be built from its parent alone and gives it its object
// name.
template <typename T>
T* named(QWidget* parent, const char* name)
{
    auto* widget = new T(parent);
    widget->setObjectName(name);
    return widget;
}

}  // namespace

JavaSettingsWidget::JavaSettingsWidget(BaseInstance* instance,
                                       SettingsObject* globalSettings,
                                       BaseVersionList* javaList,
                                       Meta::Context* metadata,
                                       QWidget* parent)
    : QWidget(parent)
    , m_instance(instance)
    , m_global(globalSettings)
    , m_javaList(javaList)
    , m_metadata(metadata)
    , m_totalMemory(HardwareInfo::totalRamMiB())
{
    // Everything below uses the widgets without checking them, so the form has to be built first.
    buildForm();

    // The instance decides the mode for the life of the widget. An instance gets tickable groups
    // and no launcher-wide check boxes; the global form has plain groups and no downloader button.
    if (m_instance) {
        m_downloadButton->setVisible(BuildConfig.javaDownloadsEnabled);
        m_skipWizard->hide();
        m_autodetect->hide();
        m_autodownload->hide();
        // Unticking a checkable group box also disables what is in it, which shows that the
        // override is off.
        m_installationGroup->setCheckable(true);
        m_memoryGroup->setCheckable(true);
        m_argumentsGroup->setCheckable(true);
        SettingsObject* own = m_instance->settings();
        // The launch step that picks or downloads a Java writes these while the form may be open.
        if (auto gate = own->getSetting("OverrideJavaLocation"))
            connect(gate.get(), &Setting::SettingChanged, this,
                    [this](const Setting&, const QVariant& value) { m_installationGroup->setChecked(value.toBool()); });
        // A path stored by someone else replaces the text in the box, including one typed but not
        // saved yet.
        if (auto path = own->getSetting("JavaPath"))
            connect(path.get(), &Setting::SettingChanged, this,
                    [this](const Setting&, const QVariant& value) { m_pathBox->setText(value.toString()); });
        // The form takes no result from the dialog. A path written to the instance's settings
        // while it is open arrives through the connections above.
        connect(m_downloadButton, &QPushButton::clicked, this, [this] {
            Java::InstallDialog dialog(m_global->get("JavaDir").toString(), QString(), m_instance, m_metadata, this);
            dialog.exec();
        });
        // A path that differs from the stored one counts as the user's own choice and turns
        // automatic selection off at once, without waiting for saveSettings(). A text equal to the
        // stored path changes nothing, so the setting's own update does not have to be mistaken
        // for typing.
        connect(m_pathBox, &QLineEdit::textChanged, this, [this](const QString& text) {
            SettingsObject* own = m_instance->settings();
            if (own->get("JavaPath").toString() != text)
                own->set("AutomaticJava", false);
        });
    } else {
        m_downloadButton->hide();
        if (BuildConfig.javaDownloadsEnabled) {
            // Automatic download depends on automatic detection: turning detection off clears and
            // disables the download box, and turning it on again only enables it.
            connect(m_autodetect, &QCheckBox::stateChanged, this, [this] {
                m_autodownload->setEnabled(m_autodetect->isChecked());
                if (!m_autodetect->isChecked())
                    m_autodownload->setChecked(false);
            });
        } else {
            // The hidden box still carries the stored value: loadSettings() fills it and
            // saveSettings() writes it back.
            m_autodownload->hide();
        }
    }

    connect(m_testButton, &QPushButton::clicked, this, &JavaSettingsWidget::onJavaTest);
    connect(m_detectButton, &QPushButton::clicked, this, &JavaSettingsWidget::onJavaAutodetect);
    connect(m_browseButton, &QPushButton::clicked, this, &JavaSettingsWidget::onJavaBrowse);
    connect(m_minMem, &QSpinBox::valueChanged, this, &JavaSettingsWidget::updateThresholds);
    connect(m_maxMem, &QSpinBox::valueChanged, this, &JavaSettingsWidget::updateThresholds);

    // Runs after the connections, so loading a value that differs from what a widget holds also
    // triggers its handler.
    loadSettings();
    // A spin box sends no signal when the loaded value equals the one it has. With 256 and 1024
    // stored, the notice would otherwise keep its placeholder text and stay visible.
    updateThresholds();
}

// A test can still be running when the form goes. Its finished signal no longer reaches the
// handler in onJavaTest() after that, so the check is handed over for deletion here.
JavaSettingsWidget::~JavaSettingsWidget()
{
    if (m_checker)
        m_checker->deleteLater();
}

// The one place that picks the store for loading and saving: the instance's own settings, or the
// global ones without an instance.
SettingsObject* JavaSettingsWidget::settings() const
{
    return m_instance ? m_instance->settings() : m_global;
}

// Creates all widgets for both modes; the constructor then hides those that do not fit. Texts that
// need translating are left to retranslateForm() at the end, when every widget exists.
void JavaSettingsWidget::buildForm()
{
    setObjectName("JavaSettingsWidget");
    resize(500, 1000);
    auto* layout = new QVBoxLayout(this);

    m_installationGroup = named<QGroupBox>(this, "javaInstallationGroupBox");
    auto* grid = new QGridLayout(m_installationGroup);
    m_pathLabel = label(m_installationGroup, "label_4");
    m_pathBox = named<QLineEdit>(m_installationGroup, "javaPathTextBox");
    // The buddy makes the "&" shortcut in the label's text move the focus to the path box.
    m_pathLabel->setBuddy(m_pathBox);
    m_detectButton = named<QPushButton>(m_installationGroup, "javaDetectBtn");
    m_browseButton = named<QPushButton>(m_installationGroup, "javaBrowseBtn");
    m_skipCompatibility = named<QCheckBox>(m_installationGroup, "skipCompatibilityCheckBox");
    m_skipWizard = named<QCheckBox>(m_installationGroup, "skipWizardCheckBox");
    m_autodetect = named<QCheckBox>(m_installationGroup, "autodetectJavaCheckBox");
    m_autodownload = named<QCheckBox>(m_installationGroup, "autodownloadJavaCheckBox");
    m_testButton = named<QPushButton>(m_installationGroup, "javaTestBtn");
    m_downloadButton = named<QPushButton>(m_installationGroup, "javaDownloadBtn");
    grid->addWidget(m_pathLabel, 0, 0);
    grid->addWidget(m_pathBox, 1, 0);
    auto* pathButtons = new QHBoxLayout();
    pathButtons->addWidget(m_detectButton);
    pathButtons->addWidget(m_browseButton);
    pathButtons->addStretch();
    grid->addLayout(pathButtons, 2, 0);
    grid->addItem(new QSpacerItem(0, 6), 3, 0);
    grid->addWidget(m_skipCompatibility, 4, 0);
    grid->addWidget(m_skipWizard, 5, 0);
    grid->addWidget(m_autodetect, 7, 0);
    grid->addWidget(m_autodownload, 8, 0);
    grid->addItem(new QSpacerItem(0, 6), 9, 0);
    auto* testButtons = new QHBoxLayout();
    testButtons->addWidget(m_testButton);
    testButtons->addWidget(m_downloadButton);
    testButtons->addStretch();
    grid->addLayout(testButtons, 10, 0);
    layout->addWidget(m_installationGroup);

    m_memoryGroup = named<QGroupBox>(this, "memoryGroupBox");
    auto* memoryLayout = new QVBoxLayout(m_memoryGroup);
    auto* form = new QFormLayout();
    m_minLabel = label(m_memoryGroup, "labelMinMem");
    m_maxLabel = label(m_memoryGroup, "labelMaxMem");
    m_permGenLabel = label(m_memoryGroup, "label_11");
    m_minMem = memoryBox(m_memoryGroup, "minMemSpinBox", 8, 128, 256);
    m_maxMem = memoryBox(m_memoryGroup, "maxMemSpinBox", 8, 128, 1024);
    m_permGen = memoryBox(m_memoryGroup, "permGenSpinBox", 4, 8, 64);
    // Adds one line to the memory form: label, spin box and the JVM flag it stands for. The flag
    // is set here because it is the same in every language.
    const auto row = [&](QLabel* rowLabel, QSpinBox* box, const char* flagName, const char* flag) {
        rowLabel->setBuddy(box);
        auto* line = new QHBoxLayout();
        line->addWidget(box);
        QLabel* flagLabel = label(m_memoryGroup, flagName);
        flagLabel->setText(flag);
        line->addWidget(flagLabel);
        form->addRow(rowLabel, line);
    };
    row(m_minLabel, m_minMem, "label", "(-Xms)");
    row(m_maxLabel, m_maxMem, "label_2", "(-Xmx)");
    row(m_permGenLabel, m_permGen, "label_3", "(-XX:PermSize)");
    memoryLayout->addLayout(form);
    m_lowMemWarning = named<QCheckBox>(m_memoryGroup, "lowMemWarningCheckBox");
    memoryLayout->addWidget(m_lowMemWarning);
    m_memoryNotice = label(m_memoryGroup, "labelMaxMemNotice");
    m_memoryNotice->setWordWrap(true);
    memoryLayout->addWidget(m_memoryNotice);
    layout->addWidget(m_memoryGroup);

    m_argumentsGroup = named<QGroupBox>(this, "javaArgumentsGroupBox");
    auto* argumentsLayout = new QVBoxLayout(m_argumentsGroup);
    m_arguments = named<QPlainTextEdit>(m_argumentsGroup, "jvmArgsTextBox");
    argumentsLayout->addWidget(m_arguments);
    // The stretch factor gives the spare height of the form to the arguments, while the other
    // groups keep theirs.
    layout->addWidget(m_argumentsGroup, 1);

    // Each call places the second widget right after the first, so the calls form a chain and have
    // to follow the order on screen.
    setTabOrder(m_pathBox, m_detectButton);
    setTabOrder(m_detectButton, m_browseButton);
    setTabOrder(m_browseButton, m_skipCompatibility);
    setTabOrder(m_skipCompatibility, m_skipWizard);
    setTabOrder(m_skipWizard, m_autodetect);
    setTabOrder(m_autodetect, m_autodownload);
    setTabOrder(m_autodownload, m_testButton);
    setTabOrder(m_testButton, m_downloadButton);
    setTabOrder(m_downloadButton, m_minMem);
    setTabOrder(m_minMem, m_maxMem);
    setTabOrder(m_maxMem, m_permGen);
    setTabOrder(m_permGen, m_lowMemWarning);
    setTabOrder(m_lowMemWarning, m_arguments);
    retranslateForm();
}

void JavaSettingsWidget::retranslateForm()
{
    setWindowTitle(tr("Form"));
    m_installationGroup->setTitle(tr("Java Insta&llation"));
    m_pathLabel->setText(tr("Java &Executable"));
    m_detectButton->setText(tr("&Detect"));
    m_browseButton->setText(tr("&Browse"));
    m_skipCompatibility->setText(tr("Skip Java compatibility checks"));
    m_skipCompatibility->setToolTip(
        tr("If enabled, the launcher will not check if an instance is compatible with the selected Java version."));
    m_skipWizard->setText(tr("Skip Java setup prompt on startup"));
    m_skipWizard->setToolTip(
        tr("If enabled, the launcher won't prompt you to choose a Java version if one is not found on startup."));
    m_autodetect->setText(tr("Auto-&detect Java version"));
    m_autodownload->setText(tr("Auto-download &Mojang Java"));
    m_autodownload->setToolTip(tr("Automatically downloads and selects the Java build recommended by Mojang."));
    m_testButton->setText(tr("Test S&ettings"));
    m_downloadButton->setText(tr("Open Java &Downloader"));
    m_memoryGroup->setTitle(tr("Memor&y"));
    m_minLabel->setText(tr("M&inimum Memory Usage:"));
    m_minMem->setToolTip(tr("The amount of memory Minecraft is started with."));
    m_maxLabel->setText(tr("Ma&ximum Memory Usage:"));
    m_maxMem->setToolTip(tr("The maximum amount of memory Minecraft is allowed to use."));
    m_permGenLabel->setText(tr("&PermGen Size:"));
    m_permGen->setToolTip(tr("The amount of memory available to store loaded Java classes."));
    m_lowMemWarning->setText(tr("Warn when there is not enough free memory"));
    // Only a placeholder: updateThresholds() replaces it or hides the label.
    m_memoryNotice->setText(tr("Memory Notice"));
    m_argumentsGroup->setTitle(tr("Java Argumen&ts"));
}

// Replaces the amount measured at construction and judges the current limits against the new one.
void JavaSettingsWidget::setTotalMemoryMiB(quint64 total)
{
    m_totalMemory = total;
    updateThresholds();
}

// Fills the form from the settings of the current mode. The check boxes hidden for an instance are
// not loaded, and saveSettings() does not write them for an instance either.
void JavaSettingsWidget::loadSettings()
{
    SettingsObject* s = settings();
    if (m_instance)
        m_installationGroup->setChecked(s->get("OverrideJavaLocation").toBool());
    // Loading the stored path must not count as the user's own choice.
    {
        const QSignalBlocker blocker(m_pathBox);
        m_pathBox->setText(s->get("JavaPath").toString());
    }
    m_skipCompatibility->setChecked(s->get("IgnoreJavaCompatibility").toBool());

    // The value true has no visible effect on the global form, as its group boxes are not
    // checkable.
    m_argumentsGroup->setChecked(m_instance ? s->get("OverrideJavaArgs").toBool() : true);
    m_arguments->setPlainText(s->get("JvmArgs").toString());

    if (!m_instance) {
        m_skipWizard->setChecked(s->get("IgnoreJavaWizard").toBool());
        m_autodetect->setChecked(s->get("AutomaticJavaSwitch").toBool());
        // Needed besides the stateChanged handler: if the stored value is off, the box does not
        // change and no signal comes to disable the download box.
        if (BuildConfig.javaDownloadsEnabled)
            m_autodownload->setEnabled(m_autodetect->isChecked());
        // Has to follow the detection box, whose handler may clear this one.
        m_autodownload->setChecked(s->get("AutomaticJavaDownload").toBool());
        m_memoryGroup->setChecked(true);
    } else {
        m_memoryGroup->setChecked(s->get("OverrideMemory").toBool());
    }

    const int a = s->get("MinMemAlloc").toInt();
    const int b = s->get("MaxMemAlloc").toInt();
    // A pair stored the wrong way round is put in order: 4096 and 1024 load as minimum 1024 and
    // maximum 4096.
    m_minMem->setValue(std::min(a, b));
    m_maxMem->setValue(std::max(a, b));
    m_permGen->setValue(s->get("PermGen").toInt());
    m_lowMemWarning->setChecked(s->get("LowMemWarning").toBool());
}

// Joins the lines with spaces, so arguments typed one per line are stored and tested as a single
// line: "-Xa" above "-Xb" becomes "-Xa -Xb". After the next load they show up on one line.
QString JavaSettingsWidget::argumentsText() const
{
    return m_arguments->toPlainText().replace("\n", " ");
}

// Writes the form to the settings of the current mode. For each group the override switch is
// stored first, then its values are either set or reset, so an instance keeps no values of its own
// for a group that is unticked.
void JavaSettingsWidget::saveSettings()
{
    SettingsObject* s = settings();

    // The test for the instance is needed: isChecked() is false on a group box that is not
    // checkable, so the global form would otherwise reset its values instead of saving them.
    const bool ownLocation = !m_instance || m_installationGroup->isChecked();
    if (m_instance)
        s->set("OverrideJavaLocation", ownLocation);
    if (ownLocation) {
        s->set("JavaPath", m_pathBox->text());
        s->set("IgnoreJavaCompatibility", m_skipCompatibility->isChecked());
    } else {
        s->reset("JavaPath");
        s->reset("IgnoreJavaCompatibility");
    }

    if (!m_instance) {
        s->set("IgnoreJavaWizard", m_skipWizard->isChecked());
        s->set("AutomaticJavaSwitch", m_autodetect->isChecked());
        s->set("AutomaticJavaDownload", m_autodownload->isChecked());
    }

    const bool ownMemory = !m_instance || m_memoryGroup->isChecked();
    if (m_instance)
        s->set("OverrideMemory", ownMemory);
    if (ownMemory) {
        const int minimum = m_minMem->value();
        const int maximum = m_maxMem->value();
        // The smaller number is stored as the minimum, whichever box it came from. With 4096 as
        // minimum and 1024 as maximum, 1024 and 4096 are saved, while the boxes keep what was
        // typed until the next load.
        s->set("MinMemAlloc", std::min(minimum, maximum));
        s->set("MaxMemAlloc", std::max(minimum, maximum));
        s->set("PermGen", m_permGen->value());
        s->set("LowMemWarning", m_lowMemWarning->isChecked());
    } else {
        for (const char* key : {"MinMemAlloc", "MaxMemAlloc", "PermGen", "LowMemWarning"})
            s->reset(key);
    }

    const bool ownArguments = !m_instance || m_argumentsGroup->isChecked();
    if (m_instance)
        s->set("OverrideJavaArgs", ownArguments);
    if (ownArguments)
        s->set("JvmArgs", argumentsText());
    else
        s->reset("JvmArgs");
}

// Picks at most one notice, the most serious first, and hides the label if none applies. With
// 16384 MiB in the system, a maximum of 16384 gives the red notice and 15000 the yellow one, as it
// is above 14745.6. A maximum of 4096 gives a notice only if the minimum is higher.
void JavaSettingsWidget::updateThresholds()
{
    const int maximum = m_maxMem->value();
    const int minimum = m_minMem->value();
    const double total = double(m_totalMemory);
    QString text;
    // The cast cannot meet a negative number, because the spin box starts at 8.
    if (quint64(maximum) >= m_totalMemory)
        text = QString("<span style='color:red'>%1</span>")
                   .arg(tr("Your maximum memory allocation exceeds your system memory capacity."));
    else if (maximum > total * 0.9)
        text = QString("<span style='color:#f5c211'>%1</span>")
                   .arg(tr("Your maximum memory allocation is close to your system memory capacity."));
    else if (maximum < minimum)
        text = QString("<span style='color:#f5c211'>%1</span>")
                   .arg(tr("Your maximum memory allocation is below the minimum memory allocation."));
    m_memoryNotice->setVisible(!text.isEmpty());
    if (!text.isEmpty())
        m_memoryNotice->setText(text);
}

// Starts a test of the Java in the path box with the memory values on the form. A non-null
// m_checker means a test is running, and further clicks are ignored until it ends.
void JavaSettingsWidget::onJavaTest()
{
    if (m_checker)
        return;
    // An instance with its arguments group unticked is tested with the global arguments, because
    // the text in the disabled box would not be saved for it.
    const QString arguments =
        (!m_instance || m_argumentsGroup->isChecked()) ? argumentsText() : m_global->get("JvmArgs").toString();
    m_checker = new JavaCommon::TestCheck(this, m_pathBox->text(), arguments, m_minMem->value(), m_maxMem->value(),
                                          m_permGen->value());
    // Connected before run(), so that a check which finishes at once is still noticed.
    connect(m_checker, &JavaCommon::TestCheck::finished, this, [this] {
        if (m_checker)
            m_checker->deleteLater();
        // Clearing the pointer is what allows the next test.
        m_checker = nullptr;
    });
    m_checker->run();
}

// Lets the user pick from the known Java versions and puts the path of the chosen one in the box.
// The form stays as it is if the check helper is not found, there is no list, or nothing is
// chosen.
void JavaSettingsWidget::onJavaAutodetect()
{
    if (JavaUtils::getJavaCheckPath().isEmpty()) {
        JavaCommon::javaCheckNotFound(this);
        return;
    }
    if (!m_javaList)
        return;
    VersionChoiceRequest request;
    request.title = tr("Select a Java version");
    // The path takes the spare width; the version and architecture keep what they need to be read.
    request.stretchColumn = 2;
    request.size = QSize(720, 420);
    const auto java = std::dynamic_pointer_cast<JavaInstall>(chooseVersion(this, m_javaList, request));
    if (!java)
        return;
    // Signals are not blocked here, unlike in loadSettings(), so for an instance a new path also
    // turns automatic selection off.
    m_pathBox->setText(java->path);
    // Exactly 2048 MiB passes and 2049 brings up the box. It is a warning only: the path stays
    // chosen and the maximum is not changed.
    if (!java->is64Bit && m_maxMem->value() > 2048) {
        QMessageBox* box = CustomMessageBox::selectable(
            this, tr("Confirm Selection"),
            tr("You selected a 32-bit version of Java.\nThis installation does not support more than 2048MiB of "
               "RAM.\nPlease make sure that the maximum memory value is lower."),
            QMessageBox::Warning, QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // With delete-on-close set, the box is gone when exec() returns and must not be used
        // afterwards.
        box->exec();
    }
}

// Takes a file picked by the user as the Java path. A cancelled dialog gives an empty string, and
// that, like a file that is missing or not executable, leaves the box unchanged.
void JavaSettingsWidget::onJavaBrowse()
{
    const QString raw = QFileDialog::getOpenFileName(this, tr("Find Java executable"));
    if (raw.isEmpty())
        return;
    const QFileInfo file(raw);
    if (!file.exists() || !file.isExecutable())
        return;
    // The normalised form goes in the box, and as with detection the change counts as the user's
    // choice.
    m_pathBox->setText(FS::NormalizePath(raw));
}
