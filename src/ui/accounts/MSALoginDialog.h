#pragma once

#include <QColor>
#include <QDialog>
#include <QSize>
#include <QUrl>
#include <memory>

#include "accounts/AuthFlow.h"
#include "accounts/MinecraftAccount.h"

class QPainter;
class QPushButton;
class QStackedWidget;
class SignInReplyRoute;
namespace Ui {
class MSALoginDialog;
}  // namespace Ui

// Draws a QR symbol of the text, centred in at most 80 % of the area; the rest is left as the quiet zone.
void paintQR(QPainter& painter, QSize size, const QString& text, QColor colour);

// Adds a Microsoft account: the browser sign-in and the device-code sign-in run at once, and the first to
// succeed signs the account in. The loser is stopped by the account, so it keeps no listener open.
class MSALoginDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MSALoginDialog)
public:
    // The sign-in services are reached through `net` (not owned; null: the sign-in fails as unreachable).
    // `consoleFontFamily` is the font of the code; empty for the system's fixed-pitch font. `route` (not
    // owned, may be null) brings the browser's reply through the launcher's URL scheme.
    explicit MSALoginDialog(const Net::Context* net,
                            QWidget* parent = nullptr,
                            const QString& consoleFontFamily = {},
                            SignInReplyRoute* route = nullptr);
    ~MSALoginDialog() override;

    // The signed-in account, or null when the sign-in failed or was cancelled.
    static MinecraftAccount::Ptr newAccount(const Net::Context* net,
                                            QWidget* parent,
                                            const QString& consoleFontFamily = {},
                                            SignInReplyRoute* route = nullptr);

    int exec() override;
    // Where the device-code area sends the player (with the code for the short page), as in the QR symbol.
    QString qrText() const { return m_qrText; }

private Q_SLOTS:
    void onAuthFlowStatus(QString status);
    void onDeviceFlowStatus(QString status);
    void authorizeWithBrowser(const QUrl& url);
    void authorizeWithBrowserWithExtra(QString url, QString code, int expiresIn);
    void onTaskFailed(QString reason);
    void onFlowAborted();

private:
    void connectFlow(AuthFlow* flow, void (MSALoginDialog::*onStatus)(QString));
    QPushButton* cancelButton() const;
    void showPage(QStackedWidget* stack, int page);
    // Whether one of the two sign-ins has succeeded; the other one's end is then no end of the dialog.
    bool signInWon() const;

    const Net::Context* m_net;
    SignInReplyRoute* m_route;
    MinecraftAccount::Ptr m_account;
    AuthFlow::Ptr m_deviceFlow;
    AuthFlow::Ptr m_browserFlow;
    QUrl m_url;
    QString m_qrText;
    std::unique_ptr<Ui::MSALoginDialog> ui;
};
