/*
 * Collects the texts and the file selection for a pack export, remembers them per instance, and
 * runs the platform's export task under a progress dialog. The constructor fills the fields from
 * the instance's settings and starts reading the ignore list, which may land later through
 * listLanded(). OK and Cancel both end in done(), which saves the choices and, for OK, asks for a
 * path, builds the request and runs the task. The instance can go while a nested dialog is open,
 * so done() looks at m_instance again after such steps.
 */
#include "ExportPackDialog.h"

#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <utility>

#include "filesystem/FileIgnoreProxy.h"
#include "filesystem/FileTreeModel.h"
#include "filesystem/PathUtils.h"
#include "minecraft/MinecraftInstance.h"
#include "net/FailureText.h"
#include "settings/SettingsObject.h"
#include "tasks/DurableWrites.h"
#include "ui/dialogs/FileTreeOnPool.h"
#include "ui/dialogs/IgnoreListRead.h"
#include "ui/dialogs/UnreadIgnoreListQuestion.h"
#include "ui/framework/CustomMessageBox.h"
#include "ui/framework/ProgressDialog.h"
#include "ui/util/FastFileIconProvider.h"
#include "ui/util/FileDialogs.h"
#include "ui_ExportPackDialog.h"

// The platform must not be null, since it is dereferenced here. m_format is read through
// m_platform because the parameter has already been moved from, and this relies on the class
// declaring m_platform before m_format. A platform without a pack format gets a
// default-constructed one.
ExportPackDialog::ExportPackDialog(MinecraftInstance* instance,
                                   QWidget* parent,
                                   ModPlatform::PlatformRegistry::Entry platform,
                                   const Net::Context& net)
    : QDialog(parent)
    , m_instance(instance)
    , m_ui(std::make_unique<Ui_ExportPackDialog>())
    , m_platform(std::move(platform))
    , m_format(m_platform->packExportFormat().value_or(ModPlatform::PackExportFormat()))
    , m_net(net)
    , m_choosePath([](QWidget* owner, const QString& caption, const QString& proposal, const QString& filter) {
        return FileDialogs::saveFile({owner, caption, proposal, filter});
    })
{
    m_ui->setupUi(this);
    // reject() ends in the overridden done() with Rejected, so a destroyed instance closes the
    // dialog by the same route as Cancel.
    connect(instance, &QObject::destroyed, this, &QDialog::reject);
    SettingsObject* settings = instance->settings();
    m_ui->name->setPlaceholderText(instance->name());
    m_ui->name->setText(settings->get("ExportName").toString());
    m_ui->version->setText(settings->get("ExportVersion").toString());
    m_ui->optionalFiles->setChecked(settings->get("ExportOptionalFiles").toBool());
    // Connected before the stored value is applied below, so that a change of the check box there
    // also switches the memory field.
    connect(m_ui->recommendedMemoryCheckBox, &QCheckBox::toggled, m_ui->recommendedMemory, &QWidget::setEnabled);

    setWindowTitle(tr(m_format.title));
    if (!m_format.asksSummary) {
        m_ui->summaryLabel->hide();
        m_ui->summary->hide();
    }
    if (m_format.asksAuthorAndMemory) {
        // A stored value below 1 means that no memory is recommended. The field then still gets a
        // starting value, the instance's own maximum capped at 12288: 4096 stays 4096, while 16384
        // becomes 12288.
        const int stored = settings->get("ExportRecommendedRAM").toInt();
        if (stored < 1) {
            m_ui->recommendedMemoryCheckBox->setChecked(false);
            m_ui->recommendedMemory->setValue(std::min(settings->get("MaxMemAlloc").toInt(), 12288));
        } else {
            m_ui->recommendedMemoryCheckBox->setChecked(true);
            m_ui->recommendedMemory->setValue(stored);
        }
        m_ui->author->setText(settings->get("ExportAuthor").toString());
    } else {
        m_ui->authorLabel->hide();
        m_ui->author->hide();
        m_ui->recommendedMemoryWidget->hide();
    }
    if (m_format.asksSummary)
        m_ui->summary->setPlainText(settings->get("ExportSummary").toString());
    connect(m_ui->name, &QLineEdit::textEdited, this, &ExportPackDialog::validate);
    connect(m_ui->version, &QLineEdit::textEdited, this, &ExportPackDialog::validate);
    // textEdited fires for typing but not for setText(), so the stored version loaded above has to
    // be checked by hand once.
    validate();

    auto* model = new FileTreeModel(instance->gameRoot(), fileTreeListingOnPool(), this);
    model->setIcons(FastFileIconProvider::byKind());
    const QString root = instance->instanceRoot();
    m_proxy = new FileIgnoreProxy(root, this);
    // The model lists the game folder, but the proxy's paths are relative to the instance root, so
    // the folder names need this prefix. With a game folder "minecraft" under the root, "logs" is
    // entered as "minecraft/logs".
    const QString prefix = QDir(root).relativeFilePath(instance->gameRoot());
    for (const char* folder : {"logs", "crash-reports", ".cache", ".fabric", ".quilt"})
        m_proxy->ignoredPaths().insert(FS::PathCombine(prefix, folder));
    m_proxy->ignoredNames() << ".DS_Store"
                            << "thumbs.db"
                            << "Thumbs.db";
    m_proxy->ignoredSuffixes() << ".pw.toml";
    m_proxy->setSourceModel(model);
    // Connected before the read is started, so that the landing cannot be missed.
    connect(m_proxy, &FileIgnoreProxy::listLanded, this, &ExportPackDialog::listLanded);
    readIgnoreList(m_proxy, ignoreFileName(*instance));
    // By path alone, with no look at the disk: an index folder that is not there leaves nothing out.
    for (const QString& index : instance->resourceIndexFolders())
        m_proxy->ignoredPaths().insert(QDir(root).relativeFilePath(index));

    m_ui->files->setModel(m_proxy);
    // The root's listing starts now, not at the view's first layout.
    model->fetchMore(QModelIndex());
    m_ui->files->sortByColumn(0, Qt::AscendingOrder);
    QHeaderView* header = m_ui->files->header();
    // The mode for the whole header comes first, as it would otherwise overwrite the stretch of
    // column 0. Both need the model set above, since without it the header has no column 0.
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(0, QHeaderView::Stretch);

    m_ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("OK"));
}

ExportPackDialog::~ExportPackDialog() = default;

ModPlatform::PlatformRegistry::Entry ExportPackDialog::exporter(const ModPlatform::PlatformRegistry& platforms,
                                                                ModPlatform::ResourceProvider provider)
{
    // An unregistered provider gives null, so the platform is tested before it is asked for its
    // format.
    auto platform = platforms.find(provider);
    return platform && platform->packExportFormat() ? platform : nullptr;
}

void ExportPackDialog::validate()
{
    // An empty name is no reason to refuse, because done() falls back to the instance's name.
    const bool refused = m_format.needsVersion && m_ui->version->text().isEmpty();
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setDisabled(refused);
}

QString ExportPackDialog::ignoreFileName(const MinecraftInstance& instance)
{
    // ExportInstanceDialog uses the same file with paths relative to the same root, so the two
    // dialogs share one list of left-out files.
    return FS::PathCombine(instance.instanceRoot(), ".packignore");
}

void ExportPackDialog::listLanded()
{
    // From an event of its own: the export asks questions and shows its progress in loops of their own. A close
    // asked for in between counts instead.
    if (!m_acceptWhenListed)
        return;
    // With this dialog as the context object, the queued call is dropped if the dialog is
    // destroyed first. The flag is tested again inside because a done() in between clears it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (std::exchange(m_acceptWhenListed, false))
                done(QDialog::Accepted);
        },
        Qt::QueuedConnection);
}

void ExportPackDialog::saveChoices(bool withList)
{
    // The caller has to make sure that the instance is still there; the pointer is used below
    // without a test.
    MinecraftInstance* instance = m_instance.get();
    if (withList)
        DurableWrites::write(ignoreFileName(*instance), m_proxy->blockedPathsFile());
    SettingsObject* settings = instance->settings();
    settings->set("ExportName", m_ui->name->text());
    settings->set("ExportVersion", m_ui->version->text());
    settings->set("ExportOptionalFiles", m_ui->optionalFiles->isChecked());
    // Fields that the format does not ask for are hidden and their settings stay untouched, so
    // exporting in one format does not blank what was entered for another.
    if (m_format.asksAuthorAndMemory) {
        settings->set("ExportAuthor", m_ui->author->text());
        if (m_ui->recommendedMemoryCheckBox->isChecked())
            settings->set("ExportRecommendedRAM", m_ui->recommendedMemory->value());
        else
            settings->reset("ExportRecommendedRAM");
    }
    if (m_format.asksSummary)
        settings->set("ExportSummary", m_ui->summary->toPlainText());
}

// Returning without QDialog::done() keeps the dialog open. That happens while the list is being
// read, when a question or the file choice is cancelled, and when the export does not succeed.
void ExportPackDialog::done(int result)
{
    // Only the last close asked for counts.
    m_acceptWhenListed = false;
    // Nothing is written into an instance whose folder went.
    if (!m_instance.get()) {
        QDialog::done(QDialog::Rejected);
        return;
    }
    const FileIgnoreProxy::ListState list = m_proxy->listState();
    // Just an accept waits for the list; listLanded() then calls done() again. A cancel goes on at
    // once and saves the texts without the list.
    if (list == FileIgnoreProxy::ListState::Reading && result == QDialog::Accepted) {
        m_acceptWhenListed = true;
        return;
    }
    if (list == FileIgnoreProxy::ListState::Unread && result == QDialog::Accepted) {
        if (!UnreadIgnoreListQuestion::exportEverything(this, ignoreFileName(*m_instance.get())))
            return;
        // The instance can go while the question is open, and saveChoices() below needs it.
        if (!m_instance) {
            QDialog::done(QDialog::Rejected);
            return;
        }
    }
    // A list not read yet, or unreadable, is kept as it is.
    saveChoices(list == FileIgnoreProxy::ListState::Read);
    if (result != QDialog::Accepted) {
        QDialog::done(result);
        return;
    }

    // The fallback name is used for this export but not stored: saveChoices() has already kept the
    // empty text, so a later rename of the instance still shows through. Invalid characters are
    // replaced in the file name alone, and the request keeps the name as typed.
    const QString name = m_ui->name->text().isEmpty() ? m_instance->name() : m_ui->name->text();
    const QString fileName = FS::RemoveInvalidFilenameChars(name, '-');
    const QString proposal = FS::PathCombine(QDir::homePath(), fileName + m_format.suffix);
    // Suffixes ".a" and ".b" give the patterns "*.a *.b", put in parentheses behind the file type
    // as Qt's file filters expect.
    QStringList patterns;
    for (const QString& suffix : m_format.suffixes)
        patterns.append("*" + suffix);
    const QString filter = tr(m_format.fileType) + " (" + patterns.join(' ') + ")";
    QString output = m_choosePath(this, tr("Export %1").arg(name), proposal, filter);
    if (!m_instance.get()) {
        QDialog::done(QDialog::Rejected);
        return;
    }
    // Cancelling the file choice returns to the dialog, with the choices already saved.
    if (output.isEmpty())
        return;
    // A path that ends in one of the accepted suffixes is kept. With ".zip" as the accepted and
    // default suffix, "pack" becomes "pack.zip" and "pack.zip" stays as it is.
    if (std::none_of(m_format.suffixes.cbegin(), m_format.suffixes.cend(),
                     [&output](const QString& suffix) { return output.endsWith(suffix); }))
        output += m_format.suffix;

    ModPlatform::PackExportRequest request;
    request.name = name;
    request.version = m_ui->version->text();
    request.summary = m_format.asksSummary ? m_ui->summary->toPlainText() : QString();
    request.author = m_format.asksAuthorAndMemory ? m_ui->author->text() : QString();
    request.optionalFiles = m_ui->optionalFiles->isChecked();
    request.instance = m_instance.get();
    request.output = output;
    request.filter = m_proxy->fileFilter();
    // 0 is passed when the format does not ask for memory or the box is unchecked, matching the
    // constructor, which reads values below 1 as no recommendation.
    request.recommendedRAM = m_format.asksAuthorAndMemory && m_ui->recommendedMemoryCheckBox->isChecked()
                                 ? m_ui->recommendedMemory->value()
                                 : 0;
    request.concurrentTasks = m_concurrentTasks;
    Task::Ptr task = m_platform->createPackExport(request, m_net);
    if (!task)
        return;
    // The raw pointer is the signal's sender, which the local task pointer keeps through the run.
    // Capturing the shared pointer in the task's own connection would make the task hold itself.
    connect(task.get(), &Task::failed, this, [this, failed = task.get(), name](const QString& reason) {
        if (failed->failureAnswered())
            return;
        QMessageBox* box = CustomMessageBox::selectable(
            this, tr("Error"), Net::doingFailed(tr("Could not export %1").arg(name), reason), QMessageBox::Critical);
        // The box is shown without blocking and outlives this handler, so it deletes itself when
        // closed.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    });
    connect(task.get(), &Task::aborted, this, [this] {
        QMessageBox* box = CustomMessageBox::selectable(
            this, tr("Task aborted"), tr("The task has been aborted by the user."), QMessageBox::Information);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    });

    ProgressDialog progress(this);
    progress.setSkipButton(true, tr("Abort"));
    // A failed or aborted export leaves the dialog open with its fields intact, so the user can
    // change something and try again.
    if (progress.execWithTask(task.get()) == QDialog::Accepted && m_instance.get())
        QDialog::done(QDialog::Accepted);
}
