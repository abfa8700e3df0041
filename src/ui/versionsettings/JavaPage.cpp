/*
 * Shows the global Java settings in one tab and the Java installations in the launcher's own
 * folder in a second one. The first tab is a JavaSettingsWidget without an instance, which apply()
 * tells to save. The second tab lists what a scan of the managed folder finds; downloading,
 * removing and refreshing each end in a reload of that list. Where Java downloads are turned off
 * in the build, the list is not created and the second tab cannot be reached.
 */
#include "JavaPage.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "JavaSettingsWidget.h"
#include "base/BuildConfig.h"
#include "filesystem/FileOperations.h"
#include "java/JavaInstall.h"
#include "java/JavaInstallList.h"
#include "java/JavaListLoadTask.h"
#include "settings/SettingsObject.h"
#include "ui/dialogs/CustomMessageBox.h"
#include "ui/java/InstallDialog.h"
#include "ui/java/JavaCommon.h"
#include "ui/widgets/VersionSelectWidget.h"

JavaPage::JavaPage(GameSettingsServices services, QWidget* parent) : QWidget(parent), m_services(std::move(services))
{
    setObjectName("JavaPage");
    resize(559, 659);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 6, 0);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName("tabWidget");
    layout->addWidget(m_tabs);

    auto* general = new QWidget(m_tabs);
    general->setObjectName("general");
    auto* generalLayout = new QVBoxLayout(general);
    auto* scroll = new QScrollArea(general);
    scroll->setObjectName("generalScrollArea");
    scroll->setWidgetResizable(true);
    // The null instance puts the widget into its global mode, where it reads and writes the global
    // settings directly.
    m_javaSettings =
        new JavaSettingsWidget(nullptr, m_services.globalSettings, m_services.javaList, m_services.metadata, scroll);
    m_javaSettings->setObjectName("javaSettings");
    scroll->setWidget(m_javaSettings);
    generalLayout->addWidget(scroll);
    m_tabs->addTab(general, "General");

    auto* management = new QWidget(m_tabs);
    management->setObjectName("management");
    auto* managementLayout = new QVBoxLayout(management);
    auto* buttons = new QHBoxLayout();
    m_downloadButton = new QPushButton(management);
    m_downloadButton->setObjectName("downloadJavaButton");
    m_removeButton = new QPushButton(management);
    m_removeButton->setObjectName("removeJavaButton");
    m_refreshButton = new QPushButton(management);
    m_refreshButton->setObjectName("refreshJavaButton");
    buttons->addWidget(m_downloadButton);
    buttons->addWidget(m_removeButton);
    buttons->addStretch();
    buttons->addWidget(m_refreshButton);
    managementLayout->addLayout(buttons);
    m_managedJavaList = new VersionSelectWidget(management);
    m_managedJavaList->setObjectName("managedJavaList");
    m_managedJavaList->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    managementLayout->addWidget(m_managedJavaList);
    // The title stays empty here because retranslate() sets it through index 1, so this tab has to
    // remain the second one added.
    m_tabs->addTab(management, QString());
    retranslate();
    connect(m_downloadButton, &QAbstractButton::clicked, this, &JavaPage::downloadJavaButtonClicked);
    connect(m_removeButton, &QAbstractButton::clicked, this, &JavaPage::removeJavaButtonClicked);
    connect(m_refreshButton, &QAbstractButton::clicked, this, &JavaPage::refreshJavaButtonClicked);
    m_tabs->setCurrentIndex(0);

    if (BuildConfig.javaDownloadsEnabled) {
        SettingsObject* global = m_services.globalSettings;
        // The scan settings come from a function, not from fixed values, so folder and task count
        // are read from the settings whenever the list calls it.
        m_managedList = new JavaInstallList(this, true, [this, global] {
            return JavaScanSettings{JavaSearchPlaces::system(managedFolder()),
                                    global->get("NumberOfConcurrentTasks").toInt()};
        });
        m_managedJavaList->initialize(m_managedList, false);
        m_managedJavaList->selectCurrent();
        m_managedJavaList->setEmptyString(tr("No managed Java versions are installed"));
        m_managedJavaList->setEmptyErrorString(tr("Couldn't load the managed Java list!"));
    } else {
        // With the tab bar gone the page stays on index 0, and the buttons that need the list are
        // out of reach.
        m_tabs->tabBar()->hide();
    }
}

JavaPage::~JavaPage() = default;

// Makes the stored folder absolute; a relative "java" becomes a full path below the working
// directory. The scan and the removal both use this, so they look at the same place.
QString JavaPage::managedFolder() const
{
    return QFileInfo(m_services.globalSettings->get("JavaDir").toString()).absoluteFilePath();
}

void JavaPage::retranslate()
{
    m_tabs->setTabText(1, tr("Installations"));
    m_downloadButton->setText(tr("Download"));
    m_removeButton->setText(tr("Remove"));
    m_refreshButton->setText(tr("Refresh"));
}

bool JavaPage::apply()
{
    // Saving comes first because the check below reads the arguments back from the settings, not
    // from the form.
    m_javaSettings->saveSettings();
    // The warning is advice only: the arguments stay stored and the dialog may close.
    JavaCommon::checkJVMArgs(m_services.globalSettings->get("JvmArgs").toString(), this);
    return true;
}

void JavaPage::downloadJavaButtonClicked()
{
    Java::InstallDialog dialog(m_services.globalSettings->get("JavaDir").toString(), QString(), nullptr,
                               m_services.metadata, this);
    dialog.exec();
    // exec() blocks until the dialog closes. The list is then reloaded whatever the result was, so
    // the dialog's return value is not needed.
    m_managedJavaList->loadList(false);
}

void JavaPage::refreshJavaButtonClicked()
{
    m_managedJavaList->loadList(false);
}

// Finds the folder directly below the managed folder that holds the selected Java, and deletes
// that whole folder after a confirmation. A selection that lies in none of these folders is left
// alone without a message.
void JavaPage::removeJavaButtonClicked()
{
    const auto java = std::dynamic_pointer_cast<JavaInstall>(m_managedJavaList->selectedVersion());
    // Also covers an empty selection, as casting a null pointer gives null.
    if (!java)
        return;
    const QDir folder(managedFolder());
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString canonical = entry.canonicalFilePath();
        // An entry that cannot be resolved, such as a broken link, has an empty canonical path;
        // with "/" added it would match every absolute Unix path. The added slash also keeps
        // "jre-1" from matching a Java in "jre-17".
        if (canonical.isEmpty() || !java->path.startsWith(canonical + "/"))
            continue;
        auto* box = CustomMessageBox::selectable(
            this, tr("Confirm Deletion"),
            tr("You are about to remove  the Java installation named \"%1\".\nAre you sure?").arg(entry.fileName()),
            QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        const int answer = box->exec();
        // The box has no delete-on-close attribute, so it is released here once the answer is
        // known.
        box->deleteLater();
        if (answer == QMessageBox::Yes) {
            FS::deletePath(canonical);
            m_managedJavaList->loadList(false);
        }
        // At most one folder is handled for a click, also when the user says no.
        return;
    }
}
