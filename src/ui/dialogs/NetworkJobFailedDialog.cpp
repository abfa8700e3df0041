/*
 * Adds up the counts of one or more failed jobs, sums them up in one sentence and lists the failed
 * requests below it. The constructor feeds its own job through addJob(), so the first job and
 * later ones take the same path. Accepting or rejecting only closes the dialog with that result;
 * acting on it is left to whoever listens.
 */
#include "NetworkJobFailedDialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>

#include "ui_NetworkJobFailedDialog.h"

NetworkJobFailedDialog::NetworkJobFailedDialog(const QString& jobName,
                                               int attempts,
                                               int requests,
                                               int failed,
                                               QWidget* parent)
    : QDialog(parent), ui(new Ui::NetworkJobFailedDialog)
{
    ui->setupUi(this);
    setWindowIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    // The label's text is a template with a place for the subject. It is saved before addJob()
    // overwrites the label, so that later jobs can fill it afresh.
    m_failText = ui->failLabel->text();
    addJob(jobName, attempts, requests, failed);

    ui->detailsTable->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    ui->detailsTable->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    ui->detailsTable->setSelectionMode(QAbstractItemView::ExtendedSelection);

    auto* copy = new QShortcut(QKeySequence::Copy, ui->detailsTable);
    // Lets the copy shortcut work wherever the focus is in this window, not just in the table.
    copy->setContext(Qt::WindowShortcut);
    connect(copy, &QShortcut::activated, this, &NetworkJobFailedDialog::copyUrl);
    QPushButton* copyButton = ui->dialogButtonBox->addButton(tr("Copy URL"), QDialogButtonBox::ActionRole);
    connect(copyButton, &QPushButton::clicked, this, &NetworkJobFailedDialog::copyUrl);
    connect(ui->dialogButtonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->dialogButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

NetworkJobFailedDialog::~NetworkJobFailedDialog()
{
    // The Ui object is no QObject child of the dialog and has to be deleted by hand; the widgets
    // it points to belong to the dialog.
    delete ui;
}

void NetworkJobFailedDialog::addJob(const QString& subject, int attempts, int requests, int failed)
{
    ui->failLabel->setText(m_failText.arg(subject));
    // Attempts take the maximum while the other counts add up: 4 of 10 failed after 3 attempts,
    // joined by 6 of 6 after 5, gives 10 of 16 after 5.
    m_attempts = qMax(m_attempts, attempts);
    m_requests += requests;
    m_failed += failed;
    showCounts();
}

void NetworkJobFailedDialog::showCounts()
{
    // The wording follows the share that failed: of 10 requests, 4 failures read as "4 have
    // failed", 5 as "only 5 succeeded", and 10 as "All 10".
    if (m_requests == m_failed)
        ui->requestCountLabel->setText(
            tr("All %1 requests have failed after %2 attempts").arg(m_failed).arg(m_attempts));
    else if (m_failed < m_requests / 2)
        ui->requestCountLabel->setText(
            tr("Out of %1 requests, %2 have failed after %3 attempts").arg(m_requests).arg(m_failed).arg(m_attempts));
    else
        ui->requestCountLabel->setText(tr("Out of %1 requests, only %2 succeeded after %3 attempts")
                                           .arg(m_requests)
                                           .arg(m_requests - m_failed)
                                           .arg(m_attempts));
}

QString NetworkJobFailedDialog::requestCountText() const
{
    return ui->requestCountLabel->text();
}

void NetworkJobFailedDialog::addFailedRequest(const QUrl& url, const QString& error) const
{
    // A user name or password in the URL is dropped here, which covers copying too, as copyUrl()
    // reads this cell.
    auto* item = new QTreeWidgetItem(ui->detailsTable, {url.toString(QUrl::RemoveUserInfo), error});
    // The first entry becomes current and thereby selected, so copying works without a click.
    if (!ui->detailsTable->currentItem())
        ui->detailsTable->setCurrentItem(item);
}

void NetworkJobFailedDialog::copyUrl()
{
    // Gives one index per selected row, in the URL column. With no selection the clipboard keeps
    // its content.
    const QModelIndexList rows = ui->detailsTable->selectionModel()->selectedRows(0);
    if (rows.isEmpty())
        return;
    QStringList urls;
    for (const QModelIndex& row : rows)
        urls.append(row.data().toString());
    QGuiApplication::clipboard()->setText(urls.join('\n'));
}
