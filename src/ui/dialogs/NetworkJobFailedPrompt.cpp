/*
 * Finds or opens the dialog for the failing host, adds the failed requests to it and connects the
 * job's answer to its closing. Jobs that share a dialog each have their own connection, so one
 * click answers them all.
 */
#include "NetworkJobFailedPrompt.h"

#include <QCoreApplication>
#include <QDebug>

#include "ui/dialogs/NetworkJobFailedDialog.h"

namespace {
// The first failed request stands for the whole job. Jobs without failed requests share the empty
// host as their key.
QString hostOf(const Net::RetryQuestion& question)
{
    return question.failed.isEmpty() ? QString() : question.failed.first().url.host();
}

// What the job was doing, in the player's words: its own name is a developer's.
QString subjectFor(const QString& host)
{
    if (host.isEmpty())
        return QCoreApplication::translate("NetworkJobFailedPrompt", "downloading files");
    return QCoreApplication::translate("NetworkJobFailedPrompt", "downloading from %1").arg(host);
}
}  // namespace

void NetworkJobFailedPrompt::ask(const Net::RetryQuestion& question, QObject* context, std::function<void(bool)> answer)
{
    qWarning() << "Network job" << question.jobName << "failed:" << question.failed.size() << "of" << question.requests
               << "requests";
    const QString host = hostOf(question);
    // Null for a new host and also once the earlier dialog was deleted, so stale entries need no
    // removal.
    QPointer<NetworkJobFailedDialog> dialog = m_openByHost.value(host);
    // A dialog that has answered is only waiting to be deleted.
    if (dialog && dialog->isVisible()) {
        dialog->addJob(subjectFor(host), question.attempts, question.requests, int(question.failed.size()));
    } else {
        dialog = new NetworkJobFailedDialog(subjectFor(host), question.attempts, question.requests,
                                            int(question.failed.size()));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        m_openByHost.insert(host, dialog);
        dialog->open();
    }
    for (const Net::FailedRequest& request : question.failed)
        dialog->addFailedRequest(request.url, request.error);
    // If `context` is destroyed first, the connection goes with it and the answer is not called.
    QObject::connect(dialog, &QDialog::finished, context,
                     [answer = std::move(answer)](int result) { answer(result == QDialog::Accepted); });
}
