#pragma once

#include <QFileDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <utility>

// The one place file dialogs are made. Qt's dialog reads its remembered state when made and writes it back
// (a locked, synced settings file) when destroyed: made per use, that write lands on the GUI thread right after
// the player clicks. These dialogs are made once and kept for the process instead, and reset before every use
// so nothing of one use carries into the next; their state is written once, at the end of the application.
namespace FileDialogs {
struct Request
{
    Request(QWidget* parent,
            QString caption,
            QString start = {},
            QString filter = {},
            QFileDialog::Options options = {})
        : parent(parent)
        , caption(std::move(caption))
        , start(std::move(start))
        , filter(std::move(filter))
        , options(options)
    {}

    QWidget* parent;  // the dialog is modal over this widget's window
    QString caption;
    QString start;   // a folder to start in, or a file to propose (its folder is opened, its name selected)
    QString filter;  // name filters, ";;" between them; empty shows every file
    QFileDialog::Options options;
};

QString openFile(const Request& request);
QStringList openFiles(const Request& request);
QString saveFile(const Request& request);
QString folder(const Request& request);
// For pickers whose start is a URL; the chosen file comes back as a URL.
QUrl openFileUrl(const Request& request, const QUrl& start);
// Lets the kept dialogs go, each writing its state as it goes; a dialog still lent goes when given back. For the
// end of the application, once its windows are hidden and nobody waits on those writes.
void dropKept();

// Lends a kept dialog, reset and shown over the window of `parent`, for callers that set it up themselves (sidebar,
// filters, mode, folder); it goes back to the kept ones when the lease ends.
class Lease
{
public:
    Lease(QWidget* parent, const QString& caption);
    ~Lease();
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    QFileDialog& dialog() { return *m_dialog; }
    // Runs the dialog, modal; false when it was cancelled or the widget that asked went meanwhile.
    bool exec();

private:
    QPointer<QFileDialog> m_dialog;
    QMetaObject::Connection m_askerGoes;
};
}  // namespace FileDialogs
