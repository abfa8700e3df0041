#include "OtherLogsPage.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>
#include <memory>
#include <utility>

#include "filesystem/FileErrorText.h"
#include "filesystem/FileOperations.h"
#include "filesystem/PathUtils.h"
#include "instances/BaseInstance.h"
#include "instances/ConsoleLimits.h"
#include "logs/LogFileReader.h"
#include "logs/LogModel.h"
#include "platform/WorkPool.h"
#include "tasks/GuardedPoolRun.h"
#include "tasks/PoolWork.h"
#include "tasks/SerialPoolQueue.h"
#include "ui/framework/BasePageContainer.h"
#include "ui/logs/ConsoleFont.h"
#include "ui/logs/LogFormatProxyModel.h"
#include "ui/logs/LogSearch.h"
#include "ui/logs/LogView.h"
#include "ui/util/GuiUtil.h"

namespace {
constexpr int MaxFilesInText = 5;

// The log files relative to the base folder: folder after folder, newest first in each. Reads the folders.
QStringList listLogFiles(const QString& basePath, const QStringList& searchPaths)
{
    const QDir base(basePath);
    QStringList paths;
    for (const QString& searchPath : searchPaths) {
        const QDir dir(searchPath);
        QStringList filters{"*.log", "*.log.gz"};
        if (searchPath != basePath)
            filters << "*.txt";
        const QStringList entries = dir.entryList(filters, QDir::Files | QDir::Readable, QDir::Time);
        for (const QString& entry : entries)
            paths << base.relativeFilePath(dir.absoluteFilePath(entry));
    }
    return paths;
}

// Whether `entry` of the base folder is the file the launcher is writing now. Looks at the disk for links.
bool isLiveLogEntry(const QString& basePath, const QString& liveLogFile, const QString& entry)
{
    if (liveLogFile.isEmpty())
        return false;
    const QFileInfo file(FS::PathCombine(basePath, entry));
    const QFileInfo live(liveLogFile);
    return file.absoluteFilePath() == live.absoluteFilePath() ||
           (file.exists() && file.canonicalFilePath() == live.canonicalFilePath());
}

// The listed entry that is the launcher's current log, found by its path or else through links; told with the
// listing, so that a choice needs no look at the disk of its own.
QString liveEntryOf(const QString& basePath, const QString& liveLogFile, const QStringList& entries)
{
    if (liveLogFile.isEmpty())
        return {};
    const QString live = QFileInfo(liveLogFile).absoluteFilePath();
    for (const QString& entry : entries) {
        if (QFileInfo(FS::PathCombine(basePath, entry)).absoluteFilePath() == live)
            return entry;
    }
    for (const QString& entry : entries) {
        if (isLiveLogEntry(basePath, liveLogFile, entry))
            return entry;
    }
    return {};
}

// Trash first, delete when the trash refuses; empty when it went, else why not.
QString removeEntry(const QString& basePath, const QString& entry)
{
    const QString path = FS::PathCombine(basePath, entry);
    if (FS::trash(path))
        return {};
    QFile file(path);
    if (file.remove())
        return {};
    qWarning() << "Unable to delete" << path << ":" << file.errorString();
    return FS::fileErrorText(file);
}

// A file read on the pool. The model is dropped with the outcome unless the page takes it.
struct ReadOutcome
{
    std::unique_ptr<LogModel> model;
    LogFileReader::Result result;
    // A file chosen from the listing that went since.
    bool gone = false;
};
}  // namespace

OtherLogsPage::OtherLogsPage(QString id, QString displayName, QString helpPage, Services services, QWidget* parent)
    : QWidget(parent)
    , m_id(std::move(id))
    , m_displayName(std::move(displayName))
    , m_helpPage(std::move(helpPage))
    , m_services(std::move(services))
    , m_instance(m_services.instance)
{
    if (m_instance) {
        m_basePath = m_instance->gameRoot();
        m_logSearchPaths = m_instance->getLogFileSearchPaths();
        m_services.settings = m_instance->globalSettings();
    } else {
        m_basePath = m_services.dataRoot;
        m_logSearchPaths = {FS::PathCombine(m_services.dataRoot, "logs")};
    }
    buildForm();
    m_proxy = new LogFormatProxyModel(this);
    m_proxy->setColors(m_services.colors);

    if (m_instance) {
        m_model = new LogModel(this);
        m_trackLogCheckbox->hide();
    } else {
        m_model = m_services.launcherLog;
    }
    m_proxy->setFont(consoleFont(m_services.settings));
    m_text->setModel(m_proxy);
    if (m_instance)
        applyLimits(m_model, limits());
    else if (m_model)
        modelStateToUI();
    m_proxy->setSourceModel(m_model);

    LogSearch::connect(this, m_text, m_searchBar, m_findButton);
}

OtherLogsPage::~OtherLogsPage()
{
    // The view must let go of the proxy before the page's children go, in whatever order.
    m_text->setModel(nullptr);
}

void OtherLogsPage::buildForm()
{
    setObjectName("OtherLogsPage");
    resize(657, 538);
    auto* outer = new QGridLayout(this);
    outer->setObjectName("gridLayout_2");
    auto* inner = new QGridLayout();
    inner->setObjectName("gridLayout");
    const auto button = [this](const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        return b;
    };

    auto* first = new QHBoxLayout();
    first->setObjectName("horizontalLayout");
    m_selectLogBox = new QComboBox(this);
    m_selectLogBox->setObjectName("selectLogBox");
    m_selectLogBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    first->addWidget(m_selectLogBox);
    m_btnDelete = button("btnDelete");
    m_btnClean = button("btnClean");
    first->addWidget(m_btnDelete);
    first->addWidget(m_btnClean);
    inner->addLayout(first, 0, 0);

    auto* second = new QHBoxLayout();
    second->setObjectName("horizontalLayout1");
    const auto checkBox = [this, second](const char* name) {
        auto* box = new QCheckBox(this);
        box->setObjectName(name);
        box->setChecked(true);
        second->addWidget(box);
        return box;
    };
    m_trackLogCheckbox = checkBox("trackLogCheckbox");
    m_wrapCheckbox = checkBox("wrapCheckbox");
    m_colorCheckbox = checkBox("colorCheckbox");
    second->addStretch();
    m_btnCopy = button("btnCopy");
    m_btnPaste = button("btnPaste");
    m_btnReload = button("btnReload");
    second->addWidget(m_btnCopy);
    second->addWidget(m_btnPaste);
    second->addWidget(m_btnReload);
    inner->addLayout(second, 1, 0);
    outer->addLayout(inner, 0, 0, 1, 5);

    m_text = new LogView(this);
    m_text->setObjectName("text");
    m_text->setEnabled(false);
    m_text->setReadOnly(true);
    m_text->setUndoRedoEnabled(false);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse |
                                    Qt::LinksAccessibleByKeyboard);
    outer->addWidget(m_text, 1, 0, 1, 5);

    m_searchBar = new QLineEdit(this);
    m_searchBar->setObjectName("searchBar");
    outer->addWidget(m_searchBar, 2, 0, 1, 2);
    m_findButton = button("findButton");
    outer->addWidget(m_findButton, 2, 2);
    auto* line = new QFrame(this);
    line->setObjectName("line");
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    outer->addWidget(line, 2, 3);
    m_btnBottom = button("btnBottom");
    outer->addWidget(m_btnBottom, 2, 4);

    QWidget* order[] = {m_selectLogBox, m_btnReload,     m_btnCopy, m_btnPaste,  m_btnDelete, m_btnClean,
                        m_wrapCheckbox, m_colorCheckbox, m_text,    m_searchBar, m_findButton};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    retranslate();
    connect(m_selectLogBox, &QComboBox::currentIndexChanged, this, &OtherLogsPage::selectLogBoxCurrentIndexChanged);
    connect(m_btnReload, &QAbstractButton::clicked, this, &OtherLogsPage::btnReloadClicked);
    connect(m_btnPaste, &QAbstractButton::clicked, this, &OtherLogsPage::btnPasteClicked);
    connect(m_btnCopy, &QAbstractButton::clicked, this, &OtherLogsPage::btnCopyClicked);
    connect(m_btnDelete, &QAbstractButton::clicked, this, &OtherLogsPage::btnDeleteClicked);
    connect(m_btnClean, &QAbstractButton::clicked, this, &OtherLogsPage::btnCleanClicked);
    connect(m_btnBottom, &QAbstractButton::clicked, this, &OtherLogsPage::btnBottomClicked);
    connect(m_trackLogCheckbox, &QAbstractButton::clicked, this, &OtherLogsPage::trackLogCheckboxClicked);
    connect(m_wrapCheckbox, &QAbstractButton::clicked, this, &OtherLogsPage::wrapCheckboxClicked);
    connect(m_colorCheckbox, &QAbstractButton::clicked, this, &OtherLogsPage::colorCheckboxClicked);
}

void OtherLogsPage::retranslate()
{
    m_btnDelete->setText(tr("&Delete Selected"));
    m_btnDelete->setToolTip(tr("Delete the selected log"));
    m_btnClean->setText(tr("Delete &All"));
    m_btnClean->setToolTip(tr("Delete all the logs"));
    m_trackLogCheckbox->setText(tr("Keep updating"));
    m_wrapCheckbox->setText(tr("Wrap lines"));
    m_colorCheckbox->setText(tr("Color lines"));
    m_btnCopy->setText(tr("&Copy"));
    m_btnCopy->setToolTip(tr("Copy the whole log into the clipboard"));
    m_btnPaste->setText(tr("&Upload"));
    m_btnPaste->setToolTip(tr("Upload the log to the paste service configured in preferences"));
    const bool live = !m_instance && m_currentFile.isEmpty();
    m_btnReload->setText(live ? tr("Clear") : tr("&Reload"));
    m_btnReload->setToolTip(live ? tr("Clear the log") : tr("Reload the contents of the log from the disk"));
    m_searchBar->setPlaceholderText(tr("Search"));
    m_findButton->setText(tr("&Find"));
    m_btnBottom->setText(tr("&Bottom"));
    m_btnBottom->setToolTip(tr("Scroll all the way to bottom"));
}

OtherLogsPage::Limits OtherLogsPage::limits() const
{
    Limits limits;
    SettingsObject* settings = m_instance ? m_instance->settings() : m_services.settings;
    if (settings) {
        limits.maxLines = getConsoleMaxLines(settings);
        limits.stopOnOverflow = shouldStopOnConsoleOverflow(settings);
    }
    limits.overflowMessage = tr("Cannot display this log since the log length surpassed %1 lines.");
    return limits;
}

void OtherLogsPage::applyLimits(LogModel* model, const Limits& limits)
{
    if (limits.maxLines) {
        model->setMaxLines(*limits.maxLines);
        model->setStopOnOverflow(limits.stopOnOverflow);
    }
    model->setOverflowMessage(limits.overflowMessage.arg(model->getMaxLines()));
}

void OtherLogsPage::openedImpl()
{
    m_watches = std::make_unique<WatcherHold<Platform::FolderWatches>>();
    connect(m_watches->get(), &Platform::FolderWatches::folderChanged, this, &OtherLogsPage::populateSelectLogBox);
    populateSelectLogBox();
}

void OtherLogsPage::closedImpl()
{
    // The watches go at once; their descriptor is closed once the kernel settled their removal.
    m_watches.reset();
}

bool OtherLogsPage::isLiveLogFile(const QString& entry) const
{
    // Decided by the listing, which may look at the disk.
    return !entry.isEmpty() && entry == m_liveEntry;
}

void OtherLogsPage::populateSelectLogBox()
{
    // Asks that come while the folders are read are answered by one more reading after it.
    if (m_listing) {
        m_relistAsked = true;
        return;
    }
    m_listing = true;
    // Handed back through the application, which outlives the page: nobody waits for a slow disk.
    // A folder made since the last listing is watched from this one on.
    std::shared_ptr<Platform::FolderWatches::Set> watches = m_watches ? m_watches->get()->set() : nullptr;
    runOnPool(
        Platform::workPool(), QCoreApplication::instance(),
        [base = m_basePath, searchPaths = m_logSearchPaths, live = m_services.liveLogFile,
         watches = std::move(watches)]() mutable {
            if (watches) {
                for (const QString& folder : Platform::FolderWatches::add(*watches, searchPaths))
                    qDebug() << "Started watching" << folder;
                // The descriptor is not held past the listing.
                watches.reset();
            }
            const QStringList files = listLogFiles(base, searchPaths);
            return std::make_pair(files, liveEntryOf(base, live, files));
        },
        [page = QPointer<OtherLogsPage>(this)](const std::pair<QStringList, QString>& listing) {
            if (page)
                page->showListing(listing.first, listing.second);
        });
}

void OtherLogsPage::showListing(const QStringList& files, const QString& liveEntry)
{
    m_listing = false;
    m_liveEntry = liveEntry;
    // What changed meanwhile is listed next; this listing shows until then.
    if (std::exchange(m_relistAsked, false))
        QMetaObject::invokeMethod(this, &OtherLogsPage::populateSelectLogBox, Qt::QueuedConnection);
    const QString previous = m_currentFile;
    {
        const QSignalBlocker blocker(m_selectLogBox);
        m_selectLogBox->clear();
        if (!m_instance)
            m_selectLogBox->addItem(tr("Current logs"));
        m_selectLogBox->addItems(files);
    }
    if (!previous.isEmpty()) {
        const int found = m_selectLogBox->findText(previous, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (found >= 0) {
            const QSignalBlocker blocker(m_selectLogBox);
            m_selectLogBox->setCurrentIndex(found);
            setControlsEnabled(true);
            return;
        }
        setControlsEnabled(false);
    } else if (!m_instance) {
        const QSignalBlocker blocker(m_selectLogBox);
        m_selectLogBox->setCurrentIndex(0);
        setControlsEnabled(true);
    }
    selectLogBoxCurrentIndexChanged(m_selectLogBox->currentIndex());
}

void OtherLogsPage::selectLogBoxCurrentIndexChanged(int index)
{
    if (!m_instance && index == 0) {
        m_currentFile.clear();
        reload();
        setControlsEnabled(true);
        return;
    }
    // Every entry but the first of the launcher's page came from a listing; one that went since is told by the
    // read.
    const QString file = index >= 0 ? m_selectLogBox->itemText(index) : QString();
    if (!file.isEmpty()) {
        m_currentFile = file;
        read(ChosenFileGone::ClearQuietly);
        setControlsEnabled(true);
        return;
    }
    clearChoice();
}

void OtherLogsPage::clearChoice()
{
    ++m_readRequest;
    m_currentFile.clear();
    m_text->clear();
    setControlsEnabled(false);
}

void OtherLogsPage::setControlsEnabled(bool enabled)
{
    if (m_instance) {
        m_btnDelete->setEnabled(enabled);
        m_btnClean->setEnabled(enabled);
    } else if (!m_currentFile.isEmpty()) {
        m_btnReload->setText(tr("&Reload"));
        m_btnReload->setToolTip(tr("Reload the contents of the log from the disk"));
        m_btnDelete->setEnabled(enabled && !isLiveLogFile(m_currentFile));
        m_btnClean->setEnabled(enabled);
        m_trackLogCheckbox->setEnabled(false);
    } else {
        m_btnReload->setText(tr("Clear"));
        m_btnReload->setToolTip(tr("Clear the log"));
        m_btnDelete->setEnabled(false);
        m_btnClean->setEnabled(false);
        m_trackLogCheckbox->setEnabled(enabled);
    }
    m_btnReload->setEnabled(enabled);
    m_btnCopy->setEnabled(enabled);
    m_btnPaste->setEnabled(enabled);
    m_text->setEnabled(enabled);
}

void OtherLogsPage::showMessage(const QString& text)
{
    m_text->document()->setDefaultFont(m_proxy->getFont());
    m_text->setPlainText(text);
}

void OtherLogsPage::reload()
{
    read(ChosenFileGone::Report);
}

void OtherLogsPage::read(ChosenFileGone whenGone)
{
    const quint64 request = ++m_readRequest;
    if (m_currentFile.isEmpty()) {
        if (m_instance) {
            setControlsEnabled(false);
            return;
        }
        replaceFileModel(m_services.launcherLog);
        m_text->setModel(m_proxy);
        m_text->scrollToBottom();
        UIToModelState();
        setControlsEnabled(true);
        return;
    }

    // The reader tells a file too big to show before it reads anything.
    const QString path = FS::PathCombine(m_basePath, m_currentFile);
    m_text->clear();
    m_text->setModel(nullptr);
    const auto leveling = m_instance ? LogFileReader::Leveling::Game : LogFileReader::Leveling::Launcher;
    // Up to 64 MiB inflated and split into lines: read on the pool into a model of the worker's own, which
    // then moves to the page's thread.
    // Handed back through the application, which outlives the page: the page may be gone by then. The outcome
    // travels along, so a model nobody takes is freed on the page's thread.
    runOnPool(
        Platform::workPool(), QCoreApplication::instance(),
        [path, leveling, modelLimits = limits(), gui = thread(), whenGone] {
            auto outcome = std::make_shared<ReadOutcome>();
            if (whenGone == ChosenFileGone::ClearQuietly && !QFileInfo::exists(path)) {
                outcome->gone = true;
                return outcome;
            }
            outcome->model = std::make_unique<LogModel>();
            applyLimits(outcome->model.get(), modelLimits);
            outcome->result = LogFileReader::read(path, outcome->model.get(), leveling);
            outcome->model->moveToThread(gui);
            return outcome;
        },
        [page = QPointer<OtherLogsPage>(this), request, path](const std::shared_ptr<ReadOutcome>& outcome) {
            if (!page || page->m_readRequest != request)
                return;
            if (outcome->gone)
                page->clearChoice();
            else
                page->showRead(outcome->model.release(), outcome->result, path);
        });
}

void OtherLogsPage::showRead(LogModel* model, const LogFileReader::Result& result, const QString& path)
{
    model->setParent(this);
    replaceFileModel(model);
    switch (result.status) {
        case LogFileReader::Result::OpenFailed: {
            setControlsEnabled(false);
            m_btnReload->setEnabled(true);
            const QString file = m_currentFile;
            m_currentFile.clear();
            m_text->setModel(m_proxy);
            QMessageBox::critical(this, tr("Error"), tr("Unable to open %1 for reading: %2").arg(file, result.error));
            return;
        }
        case LogFileReader::Result::TooBig:
            m_text->setModel(m_proxy);
            showMessage(tr("The file (%1) is too big. You may want to open it in a viewer optimized for large files.")
                            .arg(QFileInfo(path).fileName()));
            return;
        case LogFileReader::Result::ReadFailed:
            showMessage(tr("The file (%1) encountered an error when reading: %2.")
                            .arg(QFileInfo(path).fileName(), result.error));
            return;
        case LogFileReader::Result::Ok:
            break;
    }
    m_text->setModel(m_proxy);
    m_text->scrollToBottom();
    UIToModelState();
    if (!m_instance)
        setControlsEnabled(true);
}

void OtherLogsPage::replaceFileModel(LogModel* model)
{
    // A file model of the launcher page is the page's own; the launcher's live log is not.
    LogModel* previous = m_model != m_services.launcherLog && m_model != model ? m_model : nullptr;
    m_model = model;
    m_proxy->setSourceModel(m_model);
    delete previous;
}

void OtherLogsPage::modelStateToUI()
{
    m_text->setWordWrap(m_model->wrapLines());
    m_wrapCheckbox->setChecked(m_model->wrapLines());
    m_text->setColorLines(m_model->colorLines());
    m_colorCheckbox->setChecked(m_model->colorLines());
    m_trackLogCheckbox->setChecked(!m_model->suspended());
}

void OtherLogsPage::UIToModelState()
{
    if (!m_model)
        return;
    m_model->setLineWrap(m_wrapCheckbox->isChecked());
    m_model->setColorLines(m_colorCheckbox->isChecked());
    m_model->suspend(!m_trackLogCheckbox->isChecked());
}

void OtherLogsPage::btnReloadClicked()
{
    if (m_instance || !m_currentFile.isEmpty()) {
        reload();
        return;
    }
    if (m_model)
        m_model->clear();
    if (m_container)
        m_container->refreshContainer();
}

// The lines of the shown log, or the short message shown in their stead. The lines are the model's: the view may
// still be filling, or hold a few lines the model already dropped.
struct OtherLogsPage::ShownText
{
    QStringList lines;
    QString message;

    QString joined() const { return lines.isEmpty() ? message : GuiUtil::joinedLogLines(lines); }
};

OtherLogsPage::ShownText OtherLogsPage::shownText() const
{
    if (m_text->model() && m_model && m_model->rowCount() > 0)
        return {m_model->lines(), {}};
    return {{}, m_text->toPlainText()};
}

// The shown text is taken at the click and made ready on the pool, for the clipboard or the upload. A click while
// that runs is ignored: the text being made is already the one shown, and a second upload would stack its
// dialogs.
void OtherLogsPage::btnPasteClicked()
{
    if (m_uploading)
        return;
    m_uploading = true;
    GuiUtil::startLogUpload(
        this, {m_services.settings, m_services.net}, m_currentFile.isEmpty() ? displayName() : m_currentFile,
        [shown = shownText()] { return shown.joined(); },
        [this](const std::optional<QString>&) { m_uploading = false; });
}

void OtherLogsPage::btnCopyClicked()
{
    if (m_copying)
        return;
    m_copying = true;
    runOnPoolFor(
        this, [shown = shownText()] { return GuiUtil::anonymisedLogText(shown.joined()); },
        [this](const QString& text) {
            m_copying = false;
            QGuiApplication::clipboard()->setText(text);
        });
}

void OtherLogsPage::btnDeleteClicked()
{
    if (m_currentFile.isEmpty() || isLiveLogFile(m_currentFile)) {
        setControlsEnabled(false);
        return;
    }
    const QString entry = m_currentFile;
    const QPointer<OtherLogsPage> page(this);
    const auto answer = QMessageBox::question(this, tr("Confirm Deletion"),
                                              tr("You are about to delete \"%1\".\nThis may be permanent and it "
                                                 "will be gone from the logs folder.\n\nAre you sure?")
                                                  .arg(entry),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (!page || answer != QMessageBox::Yes)
        return;
    // The trash move writes a record and renames: on the pool, behind any removal asked before.
    auto error = std::make_shared<QString>();
    m_removals.run(
        this,
        [base = m_basePath, entry, error] {
            *error = removeEntry(base, entry);
            return error->isEmpty();
        },
        [this, entry, error](bool removed) {
            if (!removed)
                QMessageBox::critical(this, tr("Error"), tr("Unable to delete %1: %2").arg(entry, *error));
        });
}

void OtherLogsPage::btnCleanClicked()
{
    // Listed on the pool, asked about here once the list came, removed on the pool.
    runOnPool(
        Platform::workPool(), QCoreApplication::instance(),
        [base = m_basePath, searchPaths = m_logSearchPaths, live = m_services.liveLogFile] {
            QStringList files = listLogFiles(base, searchPaths);
            // The launcher keeps writing its current log; removing it would lose the rest of this run's log.
            files.removeIf([&](const QString& entry) { return isLiveLogEntry(base, live, entry); });
            return files;
        },
        [page = QPointer<OtherLogsPage>(this)](const QStringList& files) {
            if (page)
                page->askToClean(files);
        });
}

void OtherLogsPage::askToClean(const QStringList& files)
{
    if (files.isEmpty())
        return;
    const QPointer<OtherLogsPage> page(this);
    QMessageBox question(QMessageBox::Question, tr("Confirm Cleanup"), QString(), QMessageBox::Ok | QMessageBox::Cancel,
                         this);
    question.setDefaultButton(QMessageBox::Ok);
    question.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    if (files.size() > MaxFilesInText) {
        question.setText(tr("Are you sure you want to delete all log files?"));
        question.setDetailedText(files.join('\n'));
    } else {
        question.setText(tr("Are you sure you want to delete all these files?\n%1").arg(files.join('\n')));
    }
    if (question.exec() != QMessageBox::Ok || !page)
        return;

    // A trash move per file: on the pool, behind any removal asked before.
    auto remaining = std::make_shared<QStringList>();
    m_removals.run(
        this,
        [base = m_basePath, files, remaining] {
            for (const QString& entry : files) {
                qDebug() << "Deleting log" << FS::PathCombine(base, entry);
                if (!removeEntry(base, entry).isEmpty())
                    remaining->append(entry);
            }
            return remaining->isEmpty();
        },
        [this, remaining](bool) { showCleanFailures(*remaining); });
}

void OtherLogsPage::showCleanFailures(const QStringList& remaining)
{
    if (remaining.isEmpty())
        return;
    QMessageBox failure(QMessageBox::Critical, tr("Error"), QString(), QMessageBox::Ok, this);
    failure.setDefaultButton(QMessageBox::Ok);
    if (remaining.size() > MaxFilesInText) {
        failure.setText(tr("Couldn't delete some files!"));
        failure.setDetailedText(remaining.join('\n'));
    } else {
        failure.setText(tr("Couldn't delete some files:\n%1").arg(remaining.join('\n')));
    }
    failure.exec();
}

void OtherLogsPage::btnBottomClicked()
{
    m_text->scrollToBottom();
}

void OtherLogsPage::trackLogCheckboxClicked(bool checked)
{
    if (m_model)
        m_model->suspend(!checked);
}

void OtherLogsPage::wrapCheckboxClicked(bool checked)
{
    m_text->setWordWrap(checked);
    if (m_model)
        m_model->setLineWrap(checked);
    m_text->scrollToBottom();
}

void OtherLogsPage::colorCheckboxClicked(bool checked)
{
    m_text->setColorLines(checked);
    if (m_model)
        m_model->setColorLines(checked);
    m_text->scrollToBottom();
}
