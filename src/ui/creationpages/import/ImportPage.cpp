/*
 * Turns the text of one field into an import suggestion. Every change goes through updateState(),
 * which sends web addresses and platform links straight to decide() and has possible local paths
 * looked at on the pool first. decide() then withdraws the suggestion, suggests an archive or
 * address, or hands a platform link to resolveLinkedFile(), which asks the platform for the real
 * download. Extra information set from outside travels with the suggestion only while the field
 * still holds the text it was given for.
 */
#include "ImportPage.h"

#include <QDebug>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrlQuery>

#include "filesystem/PathFacts.h"
#include "modpacks/import/InstanceImportTask.h"
#include "modplatform/PlatformRegistry.h"
#include "net/FailureText.h"
#include "net/NetJob.h"
#include "net/WebAddress.h"
#include "ui/creationpages/NewInstanceSuggestions.h"
#include "ui/creationpages/import/UrlValidator.h"
#include "ui/framework/CustomMessageBox.h"
#include "ui/framework/ProgressDialog.h"
#include "ui/util/FileDialogs.h"
#include "ui/util/PathFieldCheck.h"
#include "ui_ImportPage.h"

namespace {
// Shows the box without waiting for an answer, so callers go on at once; the box deletes itself
// when closed.
void showError(QWidget* parent, const QString& text)
{
    QMessageBox* box =
        CustomMessageBox::selectable(parent, ImportPage::tr("Error"), text, QMessageBox::Critical, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

// Runs away from the window's thread, so it works on the text alone and touches no widget.
ImportPage::LocalLook lookAtLocalPack(const QString& text)
{
    ImportPage::LocalLook look;
    // This looks at the text exactly as typed, while the address below is made from the trimmed
    // text; the two answers can differ.
    look.textNamesFile = FS::lookAtPath(text).exists;
    const QUrl url = QUrl::fromUserInput(text.trimmed());
    if (url.isLocalFile()) {
        // A Modrinth pack is accepted by its file name, "pack.mrpack" for example; other files
        // need a type that lists "zip" among its suffixes.
        look.fileExists = FS::lookAtPath(url.toLocalFile()).exists;
        // The MIME database may read the file's first bytes.
        look.archive = QMimeDatabase().mimeTypeForUrl(url).suffixes().contains("zip") ||
                       QFileInfo(url.toLocalFile()).suffix() == "mrpack";
    }
    return look;
}
}  // namespace

ImportPage::ImportPage(NewInstanceSuggestions* dialog, const PackServices& services, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::ImportPage>()), m_dialog(dialog), m_services(services)
{
    ui->setupUi(this);
    ui->modpackEdit->setValidator(new UrlValidator(ui->modpackEdit));
    // The look's result comes back together with the text it was made for, so decide() never pairs
    // it with newer input.
    m_localCheck = new PathFieldCheck(this, lookAtLocalPack,
                                      [this](const QString& text, const LocalLook& look) { decide(text, look); });
    connect(ui->modpackEdit, &QLineEdit::textChanged, this, [this] { updateState(false); });
    connect(ui->modpackBtn, &QPushButton::clicked, this, &ImportPage::browseForModpack);
}

ImportPage::~ImportPage() = default;

QIcon ImportPage::icon() const
{
    return QIcon::fromTheme("viewfolder");
}

void ImportPage::openedImpl()
{
    updateState(true);
}

void ImportPage::retranslate()
{
    ui->retranslateUi(this);
}

void ImportPage::setUrl(const QString& url)
{
    ui->modpackEdit->setText(url);
    // Changing the text already starts a look with the typing pause; this call skips the pause,
    // and also covers a text that was there before.
    updateState(true);
}

void ImportPage::setExtraInfo(const QMap<QString, QString>& extraInfo)
{
    m_extraInfo = extraInfo;
    // Ties the information to the text now in the field, so setUrl() has to come first; in the
    // other order decide() would drop the information.
    m_extraInfoText = ui->modpackEdit->text().trimmed();
    updateState(true);
}

QUrl ImportPage::modpackUrl() const
{
    const QUrl url(ui->modpackEdit->text());
    // A drive path such as "C:/packs/a.zip" parses with the scheme "c" but has no host, so it's
    // taken as a local file.
    if (url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty())
        return url;
    return QUrl::fromLocalFile(ui->modpackEdit->text());
}

void ImportPage::suggest(const QUrl& url, const QString& name, const QMap<QString, QString>& extraInfo)
{
    qDebug() << "Pack Extra Info" << extraInfo << m_extraInfo;
    m_dialog->setSuggestedPack(name, new InstanceImportTask(m_services, url, false, extraInfo));
    m_dialog->setSuggestedIcon("default");
}

// Takes a copy because a validator may change the text it is given.
bool ImportPage::isAddress(QString text) const
{
    int position = 0;
    return ui->modpackEdit->validator()->validate(text, position) == QValidator::Acceptable;
}

void ImportPage::updateState(bool atOnce)
{
    // A closed page must not replace the suggestion of the open one; openedImpl() catches up.
    if (!isOpened)
        return;
    const QString text = ui->modpackEdit->text();
    // A file address passes the validator too, but it still needs the look at the disk.
    if (isAddress(text) && !QUrl::fromUserInput(text.trimmed()).isLocalFile()) {
        // A look still pending for an older text must not land after this decision and replace it.
        m_localCheck->cancel();
        decide(text, {});
        return;
    }
    // A local file is looked at on the pool; the dialog keeps its suggestion until the look lands.
    if (atOnce)
        m_localCheck->askNow(text);
    else
        m_localCheck->ask(text);
}

void ImportPage::decide(const QString& text, const LocalLook& look)
{
    // A plain path has no scheme and so isn't an address; it gets past this point only if the look
    // found it.
    if (!isAddress(text) && !look.textNamesFile) {
        m_dialog->setSuggestedPack(QString(), nullptr);
        return;
    }
    const QString input = text.trimmed();
    // Extra information names one pack: it must not label another address typed afterwards.
    if (!m_extraInfo.isEmpty() && input != m_extraInfoText) {
        m_extraInfo.clear();
        m_extraInfoText.clear();
    }
    QUrl url = QUrl::fromUserInput(input);

    if (url.isLocalFile()) {
        // Only the last suffix is cut off: "my.pack.zip" suggests the name "my.pack".
        if (look.fileExists && look.archive)
            suggest(url, QFileInfo(url.toLocalFile()).completeBaseName(), m_extraInfo);
        return;
    }
    // Has to come before the web check below, which would turn a platform's own link scheme away.
    if (const auto platform =
            m_services.platforms ? m_services.platforms->findByFileLinkScheme(url.scheme()) : nullptr) {
        resolveLinkedFile(platform, url);
        return;
    }
    // The ending is 9 characters long: "files/12?client=y" becomes "files/12/file".
    if (input.endsWith("?client=y"))
        url = QUrl::fromUserInput(input.chopped(9) + "/file");
    // Only the web is fetched: anything else would fail the import before its first request anyway.
    if (!Net::isWebAddress(url)) {
        m_dialog->setSuggestedPack(QString(), nullptr);
        return;
    }
    // Decoded first, so that "My%20Pack.zip" suggests "My Pack".
    suggest(url, QFileInfo(url.fileName(QUrl::FullyDecoded)).completeBaseName(), m_extraInfo);
}

void ImportPage::resolveLinkedFile(const ModPlatform::PlatformRegistry::Entry& platform, const QUrl& url)
{
    const QUrlQuery query(url);
    // value(0) gives an empty string for a missing item, which the check below turns away.
    const QString addonId = query.allQueryItemValues("addonId").value(0);
    const QString fileId = query.allQueryItemValues("fileId").value(0);
    if (addonId.isEmpty() || fileId.isEmpty() || !m_services.net) {
        qDebug() << "Invalid" << platform->id() << "link:" << url;
        return;
    }
    auto [job, response] = platform->lookUpLinkedFile(*m_services.net, {addonId, fileId});
    if (!job) {
        qDebug() << "Invalid" << platform->id() << "link:" << url;
        return;
    }
    // The handler holds a plain pointer to the job: a shared one, stored in the job's own
    // connection, would keep the job alive forever.
    connect(job.get(), &Task::failed, this,
            [this, failed = job.get(), name = platform->readableName()](const QString& reason) {
                // A failure the player declined to retry has been shown already.
                if (!failed->failureAnswered())
                    showError(this, Net::doingFailed(tr("Could not look up the %1 file").arg(name), reason));
            });
    connect(job.get(), &Task::succeeded, this, [this, platform, response = response, addonId, fileId] {
        qDebug() << "Returned" << platform->id() << "file Json:\n" << *response;
        QString error;
        const std::optional<ModPlatform::IndexedVersion> file = platform->readLinkedFile(*response, &error);
        if (!file) {
            showError(this, error);
            return;
        }
        const QString fileName = file->fileName;
        // The look-up takes zip files only, so a linked ".mrpack" is refused although a local one
        // is accepted.
        if (!fileName.endsWith(".zip")) {
            showError(this, tr("This url isn't a valid modpack !"));
            return;
        }
        // Only a web address: the answer must not make the import open a local file of the server's choosing.
        const QUrl download(file->downloadUrl);
        if (!Net::isWebAddress(download)) {
            showError(this,
                      tr("The modpack %1 is blocked for third-parties! Please download it manually.").arg(fileName));
            return;
        }
        QString name = file->displayName;
        if (name.isEmpty())
            name = QFileInfo(download.fileName()).completeBaseName();
        // The ids come from the link itself, not from the page's extra information, so they always
        // belong to this file.
        m_dialog->setSuggestedPack(name, new InstanceImportTask(m_services, download, false,
                                                                {{"pack_id", addonId}, {"pack_version_id", fileId}}));
        m_dialog->setSuggestedIcon("default");
    });
    // Both handlers are connected before the dialog gets the job, so even a job that ends at once
    // is answered.
    ProgressDialog progress(this);
    progress.setSkipButton(true, tr("Abort"));
    progress.execWithTask(job.get());
}

void ImportPage::browseForModpack()
{
    // Fixed patterns: asking the MIME database loads it, on the click that opens the dialog.
    const QString filters = tr("Supported files") + " (*.zip *.mrpack);;" + tr("Zip archive") + " (*.zip);;" +
                            tr("Modrinth pack") + " (*.mrpack)";
    const QUrl chosen = FileDialogs::openFileUrl({this, tr("Choose modpack"), {}, filters}, modpackUrl());
    if (!chosen.isValid())
        return;
    // Setting the text is enough: its change signal leads to updateState(), as typing would.
    ui->modpackEdit->setText(chosen.isLocalFile() ? chosen.toLocalFile() : chosen.toString());
}
