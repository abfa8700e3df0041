#pragma once

#include <QByteArray>
#include <QDialog>
#include <QIcon>
#include <QString>
#include <QTimer>
#include <memory>

#include "accounts/MinecraftAccount.h"
#include "net/NetJob.h"

class QAction;

namespace Ui {
class ProfileSetupDialog;
}

// Creates the game profile (the player name) of a signed-in account that has none yet. Names are checked
// with the game services a second after the last key; OK creates the profile under the checked name.
class ProfileSetupDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProfileSetupDialog)
public:
    enum class NameStatus { Unchecked, Checking, Free, Refused, Failed };

    // The game services are reached through `net`, which outlives the dialog.
    ProfileSetupDialog(shared_qobject_ptr<MinecraftAccount> account,
                       const Net::Context& net,
                       QWidget* parent = nullptr);
    ~ProfileSetupDialog() override;

    NameStatus nameStatus() const { return m_status; }

private Q_SLOTS:
    void buttonBoxAccepted();
    void buttonBoxRejected();
    void nameEdited(const QString& name);
    void startCheck();
    void checkFinished(QByteArray* response);
    void setupProfileFinished(QByteArray* response);

private:
    void setNameStatus(NameStatus status, const QString& errorString = {});
    void scheduleCheck(const QString& name);
    void checkName(const QString& name);
    void setupProfile(const QString& name);

    const Net::Context& m_net;
    NameStatus m_status = NameStatus::Unchecked;
    shared_qobject_ptr<MinecraftAccount> m_account;
    std::unique_ptr<Ui::ProfileSetupDialog> m_ui;
    QIcon m_goodIcon;
    QIcon m_yellowIcon;
    QIcon m_badIcon;
    QAction* m_validityAction = nullptr;
    QString m_queuedName;
    bool m_checking = false;
    bool m_working = false;
    QString m_checkedName;
    QTimer m_checkTimer;
    Net::NetRequest::Ptr m_checkRequest;
    NetJob::Ptr m_checkJob;
    Net::NetRequest::Ptr m_setupRequest;
    NetJob::Ptr m_setupJob;
};
