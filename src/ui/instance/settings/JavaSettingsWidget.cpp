/*
 * Fills the Java form from a settings store, writes it back in saveSettings(), and offers ways to
 * find and test a Java. A null m_instance switches the mode: settings() then answers the global
 * store and the form's values are written unconditionally, while with an instance three checkable
 * groups decide whether their values are stored or reset. Edits stay in the widgets until
 * saveSettings() runs, except that a changed path clears an instance's AutomaticJava at once.
 * Testing and detecting finish in callbacks, so m_checker and m_autodetecting keep a second
 * request from overlapping the first.
 */
#include "JavaSettingsWidget.h"

#include "VersionChoice.h"

#include "base/BuildConfig.h"
#include "filesystem/PathFacts.h"
#include "filesystem/PathUtils.h"
#include "instances/BaseInstance.h"
#include "java/JavaInstall.h"
#include "java/JavaUtils.h"
#include "platform/HardwareInfo.h"
#include "settings/Setting.h"
#include "settings/SettingsObject.h"
#include "tasks/GuardedPoolRun.h"
#include "ui/framework/CustomMessageBox.h"
#include "ui/java/InstallDialog.h"
#include "ui/java/JavaCommon.h"
#include "ui/util/FileDialogs.h"
#include "ui_JavaSettingsWidget.h"

// The handlers are connected before loadSettings(), so the first load already runs through them,
// apart from the path, whose signal is blocked there. The instance, store, list and metadata are
// plain pointers this class does not delete, so they have to outlive the form.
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
    , ui(std::make_unique<Ui::JavaSettingsWidget>())
{
    ui->setupUi(this);

    if (m_instance) {
        ui->javaDownloadBtn->setVisible(BuildConfig.javaDownloadsEnabled);
        // These three boxes edit launcher-wide settings that loadSettings() and saveSettings()
        // skip for an instance, so a tick made here would be lost.
        ui->skipWizardCheckBox->hide();
        ui->autodetectJavaCheckBox->hide();
        ui->autodownloadJavaCheckBox->hide();
        ui->javaInstallationGroupBox->setCheckable(true);
        ui->memoryGroupBox->setCheckable(true);
        ui->javaArgumentsGroupBox->setCheckable(true);
        SettingsObject* own = m_instance->settings();
        // The launch step that picks or downloads a Java writes these while the form may be open.
        if (auto gate = own->getSetting("OverrideJavaLocation"))
            connect(gate.get(), &Setting::SettingChanged, this, [this](const Setting&, const QVariant& value) {
                ui->javaInstallationGroupBox->setChecked(value.toBool());
            });
        // Setting the text runs the textChanged handler below. It compares with the store, so a
        // path that is already stored there does not pass for a manual choice.
        if (auto path = own->getSetting("JavaPath"))
            connect(path.get(), &Setting::SettingChanged, this,
                    [this](const Setting&, const QVariant& value) { ui->javaPathTextBox->setText(value.toString()); });
        connect(ui->javaDownloadBtn, &QPushButton::clicked, this, [this] {
            Java::InstallDialog dialog(m_global->get("JavaDir").toString(), QString(), m_instance, m_metadata, this);
            dialog.exec();
        });
        // A text that differs from the stored path switches AutomaticJava off immediately. With
        // "/a/java" stored, typing "/b/java" clears the flag, and going back to "/a/java" does not
        // set it again.
        connect(ui->javaPathTextBox, &QLineEdit::textChanged, this, [this](const QString& text) {
            SettingsObject* own = m_instance->settings();
            if (own->get("JavaPath").toString() != text)
                own->set("AutomaticJava", false);
        });
    } else {
        ui->javaDownloadBtn->hide();
        if (BuildConfig.javaDownloadsEnabled) {
            // Downloading depends on detection, so unticking detection both disables and unticks
            // the download box.
            connect(ui->autodetectJavaCheckBox, &QCheckBox::stateChanged, this, [this] {
                ui->autodownloadJavaCheckBox->setEnabled(ui->autodetectJavaCheckBox->isChecked());
                if (!ui->autodetectJavaCheckBox->isChecked())
                    ui->autodownloadJavaCheckBox->setChecked(false);
            });
        } else {
            ui->autodownloadJavaCheckBox->hide();
        }
    }

    connect(ui->javaTestBtn, &QPushButton::clicked, this, &JavaSettingsWidget::onJavaTest);
    connect(ui->javaDetectBtn, &QPushButton::clicked, this, &JavaSettingsWidget::onJavaAutodetect);
    connect(ui->javaBrowseBtn, &QPushButton::clicked, this, &JavaSettingsWidget::onJavaBrowse);
    connect(ui->minMemSpinBox, &QSpinBox::valueChanged, this, &JavaSettingsWidget::updateThresholds);
    connect(ui->maxMemSpinBox, &QSpinBox::valueChanged, this, &JavaSettingsWidget::updateThresholds);

    loadSettings();
    // QSpinBox emits valueChanged only when the value differs, so loading numbers equal to the
    // form's initial ones would leave the notice unset without this call.
    updateThresholds();
}

// A test may still be running when the form goes away. m_checker is a QPointer and reads as null
// if the checker is already destroyed; otherwise the deletion is left to the event loop.
JavaSettingsWidget::~JavaSettingsWidget()
{
    if (m_checker)
        m_checker->deleteLater();
}

SettingsObject* JavaSettingsWidget::settings() const
{
    return m_instance ? m_instance->settings() : m_global;
}

// Replaces the amount measured at construction. The notice is refreshed by hand because no spin
// box changes here.
void JavaSettingsWidget::setTotalMemoryMiB(quint64 total)
{
    m_totalMemory = total;
    updateThresholds();
}

void JavaSettingsWidget::loadSettings()
{
    SettingsObject* s = settings();
    if (m_instance)
        ui->javaInstallationGroupBox->setChecked(s->get("OverrideJavaLocation").toBool());
    // Loading the stored path must not count as the user's own choice.
    {
        const QSignalBlocker blocker(ui->javaPathTextBox);
        ui->javaPathTextBox->setText(s->get("JavaPath").toString());
    }
    ui->skipCompatibilityCheckBox->setChecked(s->get("IgnoreJavaCompatibility").toBool());

    // The global store has no override flag to consult, so without an instance the group counts as
    // ticked.
    ui->javaArgumentsGroupBox->setChecked(m_instance ? s->get("OverrideJavaArgs").toBool() : true);
    ui->jvmArgsTextBox->setPlainText(s->get("JvmArgs").toString());

    if (!m_instance) {
        ui->skipWizardCheckBox->setChecked(s->get("IgnoreJavaWizard").toBool());
        // Detection is set before the download box: turning it off makes its handler untick the
        // download, so the stored download value has to be applied afterwards.
        ui->autodetectJavaCheckBox->setChecked(s->get("AutomaticJavaSwitch").toBool());
        // The handler does not run when the stored state equals the current one, so the enabled
        // state is set directly.
        if (BuildConfig.javaDownloadsEnabled)
            ui->autodownloadJavaCheckBox->setEnabled(ui->autodetectJavaCheckBox->isChecked());
        ui->autodownloadJavaCheckBox->setChecked(s->get("AutomaticJavaDownload").toBool());
        ui->memoryGroupBox->setChecked(true);
    } else {
        ui->memoryGroupBox->setChecked(s->get("OverrideMemory").toBool());
    }

    // A pair stored the wrong way round is shown in order: a minimum of 4096 and a maximum of 1024
    // appear as 1024 and 4096.
    const int a = s->get("MinMemAlloc").toInt();
    const int b = s->get("MaxMemAlloc").toInt();
    ui->minMemSpinBox->setValue(std::min(a, b));
    ui->maxMemSpinBox->setValue(std::max(a, b));
    ui->permGenSpinBox->setValue(s->get("PermGen").toInt());
    ui->lowMemWarningCheckBox->setChecked(s->get("LowMemWarning").toBool());
}

// The text box takes several lines but the setting is kept as one, so "-Xss1M" and "-Dx=1" on two
// lines become "-Xss1M -Dx=1". onJavaTest() uses the same text, so a test sees what would be
// saved.
QString JavaSettingsWidget::argumentsText() const
{
    return ui->jvmArgsTextBox->toPlainText().replace("\n", " ");
}

// Location, memory and arguments follow one pattern: the value is written without an instance or
// with its group ticked, and reset otherwise, so an unticked group does not store what the form
// still shows. The Override flags are written for instances alone.
void JavaSettingsWidget::saveSettings()
{
    SettingsObject* s = settings();

    const bool ownLocation = !m_instance || ui->javaInstallationGroupBox->isChecked();
    if (m_instance)
        s->set("OverrideJavaLocation", ownLocation);
    if (ownLocation) {
        s->set("JavaPath", ui->javaPathTextBox->text());
        s->set("IgnoreJavaCompatibility", ui->skipCompatibilityCheckBox->isChecked());
    } else {
        s->reset("JavaPath");
        s->reset("IgnoreJavaCompatibility");
    }

    if (!m_instance) {
        s->set("IgnoreJavaWizard", ui->skipWizardCheckBox->isChecked());
        s->set("AutomaticJavaSwitch", ui->autodetectJavaCheckBox->isChecked());
        s->set("AutomaticJavaDownload", ui->autodownloadJavaCheckBox->isChecked());
    }

    const bool ownMemory = !m_instance || ui->memoryGroupBox->isChecked();
    if (m_instance)
        s->set("OverrideMemory", ownMemory);
    if (ownMemory) {
        // Sorted on the way out, so a minimum of 4096 with a maximum of 2048 is stored as 2048 and
        // 4096.
        const int minimum = ui->minMemSpinBox->value();
        const int maximum = ui->maxMemSpinBox->value();
        s->set("MinMemAlloc", std::min(minimum, maximum));
        s->set("MaxMemAlloc", std::max(minimum, maximum));
        s->set("PermGen", ui->permGenSpinBox->value());
        s->set("LowMemWarning", ui->lowMemWarningCheckBox->isChecked());
    } else {
        for (const char* key : {"MinMemAlloc", "MaxMemAlloc", "PermGen", "LowMemWarning"})
            s->reset(key);
    }

    const bool ownArguments = !m_instance || ui->javaArgumentsGroupBox->isChecked();
    if (m_instance)
        s->set("OverrideJavaArgs", ownArguments);
    if (ownArguments)
        s->set("JvmArgs", argumentsText());
    else
        s->reset("JvmArgs");
}

// The first matching test gives the notice. With 16384 MiB in total, a maximum of 16384 gives the
// red text and 14746 to 16383 the "close" one, as the limit is 14745.6; a lower maximum is then
// compared with the minimum. With a total of 0 the first test holds whatever the maximum is.
void JavaSettingsWidget::updateThresholds()
{
    const int maximum = ui->maxMemSpinBox->value();
    const int minimum = ui->minMemSpinBox->value();
    const double total = double(m_totalMemory);
    QString text;
    if (quint64(maximum) >= m_totalMemory)
        text = QString("<span style='color:red'>%1</span>")
                   .arg(tr("Your maximum memory allocation exceeds your system memory capacity."));
    else if (maximum > total * 0.9)
        text = QString("<span style='color:#f5c211'>%1</span>")
                   .arg(tr("Your maximum memory allocation is close to your system memory capacity."));
    else if (maximum < minimum)
        text = QString("<span style='color:#f5c211'>%1</span>")
                   .arg(tr("Your maximum memory allocation is below the minimum memory allocation."));
    ui->labelMaxMemNotice->setVisible(!text.isEmpty());
    if (!text.isEmpty())
        ui->labelMaxMemNotice->setText(text);
}

void JavaSettingsWidget::onJavaTest()
{
    if (m_checker)
        return;
    // With the group unticked the arguments on the form are not in use, so the global ones are
    // tested instead.
    const QString arguments =
        (!m_instance || ui->javaArgumentsGroupBox->isChecked()) ? argumentsText() : m_global->get("JvmArgs").toString();
    m_checker = new JavaCommon::TestCheck(this, ui->javaPathTextBox->text(), arguments, ui->minMemSpinBox->value(),
                                          ui->maxMemSpinBox->value(), ui->permGenSpinBox->value());
    // Connected before run(), so a test that ends at once is noticed too. The checker is the
    // sender here, hence deleteLater(); clearing m_checker straight away lets the next test start
    // before the old object is gone.
    connect(m_checker, &JavaCommon::TestCheck::finished, this, [this] {
        if (m_checker)
            m_checker->deleteLater();
        m_checker = nullptr;
    });
    m_checker->run();
}

void JavaSettingsWidget::onJavaAutodetect()
{
    // A second click while the probe jar is looked for, or while the list is open, asks nothing more.
    if (m_autodetecting)
        return;
    m_autodetecting = true;
    JavaUtils::findJavaCheckPath(this, [this](const QString& checkJar) {
        // Cleared before the early return, so Detect stays usable after a failure, and set again
        // below while the list is open.
        m_autodetecting = false;
        if (checkJar.isEmpty()) {
            JavaCommon::javaCheckNotFound(this);
            return;
        }
        m_autodetecting = true;
        // The form may be destroyed while the list waits for an answer, so the flag is touched
        // afterwards only if the form still exists.
        const QPointer<JavaSettingsWidget> self(this);
        chooseDetectedJava();
        if (self)
            m_autodetecting = false;
    });
}

void JavaSettingsWidget::chooseDetectedJava()
{
    if (!m_javaList)
        return;
    VersionChoiceRequest request;
    request.title = tr("Select a Java version");
    // The path takes the spare width; the version and architecture keep what they need to be read.
    request.stretchColumn = 2;
    request.size = QSize(720, 420);
    const auto java = std::dynamic_pointer_cast<JavaInstall>(chooseVersion(this, m_javaList, request));
    // No usable choice, whether none was made or the entry is not a JavaInstall, leaves the path
    // as it was.
    if (!java)
        return;
    // In instance mode this runs the textChanged handler, so picking a path other than the stored
    // one switches AutomaticJava off.
    ui->javaPathTextBox->setText(java->path);
    // The warning does not undo the choice or lower the memory: with a 32-bit Java, 2048 passes
    // silently and 2049 brings up the box.
    if (!java->is64Bit && ui->maxMemSpinBox->value() > 2048) {
        QMessageBox* box = CustomMessageBox::selectable(
            this, tr("Confirm Selection"),
            tr("You selected a 32-bit version of Java.\nThis installation does not support more than 2048MiB of "
               "RAM.\nPlease make sure that the maximum memory value is lower."),
            QMessageBox::Warning, QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->exec();
    }
}

void JavaSettingsWidget::onJavaBrowse()
{
    const QString raw = FileDialogs::openFile({this, tr("Find Java executable")});
    if (raw.isEmpty())
        return;
    // The file is examined on the pool so that a slow drive does not hold up the form. The first
    // lambda works on its own copy of the path and leaves the widget to the second; a file that is
    // not executable leaves the text unchanged.
    runOnPoolFor(
        this,
        [raw] {
            const FS::PathFacts file = FS::lookAtPath(raw);
            return file.exists && file.isExecutable;
        },
        [this, raw](bool executable) {
            if (executable)
                ui->javaPathTextBox->setText(FS::NormalizePath(raw));
        });
}
