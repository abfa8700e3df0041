#include "NetworkJobFailedPrompt.h"

#include "ui/dialogs/NetworkJobFailedDialog.h"

void NetworkJobFailedPrompt::ask(const Net::RetryQuestion& question, QObject* context, std::function<void(bool)> answer)
{
    auto* dialog =
        new NetworkJobFailedDialog(question.jobName, question.attempts, question.requests, int(question.failed.size()));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    for (const Net::FailedRequest& request : question.failed)
        dialog->addFailedRequest(request.url, request.error);
    QObject::connect(dialog, &QDialog::finished, context,
                     [answer = std::move(answer)](int result) { answer(result == QDialog::Accepted); });
    dialog->open();
}
