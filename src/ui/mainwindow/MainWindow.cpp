#include "MainWindow.h"

#include <QCloseEvent>
#include <QDebug>
#include <QMessageBox>
#include <QUrlQuery>

#include "app/BuildConfig.h"
#include "app/gui/Application.h"
#include "settings/SettingsObject.h"

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(BuildConfig.displayName);
    resize(800, 600);
}

void MainWindow::processURLs(const QList<QUrl>& urls)
{
    QStringList notImported;
    for (const QUrl& url : urls) {
        if (url.scheme() == BuildConfig.binaryName) {
            QVariantMap reply;
            for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
                reply.insert(key, value);
            if (auto* application = qobject_cast<Application*>(QCoreApplication::instance()))
                emit application->oauthReplyRecieved(reply);
            continue;
        }
        qWarning() << "Cannot import" << url.toString() << ": importing is not available in this launcher build yet";
        notImported << url.toString();
    }
    if (notImported.isEmpty())
        return;
    auto* box = new QMessageBox(QMessageBox::Warning, tr("Import not available"),
                                tr("This version of the launcher cannot import instances, packs or resources yet. "
                                   "Nothing was imported from:\n%1")
                                    .arg(notImported.join('\n')),
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    auto* application = qobject_cast<Application*>(QCoreApplication::instance());
    if (SettingsObject* settings = application ? application->settings() : nullptr) {
        settings->set("MainWindowState", QString::fromUtf8(saveState(0).toBase64()));
        settings->set("MainWindowGeometry", QString::fromUtf8(saveGeometry().toBase64()));
    }
    event->accept();
    emit isClosing();
}
