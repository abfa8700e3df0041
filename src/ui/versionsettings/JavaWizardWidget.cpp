/*
 * Builds a form for choosing a Java binary and its memory limits, fills it from the launcher
 * settings and hands the choices back through getters; no method here writes the settings. Paths
 * from the list, the text box and the file dialog all end in checkJavaPath, which runs one
 * JavaChecker at a time. Its answer arrives in checkFinished, which updates the status button,
 * m_result and the memory warning. Memory edits pass through a short timer before they cause a new
 * check. The constructor loads no settings, so initialize must run before the values mean
 * anything, and validate decides at the end whether the page may be left.
 */
#include "JavaWizardWidget.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <utility>

#include "base/BuildConfig.h"
#include "filesystem/PathUtils.h"
#include "java/JavaInstall.h"
#include "java/JavaUtils.h"
#include "platform/DesktopServices.h"
#include "platform/HardwareInfo.h"
#include "settings/SettingsObject.h"
#include "ui/dialogs/CustomMessageBox.h"
#include "ui/java/InstallDialog.h"
#include "ui/java/JavaCommon.h"
#include "ui/widgets/VersionSelectWidget.h"

namespace {
// Values are in MiB and stop at 1048576, which is 1 TiB. QSpinBox clamps to the range, so a stored
// 4 put into a box with minimum 8 becomes 8. The step affects only the arrows and wheel; a typed
// value need not be a multiple of it.
QSpinBox* memoryBox(QWidget* parent, const char* name, int minimum, int step)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(minimum, 1048576);
    box->setSingleStep(step);
    box->setSuffix(" MiB");
    return box;
}
}  // namespace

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
    , m_goodIcon(QIcon::fromTheme("status-good"))
    , m_yellowIcon(QIcon::fromTheme("status-yellow"))
    , m_badIcon(QIcon::fromTheme("status-bad"))
{
    setObjectName("javaSettingsWidget");
    m_layout = new QVBoxLayout(this);
    m_layout->setObjectName("verticalLayout");

    m_memoryGroup = new QGroupBox(this);
    m_memoryGroup->setObjectName("memoryGroupBox");
    auto* grid = new QGridLayout(m_memoryGroup);
    grid->setObjectName("gridLayout_2");
    grid->setColumnStretch(0, 1);
    m_labelMinMem = new QLabel(m_memoryGroup);
    m_labelMinMem->setObjectName("labelMinMem");
    m_minMem = memoryBox(m_memoryGroup, "minMemSpinBox", 8, 128);
    m_labelMinMem->setBuddy(m_minMem);
    m_labelMaxMem = new QLabel(m_memoryGroup);
    m_labelMaxMem->setObjectName("labelMaxMem");
    m_maxMem = memoryBox(m_memoryGroup, "maxMemSpinBox", 8, 128);
    m_labelMaxMem->setBuddy(m_maxMem);
    m_maxMemIcon = new QLabel(m_memoryGroup);
    m_maxMemIcon->setObjectName("labelMaxMemIcon");
    m_labelPermGen = new QLabel("PermGen:", m_memoryGroup);
    m_labelPermGen->setObjectName("labelPermGen");
    m_permGen = memoryBox(m_memoryGroup, "permGenSpinBox", 4, 8);
    // PermGen starts hidden and is shown only once javaVersionSelected meets a Java that needs it.
    // Being hidden also counts as "off" in permGenEnabled.
    m_labelPermGen->hide();
    m_permGen->hide();
    grid->addWidget(m_labelMinMem, 0, 0);
    grid->addWidget(m_minMem, 0, 1);
    grid->addWidget(m_labelMaxMem, 1, 0);
    grid->addWidget(m_maxMem, 1, 1);
    grid->addWidget(m_maxMemIcon, 1, 2);
    grid->addWidget(m_labelPermGen, 2, 0);
    grid->addWidget(m_permGen, 2, 1);
    m_layout->addWidget(m_memoryGroup);

    m_autoJavaGroup = new QGroupBox(this);
    m_autoJavaGroup->setObjectName("autoJavaGroupBox");
    auto* autoLayout = new QVBoxLayout(m_autoJavaGroup);
    autoLayout->setObjectName("veriticalJavaLayout");
    m_autodetect = new QCheckBox(m_autoJavaGroup);
    m_autodetect->setObjectName("autodetectJavaCheckBox");
    m_autodetect->setChecked(true);
    autoLayout->addWidget(m_autodetect);
    // With downloads disabled neither the check box nor the button is created. The rest of the
    // class therefore tests m_autodownload for null before using it, and autoDownloadJava answers
    // false.
    if (BuildConfig.javaDownloadsEnabled) {
        m_autodownload = new QCheckBox(m_autoJavaGroup);
        m_autodownload->setObjectName("autodownloadCheckBox");
        autoLayout->addWidget(m_autodownload);
        auto* buttonRow = new QHBoxLayout();
        buttonRow->setObjectName("horizontalBtnLayout");
        m_downloadButton = new QPushButton(tr("Download Java"), this);
        buttonRow->addWidget(m_downloadButton);
        m_layout->addWidget(m_autoJavaGroup);
        m_layout->addLayout(buttonRow);
    } else {
        m_layout->addWidget(m_autoJavaGroup);
    }

    m_versionList = new VersionSelectWidget(this);
    m_layout->addWidget(m_versionList);
    auto* pathRow = new QHBoxLayout();
    pathRow->setObjectName("horizontalLayout");
    m_pathBox = new QLineEdit(this);
    m_pathBox->setObjectName("javaPathTextBox");
    m_browseButton = new QPushButton(this);
    m_browseButton->setObjectName("javaBrowseBtn");
    m_statusButton = new QToolButton(this);
    m_statusButton->setIcon(m_yellowIcon);
    pathRow->addWidget(m_pathBox);
    pathRow->addWidget(m_browseButton);
    pathRow->addWidget(m_statusButton);
    m_layout->addLayout(pathRow);
    // Stays outside the layout until auto-download is switched on, so at first the widget itself
    // has to free it.
    m_spacer = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
    // Must come after all controls are built, because it dereferences them.
    retranslate();

    // Signals are connected after the setup above. Otherwise setRange, which lifts a box from 0 to
    // its minimum, would already start the memory timer.
    for (QSpinBox* box : {m_minMem, m_maxMem, m_permGen})
        connect(box, &QSpinBox::valueChanged, this, &JavaWizardWidget::onSpinBoxValueChanged);
    connect(m_memoryTimer, &QTimer::timeout, this, &JavaWizardWidget::memoryValueChanged);
    connect(m_versionList, &VersionSelectWidget::selectedVersionChanged, this, &JavaWizardWidget::javaVersionSelected);
    connect(m_browseButton, &QPushButton::clicked, this, &JavaWizardWidget::javaBrowseBtnClicked);
    connect(m_pathBox, &QLineEdit::textEdited, this, &JavaWizardWidget::javaPathEdited);
    connect(m_statusButton, &QToolButton::clicked, this, &JavaWizardWidget::javaStatusBtnClicked);
    if (BuildConfig.javaDownloadsEnabled) {
        connect(m_downloadButton, &QPushButton::clicked, this, &JavaWizardWidget::javaDownloadBtn_clicked);
        // Downloading depends on detection: switching detection off also unticks and disables
        // auto-download. The untick emits toggled, so autodownloadChanged brings the manual
        // controls back.
        connect(m_autodetect, &QCheckBox::stateChanged, this, [this] {
            m_autodownload->setEnabled(m_autodetect->isChecked());
            if (!m_autodetect->isChecked())
                m_autodownload->setChecked(false);
        });
        connect(m_autodownload, &QCheckBox::toggled, this, &JavaWizardWidget::autodownloadChanged);
    }
}

JavaWizardWidget::~JavaWizardWidget()
{
    // The spacer is owned here only while it is out of the layout.
    if (m_layout->indexOf(m_spacer) < 0)
        delete m_spacer;
}

void JavaWizardWidget::retranslate()
{
    m_memoryGroup->setTitle(tr("Memory"));
    m_labelMinMem->setText(tr("Minimum memory allocation:"));
    m_minMem->setToolTip(tr("The amount of memory Minecraft is started with."));
    m_labelMaxMem->setText(tr("Maximum memory allocation:"));
    m_maxMem->setToolTip(tr("The maximum amount of memory Minecraft is allowed to use."));
    m_permGen->setToolTip(tr("The amount of memory available to store loaded Java classes."));
    m_autoJavaGroup->setTitle(tr("Autodetect Java"));
    m_autodetect->setText(tr("Auto-detect Java version"));
    if (m_autodownload)
        m_autodownload->setText(tr("Auto-download Mojang Java"));
    m_browseButton->setText(tr("Browse"));
}

// Swaps between the automatic and the manual way of choosing Java. It is connected only when
// downloads are enabled, which is also when m_downloadButton exists, so the list below holds no
// null pointer.
void JavaWizardWidget::autodownloadChanged(bool checked)
{
    for (QWidget* manual : {static_cast<QWidget*>(m_versionList), static_cast<QWidget*>(m_statusButton),
                            static_cast<QWidget*>(m_browseButton), static_cast<QWidget*>(m_pathBox),
                            static_cast<QWidget*>(m_downloadButton)})
        manual->setVisible(!checked);
    // Keeps the remaining groups at the top while the manual controls are hidden.
    if (checked && m_layout->indexOf(m_spacer) < 0)
        m_layout->addSpacerItem(m_spacer);
    else if (!checked && m_layout->indexOf(m_spacer) >= 0)
        m_layout->removeItem(m_spacer);
    // autoDownloadJava() is part of the threshold rules: above 2048 MiB the 32-bit warning is
    // dropped while auto-download is on and may return when it goes off.
    updateThresholds();
}

void JavaWizardWidget::initialize()
{
    if (m_javaList)
        m_versionList->initialize(m_javaList, false);
    m_versionList->selectSearch();
    // The observed values are set before the boxes. setValue starts the memory timer, but
    // memoryValueChanged then finds nothing new and starts no Java check. Only a setting that the
    // box had to clamp still counts as a change.
    m_observedMinMemory = m_global->get("MinMemAlloc").toInt();
    m_observedMaxMemory = m_global->get("MaxMemAlloc").toInt();
    m_observedPermGenMemory = m_global->get("PermGen").toInt();
    m_minMem->setValue(m_observedMinMemory);
    m_maxMem->setValue(m_observedMaxMemory);
    m_permGen->setValue(m_observedPermGenMemory);
    updateThresholds();
    if (!m_autodownload)
        return;
    // A Java the player picked by hand stays the answer; only without one is the download offered first.
    const QString chosen = m_global->get("JavaPath").toString();
    // Both conditions are needed: automatic download is off in the settings and the stored path
    // resolves to an executable. A stored path whose file has since been removed therefore leads
    // back to the download offer.
    const bool pickedByHand =
        !m_global->get("AutomaticJavaDownload").toBool() && !FS::ResolveExecutable(chosen).isEmpty();
    if (!pickedByHand) {
        // If this changes the box, toggled runs autodownloadChanged, which hides the path
        // controls, so the stored path need not be filled in.
        m_autodownload->setChecked(true);
        return;
    }
    m_autodetect->setChecked(m_global->get("AutomaticJavaSwitch").toBool());
    m_autodownload->setChecked(false);
    // A path already in the box, for example from a selection in the version list, wins over the
    // stored one. setText does not emit textEdited, so the check has to be started by hand.
    if (m_pathBox->text().isEmpty()) {
        m_pathBox->setText(chosen);
        checkJavaPath(chosen);
    }
}

// Does nothing while auto-download is on, since the version list is hidden then. Without the
// helper path that JavaUtils reports, the user is told and the list is not loaded.
void JavaWizardWidget::refresh()
{
    if (autoDownloadJava())
        return;
    if (JavaUtils::getJavaCheckPath().isEmpty()) {
        JavaCommon::javaCheckNotFound(this);
        return;
    }
    m_versionList->loadList(false);
}

QString JavaWizardWidget::javaPath() const
{
    return m_pathBox->text();
}

// The two boxes may be set the wrong way round, so the getters sort them: a minimum of 4096 and a
// maximum of 2048 give a heap of 2048 to 4096. updateThresholds still compares the unsorted values
// and can warn about it.
int JavaWizardWidget::minHeapSize() const
{
    return std::min(m_minMem->value(), m_maxMem->value());
}

int JavaWizardWidget::maxHeapSize() const
{
    return std::max(m_minMem->value(), m_maxMem->value());
}

bool JavaWizardWidget::permGenEnabled() const
{
    // isHidden rather than !isVisible: a widget is also not visible while its parent page is not
    // shown, which would make PermGen look disabled.
    return !m_permGen->isHidden();
}

int JavaWizardWidget::permGenSize() const
{
    return m_permGen->value();
}

bool JavaWizardWidget::autoDetectJava() const
{
    return m_autodetect->isChecked();
}

bool JavaWizardWidget::autoDownloadJava() const
{
    return m_autodownload && m_autodownload->isChecked();
}

QString JavaWizardWidget::memoryWarning() const
{
    return m_memoryWarning;
}

void JavaWizardWidget::onSpinBoxValueChanged(int)
{
    // Each change restarts the 500 ms wait, so holding an arrow or typing several digits leads to
    // one evaluation after the last change.
    m_memoryTimer->start(500);
}

void JavaWizardWidget::memoryValueChanged()
{
    // The timer is not set to single shot, so without this stop it would fire again every 500 ms.
    m_memoryTimer->stop();
    bool changed = false;
    for (auto [box, observed] : {std::pair{m_minMem, &m_observedMinMemory}, std::pair{m_maxMem, &m_observedMaxMemory},
                                 std::pair{m_permGen, &m_observedPermGenMemory}}) {
        // Compares with the last evaluated values, so going from 2048 to 4096 and back within the
        // wait costs no new check.
        if (box->value() != *observed) {
            *observed = box->value();
            changed = true;
        }
    }
    if (!changed)
        return;
    // The heap and PermGen sizes are passed to the Java checker, so a result obtained with the old
    // sizes no longer counts.
    checkJavaPathOnEdit(m_pathBox->text());
    updateThresholds();
}

// Picks the icon and warning for the maximum memory; the first matching rule wins, so the most
// serious comes first. With 16384 MiB of RAM, 16384 is bad, 14746 is yellow because it is above
// 14745.6, and 14745 goes on to the later rules. It reads the observed values, not the boxes, so
// they must be updated first.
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
        // Reached only with at most 90% of the RAM in use, for example a maximum of 1024 with a
        // minimum of 2048.
        warning = tr("Your maximum memory allocation is smaller than the minimum value");
    } else if (autoDownloadJava() || maximum <= 2048 || m_result.is64Bit) {
        icon = m_goodIcon;
    } else {
        icon = m_badIcon;
        warning = tr("You are exceeding the maximum allocation supported by 32-bit installations of Java.");
    }
    m_memoryWarning = warning;
    // QFontInfo gives a real pixel size even when the font was set in points, where
    // QFont::pixelSize() would return -1. The icon thus matches the text height.
    const int size = QFontInfo(m_maxMemIcon->font()).pixelSize();
    m_maxMemIcon->setPixmap(icon.pixmap(QSize(size, size)));
    m_maxMemIcon->setToolTip(warning);
}

void JavaWizardWidget::javaVersionSelected(BaseVersion::Ptr version)
{
    // The cast gives null for an empty selection or another kind of version; the current path and
    // status are then kept.
    const auto java = std::dynamic_pointer_cast<JavaInstall>(version);
    if (!java)
        return;
    // PermGen visibility must be settled before checkJavaPath, which reads it through
    // permGenEnabled to decide whether to pass a PermGen size or 0.
    const bool permGen = java->javaVersion.requiresPermGen();
    m_labelPermGen->setVisible(permGen);
    m_permGen->setVisible(permGen);
    m_pathBox->setText(java->path);
    checkJavaPath(java->path);
}

void JavaWizardWidget::javaPathEdited(const QString& path)
{
    checkJavaPathOnEdit(path);
}

// Filters half-typed paths, so that a check starts only when the resolved file name contains
// "java", as in "java" or "javaw.exe". Text that resolves to nothing has an empty base name and
// shows as NotSet, not as an error.
void JavaWizardWidget::checkJavaPathOnEdit(const QString& path)
{
    const QString resolved = FS::ResolveExecutable(path);
    const QString baseName = QFileInfo(resolved).baseName().toLower();
    if (baseName.contains("java")) {
        checkJavaPath(path);
    } else if (!m_checker) {
        setJavaStatus(JavaStatus::NotSet);
    }
}

void JavaWizardWidget::checkJavaPath(const QString& path)
{
    // A set m_checker means a check is running. Only the newest request is remembered: if B and
    // then C arrive while A runs, B is dropped and C is checked after A.
    if (m_checker) {
        m_queuedCheck = path;
        m_hasQueuedCheck = true;
        return;
    }
    if (FS::ResolveExecutable(path).isEmpty()) {
        setJavaStatus(JavaStatus::DoesNotExist);
        return;
    }
    // Pending is set before the start and makes validate refuse until the result is in.
    setJavaStatus(JavaStatus::Pending);
    m_checker = makeShared<JavaChecker>(path, QString(), minHeapSize(), maxHeapSize(),
                                        permGenEnabled() ? m_permGen->value() : 0, 0);
    connect(m_checker.get(), &JavaChecker::checkFinished, this, &JavaWizardWidget::checkFinished);
    m_checker->start();
}

void JavaWizardWidget::checkFinished(const JavaChecker::Result& result)
{
    // Stored first, because updateThresholds reads is64Bit from it and the status button later
    // shows its version and output.
    m_result = result;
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
    updateThresholds();
    // Must happen before the queued path is taken up: with m_checker still set, checkJavaPath
    // would only queue it again.
    m_checker.reset();
    // A separate flag marks a waiting request, so an empty path can be queued as well.
    if (m_hasQueuedCheck) {
        m_hasQueuedCheck = false;
        checkJavaPath(std::exchange(m_queuedCheck, QString()));
    }
}

void JavaWizardWidget::setJavaStatus(JavaStatus status)
{
    m_javaStatus = status;
    switch (status) {
        case JavaStatus::Good:
            m_statusButton->setIcon(m_goodIcon);
            break;
        case JavaStatus::NotSet:
        case JavaStatus::Pending:
            m_statusButton->setIcon(m_yellowIcon);
            break;
        default:
            m_statusButton->setIcon(m_badIcon);
            break;
    }
}

// The button acts by status: NotSet starts a check, Pending ignores the click, and the other
// states explain the last outcome in a message box.
void JavaWizardWidget::javaStatusBtnClicked()
{
    QString text;
    QMessageBox::Icon icon = QMessageBox::Critical;
    // The message is rich text, where plain newlines would collapse, so they become line breaks.
    // Empty output adds nothing to the message.
    const auto errorText = [](const QString& output) {
        return output.isEmpty() ? QString()
                                : QString("<font color=\"red\">%1</font>").arg(QString(output).replace("\n", "<br />"));
    };
    switch (m_javaStatus) {
        case JavaStatus::NotSet:
            checkJavaPath(m_pathBox->text());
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
    // show() returns at once, so the box outlives this method and deletes itself when closed.
    QMessageBox* box = CustomMessageBox::selectable(this, title, text, icon, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

void JavaWizardWidget::javaBrowseBtnClicked()
{
    const QString raw = QFileDialog::getOpenFileName(this, tr("Find Java executable"), QString(),
                                                     tr("Java (%1)").arg(JavaUtils::javaExecutable));
    // An empty name means the dialog was cancelled; the current path stays.
    if (raw.isEmpty())
        return;
    const QString path = FS::NormalizePath(raw);
    m_pathBox->setText(path);
    // Skips the name filter used for typing: a file picked on purpose is checked whatever it is
    // called.
    checkJavaPath(path);
}

void JavaWizardWidget::javaDownloadBtn_clicked()
{
    Java::InstallDialog dialog(m_global->get("JavaDir").toString(), QString(), nullptr, m_metadata, this);
    dialog.exec();
}

// Decides whether the page may be left. A running check refuses even with auto-download on, and a
// good one accepts without questions. In the other states auto-download accepts without Java, and
// otherwise the user is asked.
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
        // Opening the help page counts as a refusal, so the user comes back to this page with the
        // choice still open.
        case QMessageBox::Help: {
            QString address = BuildConfig.helpUrlTemplate;
            address.replace("%1", "java-wizard");
            DesktopServices::openUrl(QUrl(address));
            return ValidationResult::Refuse;
        }
        // Takes No, which is also what Escape gives here.
        default:
            return ValidationResult::Refuse;
    }
}
