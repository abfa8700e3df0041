#pragma once

#include <QWidget>
#include <memory>
#include <optional>

#include "logs/LogFileReader.h"
#include "platform/FolderWatches.h"
#include "tasks/SerialPoolQueue.h"
#include "tasks/WatcherHold.h"
#include "ui/framework/BasePage.h"

class BaseInstance;
class LogFormatProxyModel;
class LogModel;
class LogView;
class QCheckBox;
class QComboBox;
class QLineEdit;
namespace Net {
class Context;
}  // namespace Net
class QPushButton;
class SettingsObject;
struct LogColors;

// Lists the log files of an instance or of the launcher and shows one at a time, levelled and coloured.
// The launcher's list starts with its live in-memory log.
class OtherLogsPage final : public QWidget, public BasePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OtherLogsPage)
public:
    // Nothing here is owned. With an instance the rest but `colors` is taken from it.
    struct Services
    {
        BaseInstance* instance = nullptr;
        const LogColors* colors = nullptr;
        SettingsObject* settings = nullptr;  // the global settings, for the launcher's logs
        const Net::Context* net = nullptr;   // carries the uploads; null: a private one
        LogModel* launcherLog = nullptr;     // the launcher's live log
        QString dataRoot;                    // the launcher's data folder
        QString liveLogFile;                 // the file the launcher is writing now; never deleted
    };

    OtherLogsPage(QString id, QString displayName, QString helpPage, Services services, QWidget* parent = nullptr);
    ~OtherLogsPage() override;

    QString id() const override { return m_id; }
    QString displayName() const override { return m_displayName; }
    QIcon icon() const override { return QIcon::fromTheme("log"); }
    QString helpPage() const override { return m_helpPage; }
    void retranslate() override;
    void openedImpl() override;
    void closedImpl() override;

    LogView* view() const { return m_text; }

public Q_SLOTS:
    // Lists the files on the pool; the box shows them once they came.
    void populateSelectLogBox();
    void selectLogBoxCurrentIndexChanged(int index);
    void reload();

private Q_SLOTS:
    void btnReloadClicked();
    void btnPasteClicked();
    void btnCopyClicked();
    void btnDeleteClicked();
    void btnCleanClicked();
    void btnBottomClicked();
    void trackLogCheckboxClicked(bool checked);
    void wrapCheckboxClicked(bool checked);
    void colorCheckboxClicked(bool checked);

private:
    // The console limits as read from the settings on the GUI thread, to be applied to a model anywhere.
    struct Limits
    {
        std::optional<int> maxLines;  // none without settings: the model keeps its own
        bool stopOnOverflow = false;
        QString overflowMessage;  // %1 is the model's line limit
    };

    void buildForm();
    void setControlsEnabled(bool enabled);
    void modelStateToUI();
    void UIToModelState();
    Limits limits() const;
    static void applyLimits(LogModel* model, const Limits& limits);
    // Shows `model` and frees the file model it replaces.
    void replaceFileModel(LogModel* model);
    // Shows a file read on the pool; `model` becomes the page's.
    void showRead(LogModel* model, const LogFileReader::Result& result, const QString& path);
    void showMessage(const QString& text);
    // What the view shows, taken at a click to be joined on the pool.
    struct ShownText;
    ShownText shownText() const;
    bool isLiveLogFile(const QString& entry) const;
    // What a read of a chosen file that went since the listing does.
    enum class ChosenFileGone { ClearQuietly, Report };
    void read(ChosenFileGone whenGone);
    void clearChoice();
    // `files` are the listed ones relative to the base folder: folder after folder, newest first in each.
    // `liveEntry`: the entry that is the launcher's current log, if any.
    void showListing(const QStringList& files, const QString& liveEntry);
    void askToClean(const QStringList& files);
    void showCleanFailures(const QStringList& remaining);

    QString m_id;
    QString m_displayName;
    QString m_helpPage;
    Services m_services;
    BaseInstance* m_instance;
    QString m_basePath;
    QStringList m_logSearchPaths;
    QString m_currentFile;
    // The listed entry that is the launcher's current log.
    QString m_liveEntry;
    // The search folders' watches while the page shows; the listing on the pool adds them, so showing the page
    // never waits for the kernel to look a folder up.
    std::unique_ptr<WatcherHold<Platform::FolderWatches>> m_watches;
    LogFormatProxyModel* m_proxy = nullptr;
    LogModel* m_model = nullptr;
    // Counts reloads, so that a file read that a newer reload overtook is dropped when it ends.
    quint64 m_readRequest = 0;
    bool m_listing = false;
    bool m_relistAsked = false;
    // Trash moves and removals, in the order asked.
    SerialPoolQueue m_removals;

    QComboBox* m_selectLogBox = nullptr;
    QPushButton* m_btnDelete = nullptr;
    QPushButton* m_btnClean = nullptr;
    QCheckBox* m_trackLogCheckbox = nullptr;
    QCheckBox* m_wrapCheckbox = nullptr;
    QCheckBox* m_colorCheckbox = nullptr;
    QPushButton* m_btnCopy = nullptr;
    QPushButton* m_btnPaste = nullptr;
    QPushButton* m_btnReload = nullptr;
    LogView* m_text = nullptr;
    bool m_copying = false;
    bool m_uploading = false;
    QLineEdit* m_searchBar = nullptr;
    QPushButton* m_findButton = nullptr;
    QPushButton* m_btnBottom = nullptr;
};
