#include "ui/util/FileDialogs.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QWindow>

namespace {
// What a dialog holds when made (Qt restores part of it from its settings); every use starts from it.
struct Defaults
{
    QList<QUrl> sidebar;
    QDir::Filters filter;
    QFileDialog::ViewMode viewMode = QFileDialog::Detail;
    QStringList history;
    // The labels that no mode changes.
    QString lookInLabel;
    QString fileTypeLabel;
};

struct Kept
{
    QList<QFileDialog*> idle;
    Defaults defaults;
    bool made = false;
    bool quitting = false;
};

Kept& kept()
{
    static Kept state;
    return state;
}

QFileDialog* takeDialog()
{
    Kept& state = kept();
    if (!state.idle.isEmpty())
        return state.idle.takeLast();
    auto* dialog = new QFileDialog;
    if (!state.made) {
        state.made = true;
        state.defaults = {dialog->sidebarUrls(),
                          dialog->filter(),
                          dialog->viewMode(),
                          dialog->history(),
                          dialog->labelText(QFileDialog::LookIn),
                          dialog->labelText(QFileDialog::FileType)};
    }
    return dialog;
}

void giveBack(QFileDialog* dialog)
{
    if (kept().quitting)
        delete dialog;
    else
        kept().idle.append(dialog);
}

void reset(QFileDialog& dialog, const QString& caption)
{
    const Defaults& defaults = kept().defaults;
    dialog.setWindowTitle(caption);
    // A cleared label is the dialog's own again: the modes set below bring back the name's and the buttons', and
    // a language change the others'.
    for (const auto label : {QFileDialog::FileName, QFileDialog::Accept, QFileDialog::Reject})
        dialog.setLabelText(label, {});
    if (dialog.labelText(QFileDialog::LookIn) != defaults.lookInLabel ||
        dialog.labelText(QFileDialog::FileType) != defaults.fileTypeLabel) {
        dialog.setLabelText(QFileDialog::LookIn, {});
        dialog.setLabelText(QFileDialog::FileType, {});
        QEvent relabel(QEvent::LanguageChange);
        QCoreApplication::sendEvent(&dialog, &relabel);
    }
    dialog.setOptions({});
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!dialog.mimeTypeFilters().isEmpty())
        dialog.setMimeTypeFilters({});
    // An empty list would keep the previous use's filter on the folder view.
    dialog.setNameFilter(QFileDialog::tr("All Files (*)"));
    dialog.setHistory(defaults.history);
    dialog.setDefaultSuffix({});
    dialog.setSidebarUrls(defaults.sidebar);
    dialog.setFilter(defaults.filter);
    dialog.setViewMode(defaults.viewMode);
    // The dialog has no call to clear a selection: the name typed or picked last time stays in this field.
    if (auto* name = dialog.findChild<QLineEdit*>("fileNameEdit"))
        name->clear();
}

// A folder picker never proposes a name: a folder that is not there, typed in for the player, would be refused
// by the dialog at the first click.
void setStart(QFileDialog& dialog, const QString& start, bool proposeName)
{
    if (start.isEmpty())
        return;
    const QFileInfo info(start);
    if (info.isDir()) {
        dialog.setDirectory(info.absoluteFilePath());
        return;
    }
    if (QFileInfo(info.absolutePath()).isDir())
        dialog.setDirectory(info.absolutePath());
    if (proposeName)
        dialog.selectFile(info.fileName());
}

QStringList run(const FileDialogs::Request& request, QFileDialog::FileMode mode, QFileDialog::AcceptMode accept)
{
    FileDialogs::Lease lease(request.parent, request.caption);
    QFileDialog& dialog = lease.dialog();
    dialog.setOptions(request.options);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    if (!request.filter.isEmpty())
        dialog.setNameFilter(request.filter);
    setStart(dialog, request.start, mode != QFileDialog::Directory);
    if (!lease.exec())
        return {};
    return lease.dialog().selectedFiles();
}
}  // namespace

namespace FileDialogs {
Lease::Lease(QWidget* parent, const QString& caption) : m_dialog(takeDialog())
{
    reset(*m_dialog, caption);
    QWidget* window = parent ? parent->window() : nullptr;
    if (!window)
        return;
    // Never made a child: a window that goes would take the dialog along, and its destructor writes. It stands
    // over the window instead, and is cancelled when the widget that asked goes.
    m_dialog->winId();
    if (QWindow* over = window->windowHandle())
        m_dialog->windowHandle()->setTransientParent(over);
    m_dialog->move(window->geometry().center() - m_dialog->rect().center());
    QFileDialog* dialog = m_dialog;
    m_askerGoes = QObject::connect(parent, &QObject::destroyed, dialog, [dialog] { dialog->reject(); });
}

Lease::~Lease()
{
    QObject::disconnect(m_askerGoes);
    if (!m_dialog)
        return;
    if (QWindow* handle = m_dialog->windowHandle())
        handle->setTransientParent(nullptr);
    giveBack(m_dialog);
}

bool Lease::exec()
{
    if (!m_dialog)
        return false;
    const bool accepted = m_dialog->exec() == QDialog::Accepted;
    return accepted && m_dialog;
}

QString openFile(const Request& request)
{
    return run(request, QFileDialog::ExistingFile, QFileDialog::AcceptOpen).value(0);
}

QStringList openFiles(const Request& request)
{
    return run(request, QFileDialog::ExistingFiles, QFileDialog::AcceptOpen);
}

QString saveFile(const Request& request)
{
    return run(request, QFileDialog::AnyFile, QFileDialog::AcceptSave).value(0);
}

QString folder(const Request& request)
{
    Request asked = request;
    // As Qt's own folder picker: files are not shown beside the folders.
    asked.options |= QFileDialog::ShowDirsOnly;
    return run(asked, QFileDialog::Directory, QFileDialog::AcceptOpen).value(0);
}

void dropKept()
{
    Kept& state = kept();
    state.quitting = true;
    qDeleteAll(state.idle);
    state.idle.clear();
}

QUrl openFileUrl(const Request& request, const QUrl& start)
{
    Lease lease(request.parent, request.caption);
    QFileDialog& dialog = lease.dialog();
    dialog.setOptions(request.options);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!request.filter.isEmpty())
        dialog.setNameFilter(request.filter);
    if (start.isLocalFile())
        setStart(dialog, start.toLocalFile(), true);
    else if (start.isValid())
        dialog.setDirectoryUrl(start);
    if (!lease.exec())
        return {};
    return dialog.selectedUrls().value(0);
}
}  // namespace FileDialogs
