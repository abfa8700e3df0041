/*
 * Joins the global Java settings form with a list of the runtimes in the managed folder, where
 * downloads are enabled. Removal runs in stages: the selected runtime is matched to the folder
 * entry holding it, the user confirms that entry, and a queue deletes it. Installing, refreshing
 * and a confirmed removal all end by loading the list again.
 */
#include "JavaPage.h"

#include <QDir>
#include <QFileInfo>
#include <QTabBar>

#include "JavaSettingsWidget.h"
#include "base/BuildConfig.h"
#include "java/JavaInstall.h"
#include "java/JavaInstallList.h"
#include "java/JavaListLoadTask.h"
#include "java/ManagedJavaRemoval.h"
#include "java/download/RuntimeStaging.h"
#include "settings/SettingsObject.h"
#include "tasks/GuardedPoolRun.h"
#include "ui/framework/CustomMessageBox.h"
#include "ui/java/InstallDialog.h"
#include "ui/java/JavaCommon.h"
#include "ui/widgets/VersionSelectWidget.h"
#include "ui_JavaPage.h"

JavaPage::JavaPage(GameSettingsServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)), ui(std::make_unique<Ui::JavaPage>())
{
    ui->setupUi(this);
    m_javaSettings = new JavaSettingsWidget(nullptr, m_services.globalSettings, m_services.javaList,
                                            m_services.metadata, ui->generalScrollArea);
    m_javaSettings->setObjectName("javaSettings");
    ui->generalScrollArea->setWidget(m_javaSettings);
    connect(ui->downloadJavaButton, &QAbstractButton::clicked, this, &JavaPage::downloadJavaButtonClicked);
    connect(ui->removeJavaButton, &QAbstractButton::clicked, this, &JavaPage::removeJavaButtonClicked);
    connect(ui->refreshJavaButton, &QAbstractButton::clicked, this, &JavaPage::refreshJavaButtonClicked);

    if (BuildConfig.javaDownloadsEnabled) {
        SettingsObject* global = m_services.globalSettings;
        // The lambda reads the folder and the task count each time it is called, so a changed
        // setting counts from the next call on.
        m_managedList = new JavaInstallList(this, true, [this, global] {
            return JavaScanSettings{JavaSearchPlaces::system(managedFolder()),
                                    global->get("NumberOfConcurrentTasks").toInt()};
        });
        ui->managedJavaList->initialize(m_managedList, false);
        ui->managedJavaList->selectCurrent();
        ui->managedJavaList->setEmptyString(tr("No managed Java versions are installed"));
        ui->managedJavaList->setEmptyErrorString(tr("Couldn't load the managed Java list!"));
    } else {
        // Without downloads no managed list is created, and hiding the tab bar takes away the way
        // to switch to its tab.
        ui->tabWidget->tabBar()->hide();
    }
}

JavaPage::~JavaPage() = default;

QString JavaPage::managedFolder() const
{
    // A relative setting is resolved against the working directory: "java" under /opt/app becomes
    // /opt/app/java.
    return QFileInfo(m_services.globalSettings->get("JavaDir").toString()).absoluteFilePath();
}

void JavaPage::retranslate()
{
    ui->retranslateUi(this);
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
    // Blocks until the dialog closes. Its result is not looked at, so the list is loaded again
    // after a cancel too.
    dialog.exec();
    ui->managedJavaList->loadList(false);
}

void JavaPage::refreshJavaButtonClicked()
{
    ui->managedJavaList->loadList(false);
}

void JavaPage::removeJavaButtonClicked()
{
    // The cast gives null both when nothing is selected and when the selected version is not a
    // JavaInstall; either way nothing happens.
    const auto java = std::dynamic_pointer_cast<JavaInstall>(ui->managedJavaList->selectedVersion());
    if (!java)
        return;
    // Each entry of the managed folder is resolved through its links: on the pool.
    runOnPoolFor(
        this,
        [managed = managedFolder(), javaPath = java->path] { return Java::managedEntryHolding(managed, javaPath); },
        [this](const QString& entry) {
            // An empty entry means there is nothing to remove, and no question is asked.
            if (!entry.isEmpty())
                confirmRemoval(entry);
        });
}

void JavaPage::confirmRemoval(const QString& entryPath)
{
    // The question names the folder entry, not the Java binary: for /opt/app/java/jre-21 it shows
    // "jre-21".
    const QString name = QFileInfo(entryPath).fileName();
    auto* box = CustomMessageBox::selectable(
        this, tr("Confirm Deletion"),
        tr("You are about to remove  the Java installation named \"%1\".\nAre you sure?").arg(name),
        QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    const int answer = box->exec();
    // exec() returns with the box still allocated, so it is released here before the early return,
    // whatever the answer was.
    box->deleteLater();
    if (answer != QMessageBox::Yes)
        return;
    // A runtime is thousands of files: it is deleted on the runtimes' queue, after an install of it that was
    // asked before, and the list is read again afterwards.
    Java::runtimeChanges().run(
        this, [managed = managedFolder(), entryPath] { return Java::removeManagedJava(managed, entryPath); },
        [this, name](bool removed) {
            // The failure box does not block, so the list is loaded again right away, whether the
            // removal succeeded or not.
            if (!removed)
                showRemovalFailure(name);
            ui->managedJavaList->loadList(false);
        });
}

void JavaPage::showRemovalFailure(const QString& name)
{
    QMessageBox* box = CustomMessageBox::selectable(
        this, tr("Error"), tr("Could not remove the Java installation named \"%1\".").arg(name), QMessageBox::Critical);
    // show() returns at once, so unlike the confirmation box this one has to delete itself when
    // the user closes it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

VersionSelectWidget* JavaPage::managedJavaList() const
{
    return ui->managedJavaList;
}
