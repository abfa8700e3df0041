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

    QString requestCountText() const;

private Q_SLOTS:
    void copyUrl();

private:
    Ui::NetworkJobFailedDialog* ui;
};
