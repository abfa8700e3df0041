/*
 * Lets the player pick a Java and memory limits and judges both before the wizard goes on. A path
 * from the list, the file dialog, the settings or the keyboard goes to m_pathCheck, whose answer
 * reaches pathLookedAt(); that either settles the status or calls probe(), and checkFinished()
 * turns the probe's result into a JavaStatus. validate() reads this status, so a Pending one holds
 * the page back until the chain has ended. Memory edits are gathered by a timer and then repeat
 * the path check, because the probe runs with the heap sizes.
 */
#include "JavaWizardWidget.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>
#include <utility>

#include "base/BuildConfig.h"
#include "filesystem/PathUtils.h"
#include "java/JavaInstall.h"
#include "java/JavaUtils.h"
#include "platform/DesktopServices.h"
#include "platform/HardwareInfo.h"
#include "settings/SettingsObject.h"
#include "ui/framework/CustomMessageBox.h"
#include "ui/java/InstallDialog.h"
#include "ui/java/JavaCommon.h"
#include "ui/util/FileDialogs.h"
#include "ui/util/PathFieldCheck.h"
#include "ui/widgets/VersionSelectWidget.h"
#include "ui_JavaWizardWidget.h"

JavaWizardWidget::JavaWizardWidget(SettingsObject* globalSettings,
                                   BaseVersionList* javaList,
                                   Meta::Context* metadata,
                                   QWidget* parent)
    : QWidget(parent)
    , m_global(globalSettings)
    , m_javaList(javaList)
    , m_metadata(metadata)
    , m_availableMemory(HardwareInfo::totalRamMiB())
    , m_memoryTimer(new QTimer(this))
    , m_pathCheck(new PathFieldCheck(
          this,
          [](const QString& path) { return FS::ResolveExecutable(path); },
          [this](const QString& path, const QString& resolved) { pathLookedAt(path, resolved); }))
    , m_goodIcon(QIcon::fromTheme("status-good"))
    , m_yellowIcon(QIcon::fromTheme("status-yellow"))
    , m_badIcon(QIcon::fromTheme("status-bad"))
    , ui(std::make_unique<Ui::JavaWizardWidget>())
{
    ui->setupUi(this);
    ui->javaStatusBtn->setIcon(m_yellowIcon);
    // The pointers are nulled because later code tests them: without the check box
    // autoDownloadJava() answers false and initialize() stops before the automatic-Java part.
    if (!BuildConfig.javaDownloadsEnabled) {
        delete ui->autodownloadCheckBox;
        ui->autodownloadCheckBox = nullptr;
        delete ui->javaDownloadBtn;
        ui->javaDownloadBtn = nullptr;
        ui->verticalLayout->removeItem(ui->horizontalBtnLayout);
        delete ui->horizontalBtnLayout;
        ui->horizontalBtnLayout = nullptr;
    }
    // Created outside the layout; autodownloadChanged() moves it in and out, and the destructor
    // relies on that to know who owns it.
    m_spacer = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);

    for (QSpinBox* box : {ui->minMemSpinBox, ui->maxMemSpinBox, ui->permGenSpinBox})
        connect(box, &QSpinBox::valueChanged, this, &JavaWizardWidget::onSpinBoxValueChanged);
    connect(m_memoryTimer, &QTimer::timeout, this, &JavaWizardWidget::memoryValueChanged);
    connect(ui->versionList, &VersionSelectWidget::selectedVersionChanged, this,
            &JavaWizardWidget::javaVersionSelected);
    connect(ui->javaBrowseBtn, &QPushButton::clicked, this, &JavaWizardWidget::javaBrowseBtnClicked);
    connect(ui->javaPathTextBox, &QLineEdit::textEdited, this, &JavaWizardWidget::javaPathEdited);
    connect(ui->javaStatusBtn, &QToolButton::clicked, this, &JavaWizardWidget::javaStatusBtnClicked);
    if (BuildConfig.javaDownloadsEnabled) {
        connect(ui->javaDownloadBtn, &QPushButton::clicked, this, &JavaWizardWidget::javaDownloadBtn_clicked);
        // Unticking detection also unticks the download, which in turn brings the manual controls
        // back through autodownloadChanged().
        connect(ui->autodetectJavaCheckBox, &QCheckBox::stateChanged, this, [this] {
            ui->autodownloadCheckBox->setEnabled(ui->autodetectJavaCheckBox->isChecked());
            if (!ui->autodetectJavaCheckBox->isChecked())
                ui->autodownloadCheckBox->setChecked(false);
        });
        // Connected only with downloads enabled, so autodownloadChanged() can use javaDownloadBtn
        // without a null test.
        connect(ui->autodownloadCheckBox, &QCheckBox::toggled, this, &JavaWizardWidget::autodownloadChanged);
    }
}

JavaWizardWidget::~JavaWizardWidget()
{
    // The spacer is owned here only while it is out of the layout.
    if (ui->verticalLayout->indexOf(m_spacer) < 0)
        delete m_spacer;
}

void JavaWizardWidget::retranslate()
{
    ui->retranslateUi(this);
}

// Swaps between the manual controls and an empty stretch. The indexOf() tests keep the spacer from
// being added twice or removed while absent. The thresholds are recomputed because the 32-bit
// limit does not apply when Java is downloaded automatically.
void JavaWizardWidget::autodownloadChanged(bool checked)
{
    for (QWidget* manual : {static_cast<QWidget*>(ui->versionList), static_cast<QWidget*>(ui->javaStatusBtn),
                            static_cast<QWidget*>(ui->javaBrowseBtn), static_cast<QWidget*>(ui->javaPathTextBox),
                            static_cast<QWidget*>(ui->javaDownloadBtn)})
        manual->setVisible(!checked);
    // Keeps the remaining groups at the top while the manual controls are hidden.
    if (checked && ui->verticalLayout->indexOf(m_spacer) < 0)
        ui->verticalLayout->addSpacerItem(m_spacer);
    else if (!checked && ui->verticalLayout->indexOf(m_spacer) >= 0)
        ui->verticalLayout->removeItem(m_spacer);
    updateThresholds();
}

void JavaWizardWidget::initialize()
{
    if (m_javaList)
        ui->versionList->initialize(m_javaList, false);
    ui->versionList->selectSearch();
    // The observed values are set before the boxes. Filling the boxes starts the memory timer, and
    // when it fires memoryValueChanged() finds nothing new and starts no check, unless a box's
    // range clipped the number.
    m_observedMinMemory = m_global->get("MinMemAlloc").toInt();
    m_observedMaxMemory = m_global->get("MaxMemAlloc").toInt();
    m_observedPermGenMemory = m_global->get("PermGen").toInt();
    ui->minMemSpinBox->setValue(m_observedMinMemory);
    ui->maxMemSpinBox->setValue(m_observedMaxMemory);
    ui->permGenSpinBox->setValue(m_observedPermGenMemory);
    updateThresholds();
    if (!ui->autodownloadCheckBox)
        return;
    // A Java the player picked by hand stays the answer; only without one is the download offered first.
    const QString chosen = m_global->get("JavaPath").toString();
    if (m_global->get("AutomaticJavaDownload").toBool() || chosen.isEmpty()) {
        ui->autodownloadCheckBox->setChecked(true);
        return;
    }
    ui->autodetectJavaCheckBox->setChecked(m_global->get("AutomaticJavaSwitch").toBool());
    ui->autodownloadCheckBox->setChecked(false);
    // A text already in the field, as on a return to this page, is kept and not checked again.
    if (ui->javaPathTextBox->text().isEmpty()) {
        ui->javaPathTextBox->setText(chosen);
        // The stored Java may have gone: the download is offered then, once the look lands.
        m_downloadIfMissing = true;
        checkJavaPath(chosen);
    }
}

// The list is hidden while Java is downloaded automatically, so there is nothing to reload.
// Otherwise it is loaded only once the check jar has been found.
void JavaWizardWidget::refresh()
{
    if (autoDownloadJava())
        return;
    JavaUtils::findJavaCheckPath(this, [this](const QString& checkJar) {
        if (checkJar.isEmpty()) {
            JavaCommon::javaCheckNotFound(this);
            return;
        }
        ui->versionList->loadList(false);
    });
}

QString JavaWizardWidget::javaPath() const
{
    return ui->javaPathTextBox->text();
}

// Together with maxHeapSize() this orders the two boxes, so 4096 in the minimum and 1024 in the
// maximum are reported as 1024 and 4096.
int JavaWizardWidget::minHeapSize() const
{
    return std::min(ui->minMemSpinBox->value(), ui->maxMemSpinBox->value());
}

int JavaWizardWidget::maxHeapSize() const
{
    return std::max(ui->minMemSpinBox->value(), ui->maxMemSpinBox->value());
}

// isHidden() tells whether the field itself was hidden. isVisible() would also be false while the
// whole page is not on screen, and the PermGen value would then be lost.
bool JavaWizardWidget::permGenEnabled() const
{
    return !ui->permGenSpinBox->isHidden();
}

int JavaWizardWidget::permGenSize() const
{
    return ui->permGenSpinBox->value();
}

bool JavaWizardWidget::autoDetectJava() const
{
    return ui->autodetectJavaCheckBox->isChecked();
}

bool JavaWizardWidget::autoDownloadJava() const
{
    return ui->autodownloadCheckBox && ui->autodownloadCheckBox->isChecked();
}

QString JavaWizardWidget::memoryWarning() const
{
    return m_memoryWarning;
}

// Restarts the wait, so a run of quick steps in the boxes leads to one check, 500 ms after the
// last of them.
void JavaWizardWidget::onSpinBoxValueChanged(int)
{
    m_memoryTimer->start(500);
}

// The timer repeats by default, so it is stopped first. The boxes are compared with the values
// last acted on: going from 4096 to 4097 and back within the wait does nothing.
void JavaWizardWidget::memoryValueChanged()
{
    m_memoryTimer->stop();
    bool changed = false;
    for (auto [box, observed] :
         {std::pair{ui->minMemSpinBox, &m_observedMinMemory}, std::pair{ui->maxMemSpinBox, &m_observedMaxMemory},
          std::pair{ui->permGenSpinBox, &m_observedPermGenMemory}}) {
        if (box->value() != *observed) {
            *observed = box->value();
            changed = true;
        }
    }
    if (!changed)
        return;
    // The probe is given the heap sizes and PermGen, so its earlier answer does not cover the new
    // numbers.
    checkJavaPathOnEdit(ui->javaPathTextBox->text());
    updateThresholds();
}

// Works on the observed values, so the icon follows the boxes after the timer and not at each
// step. The first match wins: with 16384 MiB available, 16384 is bad and 14746 is yellow. Further
// down, 3000 is good if the last probe found a 64-bit Java or the download is automatic, and bad
// otherwise.
void JavaWizardWidget::updateThresholds()
{
    const int maximum = m_observedMaxMemory;
    QIcon icon = m_goodIcon;
    QString warning;
    if (quint64(maximum) >= m_availableMemory) {
        icon = m_badIcon;
        warning = tr("Your maximum memory allocation exceeds your system memory capacity.");
    } else if (maximum > double(m_availableMemory) * 0.9) {
        icon = m_yellowIcon;
        warning = tr("Your maximum memory allocation approaches your system memory capacity.");
    } else if (maximum < m_observedMinMemory) {
        icon = m_yellowIcon;
        warning = tr("Your maximum memory allocation is smaller than the minimum value");
    } else if (autoDownloadJava() || maximum <= 2048 || m_result.is64Bit) {
        icon = m_goodIcon;
    } else {
        icon = m_badIcon;
        warning = tr("You are exceeding the maximum allocation supported by 32-bit installations of Java.");
    }
    m_memoryWarning = warning;
    const int size = QFontInfo(ui->labelMaxMemIcon->font()).pixelSize();
    ui->labelMaxMemIcon->setPixmap(icon.pixmap(QSize(size, size)));
    ui->labelMaxMemIcon->setToolTip(warning);
}

// An entry that is not a JavaInstall changes nothing. The PermGen field is shown or hidden before
// the check starts, because probe() passes 0 for a hidden one. setText() does not emit textEdited,
// so the check has to be started here.
void JavaWizardWidget::javaVersionSelected(BaseVersion::Ptr version)
{
    const auto java = std::dynamic_pointer_cast<JavaInstall>(version);
    if (!java)
        return;
    const bool permGen = java->javaVersion.requiresPermGen();
    ui->labelPermGen->setVisible(permGen);
    ui->permGenSpinBox->setVisible(permGen);
    ui->javaPathTextBox->setText(java->path);
    checkJavaPath(java->path);
}

void JavaWizardWidget::javaPathEdited(const QString& path)
{
    checkJavaPathOnEdit(path);
}

// Used for typing and memory changes. Clearing m_probeAnyName makes pathLookedAt() filter by file
// name, and clearing m_downloadIfMissing keeps an edited text from ticking the download box.
void JavaWizardWidget::checkJavaPathOnEdit(const QString& path)
{
    // Until the look lands the page refuses to go on: the last answer was for another text.
    m_probeAnyName = false;
    m_downloadIfMissing = false;
    setJavaStatus(JavaStatus::Pending);
    m_pathCheck->ask(path);
}

// Used for a path that was picked, stored or explicitly asked about, so it is probed whatever the
// file is called. m_downloadIfMissing is left alone, since initialize() sets it just before
// calling this.
void JavaWizardWidget::checkJavaPath(const QString& path)
{
    m_probeAnyName = true;
    setJavaStatus(JavaStatus::Pending);
    m_pathCheck->askNow(path);
}

// Decides what follows once the path has been looked up. For a typed text, "/usr/bin/javaw" is
// probed, while "/opt/java/bin/python" is not, as the folder does not count, and ends as NotSet.
// An empty `resolved` is not probed either: a typed text then gives NotSet and a picked one
// DoesNotExist.
void JavaWizardWidget::pathLookedAt(const QString& path, const QString& resolved)
{
    // Taken and cleared in one step, so the offer to download holds for a single look.
    const bool downloadIfMissing = std::exchange(m_downloadIfMissing, false);
    const bool probed = m_probeAnyName || QFileInfo(resolved).baseName().toLower().contains("java");
    if (probed && !resolved.isEmpty()) {
        probe(path);
        return;
    }
    // A probe still running was of an older text: its answer is not shown.
    m_hasQueuedCheck = false;
    m_probeOutdated = m_checker != nullptr;
    if (downloadIfMissing && ui->autodownloadCheckBox) {
        setJavaStatus(JavaStatus::NotSet);
        ui->autodownloadCheckBox->setChecked(true);
        return;
    }
    // Typing probes only what looks like a Java executable; the names are compared, nothing more is read.
    setJavaStatus(probed ? JavaStatus::DoesNotExist : JavaStatus::NotSet);
}

// One probe runs at a time. While it does, the newest request replaces the waiting one: with A
// running, asking for B and then C leads to C after A, and B is dropped. The status stays Pending
// meanwhile, as set by the caller.
void JavaWizardWidget::probe(const QString& path)
{
    if (m_checker) {
        m_queuedCheck = path;
        m_hasQueuedCheck = true;
        return;
    }
    setJavaStatus(JavaStatus::Pending);
    // The flag may still be set from a text that was not probed while an older probe ran. Left
    // set, it would make checkFinished() discard the answer to this path.
    m_probeOutdated = false;
    m_checker = makeShared<JavaChecker>(path, QString(), minHeapSize(), maxHeapSize(),
                                        permGenEnabled() ? ui->permGenSpinBox->value() : 0, 0);
    connect(m_checker.get(), &JavaChecker::checkFinished, this, &JavaWizardWidget::checkFinished);
    m_checker->start();
}

void JavaWizardWidget::checkFinished(const JavaChecker::Result& result)
{
    m_result = result;
    // Released before the queue is served, or probe() would see a running checker and queue the
    // path again.
    m_checker.reset();
    // A probe of a text changed since tells nothing about the text the page shows now.
    if (m_hasQueuedCheck) {
        m_hasQueuedCheck = false;
        probe(std::exchange(m_queuedCheck, QString()));
        return;
    }
    // With a newer look under way the status stays Pending until pathLookedAt() settles it. The
    // exchange comes first, so the flag is cleared whichever condition applies.
    if (std::exchange(m_probeOutdated, false) || m_pathCheck->isChecking())
        return;
    switch (result.validity) {
        case JavaChecker::Result::Validity::Valid:
            setJavaStatus(JavaStatus::Good);
            break;
        case JavaChecker::Result::Validity::InvalidOutput:
            setJavaStatus(JavaStatus::ReturnedInvalidData);
            break;
        case JavaChecker::Result::Validity::ProbeFailed:
            setJavaStatus(JavaStatus::DoesNotStart);
            break;
    }
    // The probe may have changed m_result.is64Bit, on which the 32-bit warning depends.
    updateThresholds();
}

// Keeps the stored status and the icon in step. The default case covers the three failures, which
// javaStatusBtnClicked() tells apart in words.
void JavaWizardWidget::setJavaStatus(JavaStatus status)
{
    m_javaStatus = status;
    switch (status) {
        case JavaStatus::Good:
            ui->javaStatusBtn->setIcon(m_goodIcon);
            break;
        case JavaStatus::NotSet:
        case JavaStatus::Pending:
            ui->javaStatusBtn->setIcon(m_yellowIcon);
            break;
        default:
            ui->javaStatusBtn->setIcon(m_badIcon);
            break;
    }
}

void JavaWizardWidget::javaStatusBtnClicked()
{
    QString text;
    QMessageBox::Icon icon = QMessageBox::Critical;
    // Turns line breaks into HTML ones, since the message is shown as rich text. The output is
    // copied first because replace() changes the string it is called on.
    const auto errorText = [](const QString& output) {
        return output.isEmpty() ? QString()
                                : QString("<font color=\"red\">%1</font>").arg(QString(output).replace("\n", "<br />"));
    };
    switch (m_javaStatus) {
        // This is the way to test a typed path that the name filter passed over: checkJavaPath()
        // probes it whatever its name.
        case JavaStatus::NotSet:
            checkJavaPath(ui->javaPathTextBox->text());
            return;
        case JavaStatus::Pending:
            return;
        case JavaStatus::Good:
            icon = QMessageBox::Information;
            text = QObject::tr("Java test succeeded!<br />Platform reported: %1<br />Java version reported: %2<br />")
                       .arg(m_result.realArchitecture, m_result.javaVersion.toString());
            break;
        case JavaStatus::DoesNotExist:
            text = QObject::tr("The specified file either doesn't exist or is not a proper executable.");
            break;
        case JavaStatus::DoesNotStart:
            text = QObject::tr("The specified Java binary didn't start properly.<br />") +
                   errorText(m_result.standardError);
            break;
        case JavaStatus::ReturnedInvalidData:
            text = QObject::tr("The specified Java binary returned unexpected results:<br />") +
                   errorText(m_result.standardOutput);
            break;
    }
    const QString title =
        icon == QMessageBox::Information ? QObject::tr("Java test success") : QObject::tr("Java test failure");
    QMessageBox* box = CustomMessageBox::selectable(this, title, text, icon, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Shown without waiting for an answer, so the box lives on the heap and deletes itself when
    // closed.
    box->show();
}

// A cancelled dialog keeps the current path. As with a choice from the list, setText() starts no
// check by itself.
void JavaWizardWidget::javaBrowseBtnClicked()
{
    const QString raw =
        FileDialogs::openFile({this, tr("Find Java executable"), {}, tr("Java (%1)").arg(JavaUtils::javaExecutable)});
    if (raw.isEmpty())
        return;
    const QString path = FS::NormalizePath(raw);
    ui->javaPathTextBox->setText(path);
    checkJavaPath(path);
}

void JavaWizardWidget::javaDownloadBtn_clicked()
{
    Java::InstallDialog dialog(m_global->get("JavaDir").toString(), QString(), nullptr, m_metadata, this);
    dialog.exec();
}

// The status is read before the download choice, so a pending check refuses even with the
// automatic download ticked, and a good Java is accepted either way. After a failed or absent
// check the download choice is enough to go on; without it the player has to confirm.
JavaWizardWidget::ValidationResult JavaWizardWidget::validate()
{
    switch (m_javaStatus) {
        case JavaStatus::Pending:
            return ValidationResult::Refuse;
        case JavaStatus::Good:
            return ValidationResult::Accept;
        default:
            break;
    }
    if (autoDownloadJava())
        return ValidationResult::AcceptWithoutJava;

    QString title;
    QString text;
    // The last probe's architecture picks the wording: with "32" and a maximum of 4096 the text
    // speaks of the memory limit, with 2048 it speaks of a missing Java. Both texts lead to the
    // same answers.
    if (m_result.architecture == "32" && maxHeapSize() > 2048) {
        title = tr("32-bit Java detected");
        text = tr("You selected a 32-bit installation of Java, but allocated more than 2048MiB as maximum "
                  "memory.\n%1 will not be able to start Minecraft.\nDo you wish to proceed?\n\nYou can change the "
                  "Java version in the settings later.\n")
                   .arg(BuildConfig.displayName);
    } else {
        title = tr("No Java version selected");
        text = tr("You either didn't select a Java version or selected one that does not work.\n%1 will not be able "
                  "to start Minecraft.\nDo you wish to proceed without a functional version of Java?\n\nYou can "
                  "change the Java version in the settings later.\n")
                   .arg(BuildConfig.displayName);
    }
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Help, this);
    box.setDefaultButton(QMessageBox::NoButton);
    switch (box.exec()) {
        case QMessageBox::Yes:
            return ValidationResult::AcceptWithoutJava;
        // Opening the help page counts as a refusal, so the wizard stays here and the player can
        // answer after reading.
        case QMessageBox::Help: {
            QString address = BuildConfig.helpUrlTemplate;
            address.replace("%1", "java-wizard");
            DesktopServices::openUrl(QUrl(address));
            return ValidationResult::Refuse;
        }
        // No and closing the box both keep the player on the page.
        default:
            return ValidationResult::Refuse;
    }
}
