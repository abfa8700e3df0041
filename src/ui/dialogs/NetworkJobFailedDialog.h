#pragma once

#include <QDialog>
#include <QUrl>

namespace Ui {
class NetworkJobFailedDialog;
}

// Tells which requests of a network job failed and asks whether to retry (accept) or give up (reject).
class NetworkJobFailedDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NetworkJobFailedDialog)
public:
    NetworkJobFailedDialog(const QString& jobName, int attempts, int requests, int failed, QWidget* parent = nullptr);
    ~NetworkJobFailedDialog() override;

    void addFailedRequest(const QUrl& url, const QString& error) const;
    // Another job's failure joins this one: the counts add up and the subject becomes `subject`.
    void addJob(const QString& subject, int attempts, int requests, int failed);

    QString requestCountText() const;

private Q_SLOTS:
    void copyUrl();

private:
    void showCounts();

    Ui::NetworkJobFailedDialog* ui;
    QString m_failText;
    int m_attempts = 0;
    int m_requests = 0;
    int m_failed = 0;
};
