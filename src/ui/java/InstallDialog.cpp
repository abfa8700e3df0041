/*
 * Wraps one page per vendor in a dialog and turns the build chosen on the visible page into a
 * download task. The constructor creates the container and buttons, then works out the recommended
 * majors and hands them to the pages, at once or when a list load succeeds. Selection changes and
 * page switches both lead to validate(), which sets the state of the Download button. Accepting
 * ends in done(), which picks a task class by the build's download type, runs it under a progress
 * dialog and closes.
 */
#include "InstallDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "filesystem/PathUtils.h"
#include "java/download/ArchiveDownloadTask.h"
#include "java/download/ManifestDownloadTask.h"
#include "meta/Index.h"
#include "meta/MetaContext.h"
#include "meta/VersionList.h"
#include "minecraft/MinecraftInstance.h"
#include "ui/framework/CustomMessageBox.h"
#include "ui/framework/PageContainer.h"
#include "ui/framework/ProgressDialog.h"
#include "ui/java/InstallJavaPage.h"
#include "ui/widgets/VersionSelectWidget.h"
#include "versionfiles/JavaMetadata.h"

namespace Java {
namespace {
// Turns the compatible majors in the version file of the "net.minecraft" component into filter
// strings: 17 and 21 become "Java 17" and "Java 21". The list is empty when there is nothing to
// read them from.
QStringList majorsOfInstance(BaseInstance* instance)
{
    auto* game = dynamic_cast<MinecraftInstance*>(instance);
    // The cast also gives null for a null instance, so callers need no check of their own.
    if (!game || !game->getPackProfile())
        return {};
    const auto component = game->getPackProfile()->getComponent("net.minecraft");
    const VersionFile::Ptr file = component ? component->getVersionFile() : VersionFile::Ptr();
    if (!file)
        return {};
    QStringList majors;
    // The spelling has to agree with getRecommendedJavaVersionsFromVersionList(), since both
    // results feed the same page filter.
    for (int major : file->compatibleJavaMajors)
        majors.append(QString("Java %1").arg(major));
    return majors;
}
}  // namespace

InstallDialog::InstallDialog(QString javaFolder,
                             const QString& pageId,
                             BaseInstance* instance,
                             Meta::Context* metadata,
                             QWidget* parent)
    : QDialog(parent), m_javaFolder(std::move(javaFolder)), m_metadata(metadata)
{
    // The container gets this dialog as its page provider. getPages() reads m_metadata, which the
    // initializer list has already set by now.
    m_container = new PageContainer(this, QString(), this);
    m_container->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_container);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 0, 6, 6);
    m_refresh = new QPushButton(tr("&Refresh"), this);
    buttonRow->addWidget(m_refresh);
    m_recommended = new QCheckBox("Recommended", this);
    m_recommended->setChecked(true);
    buttonRow->addWidget(m_recommended);
    m_buttons->button(QDialogButtonBox::Ok)->setText(tr("Download"));
    m_buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    buttonRow->addWidget(m_buttons);
    // QDialog::accept() and reject() both call the virtual done(), so the download starts in the
    // override below and not in a click handler.
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_container->addButtons(buttonRow);

    setWindowTitle(dialogTitle());
    setWindowModality(Qt::WindowModal);
    resize(840, 480);

    QStringList majors;
    // A Minecraft instance settles the majors even if it yields none; the vendor list is consulted
    // only for other instances or a null one.
    if (dynamic_cast<MinecraftInstance*>(instance)) {
        majors = majorsOfInstance(instance);
    } else if (Meta::Index* index = m_metadata ? m_metadata->metadataIndex() : nullptr) {
        const Meta::VersionList::Ptr vendorList = index->get("net.minecraft.java");
        // A loaded list is read at once. Otherwise its load task delivers the majors later, and if
        // there is no task, whatever the list holds now is used.
        if (vendorList->isLoaded()) {
            majors = getRecommendedJavaVersionsFromVersionList(vendorList.get());
        } else if ((m_majorsLoad = vendorList->getLoadTask())) {
            // With this dialog as the context object, the connection ends when the dialog is
            // destroyed. The captured Ptr keeps hold of the list until then.
            connect(m_majorsLoad.get(), &Task::succeeded, this, [this, vendorList] {
                setRecommendedMajors(getRecommendedJavaVersionsFromVersionList(vendorList.get()));
            });
            // A load that is already under way is only listened to, not started a second time.
            if (!m_majorsLoad->isRunning())
                m_majorsLoad->start();
        } else {
            majors = getRecommendedJavaVersionsFromVersionList(vendorList.get());
        }
    }

    for (InstallJavaPage* page : pages()) {
        if (page->id() == pageId)
            m_container->selectPage(pageId);
        // The check box was ticked before its toggled signal was connected, so the pages must be
        // told the matching state here.
        page->setRecommend(true);
        connect(page, &InstallJavaPage::selectionChanged, this, [this, page] { validate(page); });
        // While the majors are still loading this is skipped, and setRecommendedMajors() supplies
        // them to the pages later.
        if (!majors.isEmpty())
            page->setRecommendedMajors(majors);
    }
    // Each page keeps its own selection, so the button has to be judged again whenever another
    // page comes to the front.
    connect(m_container, &PageContainer::selectedPageChanged, this,
            [this](BasePage*, BasePage* current) { validate(current); });

    connect(m_refresh, &QPushButton::clicked, this, [this] {
        auto* page = dynamic_cast<InstallJavaPage*>(m_container->selectedPage());
        if (!page)
            return;
        // A chooser may have no list yet: the build chooser gets one only after a major line is
        // picked. Each is therefore tested before its reload.
        if (page->majorVersionSelect()->list())
            page->majorVersionSelect()->loadList(true);
        if (page->javaVersionSelect()->list())
            page->javaVersionSelect()->loadList(true);
    });
    connect(m_recommended, &QCheckBox::toggled, this, [this](bool checked) {
        for (InstallJavaPage* page : pages())
            page->setRecommend(checked);
    });

    if (auto* page = dynamic_cast<InstallJavaPage*>(m_container->selectedPage()))
        page->javaVersionSelect()->selectSearch();
    // The signals connected above report later changes only, so the button's first state is set by
    // hand.
    validate(m_container->selectedPage());
}

InstallDialog::~InstallDialog() = default;

// Each call creates new pages, so code that needs the pages in use goes through pages(). The first
// argument serves twice: as the id compared with the constructor's `pageId` and as the name of the
// list the page looks up in the metadata index.
QList<BasePage*> InstallDialog::getPages()
{
    return {new InstallJavaPage("net.minecraft.java", "mojang", tr("Mojang"), m_metadata),
            new InstallJavaPage("net.adoptium.java", "adoptium", tr("Adoptium"), m_metadata),
            new InstallJavaPage("com.azul.java", "azul", tr("Azul Zulu"), m_metadata),
            new InstallJavaPage("com.ibm.java", "openj9_hex_custom", tr("IBM Semeru Open"), m_metadata)};
}

QString InstallDialog::dialogTitle() const
{
    return tr("Install Java");
}

QPushButton* InstallDialog::downloadButton() const
{
    return m_buttons->button(QDialogButtonBox::Ok);
}

// Reads the pages back from the container and keeps those of the Java page type, so callers can
// use its methods without casting.
QList<InstallJavaPage*> InstallDialog::pages() const
{
    QList<InstallJavaPage*> result;
    for (BasePage* page : m_container->getPages())
        if (auto* javaPage = dynamic_cast<InstallJavaPage*>(page))
            result.append(javaPage);
    return result;
}

void InstallDialog::setRecommendedMajors(const QStringList& majors)
{
    for (InstallJavaPage* page : pages())
        page->setRecommendedMajors(majors);
}

void InstallDialog::validate(BasePage* page)
{
    auto* javaPage = dynamic_cast<InstallJavaPage*>(page);
    // Both casts give null for a null source, so a missing page, a page of another type and an
    // empty selection all disable the button.
    const bool chosen = javaPage && std::dynamic_pointer_cast<Metadata>(javaPage->selectedBuild());
    downloadButton()->setEnabled(chosen);
}

void InstallDialog::done(int result)
{
    // Cancelling or closing needs no build and goes straight to the base class.
    if (result != QDialog::Accepted) {
        QDialog::done(result);
        return;
    }
    auto* page = dynamic_cast<InstallJavaPage*>(m_container->selectedPage());
    const auto runtime = page ? std::dynamic_pointer_cast<Metadata>(page->selectedBuild()) : MetadataPtr();
    // A double click on a build also accepts the dialog without passing through the Download
    // button, so the choice is tested again. Returning without the base done() leaves the dialog
    // open.
    if (!runtime || !m_metadata)
        return;

    // The download checks the name and stages beside the target, so a refused or failed download leaves an
    // installed runtime of that name alone; nothing here deletes anything.
    const QString target = FS::PathCombine(m_javaFolder, runtime->name());
    // Tolerant parsing lets Qt repair common slips in the address, such as an unencoded space,
    // instead of rejecting it.
    const QUrl url(runtime->url, QUrl::TolerantMode);
    Task::Ptr task;
    // Both task classes take the same arguments, so a new download type needs only its own case
    // that sets `task`; the code after the switch uses it without a null test.
    switch (runtime->downloadType) {
        case DownloadType::Manifest:
            task = makeShared<ManifestDownloadTask>(m_metadata->net(), url, target, runtime->checksumType,
                                                    runtime->checksumHash);
            break;
        case DownloadType::Archive:
            task = makeShared<ArchiveDownloadTask>(m_metadata->net(), url, target, runtime->checksumType,
                                                   runtime->checksumHash);
            break;
        case DownloadType::Unknown:
            CustomMessageBox::selectable(this, tr("Error"), tr("Could not determine Java download type!"),
                                         QMessageBox::Warning)
                ->show();
            // No task exists here, so the dialog stays open and another build can be picked.
            return;
    }
    // The lambda holds a plain pointer because a shared one, stored in the task's own connection,
    // would keep the task alive for good. The pointer is valid whenever the lambda runs, as the
    // task itself is the sender.
    connect(task.get(), &Task::failed, this, [this, failed = task.get()](const QString& reason) {
        // The player has seen this failure already, and declined to try again.
        if (failed->failureAnswered())
            return;
        CustomMessageBox::selectable(this, tr("Error"), tr("Java download failed: %1").arg(reason),
                                     QMessageBox::Warning)
            ->show();
    });
    ProgressDialog progress(this);
    progress.setSkipButton(true, tr("Cancel"));
    progress.execWithTask(task.get());
    // The base method is called directly: accept() would come back into this override and begin
    // another download.
    QDialog::done(QDialog::Accepted);
}
}  // namespace Java
