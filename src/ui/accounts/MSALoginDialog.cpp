#include "MSALoginDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QPixmap>
#include <QtDebug>

#include "platform/DesktopServices.h"
#include "ui/accounts/LibQrencode.h"
#include "ui/util/DesktopLinks.h"
#include "ui_MSALoginDialog.h"

namespace {
// The identity platform's short device-login page, which takes the code as "otc".
constexpr auto shortDeviceLoginPage = "https://www.microsoft.com/link";
}  // namespace

void paintQR(QPainter& painter, QSize size, const QString& text, QColor colour)
{
    const QByteArray data = text.toUtf8();
    const LibQrencode::Functions* qrencode = LibQrencode::functions();
    QRcode* code = qrencode ? qrencode->QRcode_encodeString(data.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1) : nullptr;
    if (!code) {
        qWarning() << "Unable to encode" << text << "as QR code";
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const int n = code->width;
    const double s = std::min(size.width() / n, size.height() / n) * 0.8;
    const double ox = (size.width() - s * n) / 2;
    const double oy = (size.height() - s * n) / 2;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            if (code->data[y * n + x] & 1)
                painter.drawRect(QRectF(x * s + ox, y * s + oy, s, s));
        }
    }
    qrencode->QRcode_free(code);
}

MSALoginDialog::MSALoginDialog(const Net::Context* net,
                               QWidget* parent,
                               const QString& consoleFontFamily,
                               SignInReplyRoute* route)
    : QDialog(parent), m_net(net), m_route(route), ui(std::make_unique<Ui::MSALoginDialog>())
{
    ui->setupUi(this);
    DesktopLinks::openWebLinks(ui->qrMessage);
    cancelButton()->setText(tr("Cancel"));
    QFont font =
        consoleFontFamily.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont(consoleFontFamily);
    font.setPixelSize(QFontInfo(ui->code->font()).pixelSize());
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setBold(true);
    ui->code->setFont(font);

    connect(ui->copyCode, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(ui->code->text()); });
    connect(ui->loginButton, &QPushButton::clicked, this, [this] {
        if (!m_url.isValid())
            return;
        // Without a browser the player can still paste the address.
        const QString address = m_url.toString();
        const auto copy = [address] { QApplication::clipboard()->setText(address); };
        if (!DesktopServices::openUrl(m_url, this, copy))
            copy();
    });
}

MSALoginDialog::~MSALoginDialog() = default;

void MSALoginDialog::connectFlow(AuthFlow* flow, void (MSALoginDialog::*onStatus)(QString))
{
    connect(flow, &Task::failed, this, &MSALoginDialog::onTaskFailed);
    connect(flow, &Task::succeeded, this, &QDialog::accept);
    connect(flow, &Task::aborted, this, &MSALoginDialog::onFlowAborted);
    connect(flow, &Task::status, this, onStatus);
    connect(flow, &AuthFlow::authorizeWithBrowser, this, &MSALoginDialog::authorizeWithBrowser);
    connect(flow, &AuthFlow::authorizeWithBrowserWithExtra, this, &MSALoginDialog::authorizeWithBrowserWithExtra);
    connect(cancelButton(), &QPushButton::clicked, flow, &AuthFlow::abort);
}

int MSALoginDialog::exec()
{
    m_account = MinecraftAccount::createBlankMSA();
    m_account->setSignInReplyRoute(m_route);
    m_account->setSignInNetwork(m_net);
    // The account holds both flows: whichever succeeds first stops the other, listener and polling included.
    const MinecraftAccount::SignInFlows flows = m_account->loginEitherWay();
    m_browserFlow = flows.browser;
    m_deviceFlow = flows.deviceCode;
    connectFlow(m_browserFlow.get(), &MSALoginDialog::onAuthFlowStatus);
    connectFlow(m_deviceFlow.get(), &MSALoginDialog::onDeviceFlowStatus);
    QMetaObject::invokeMethod(m_browserFlow.get(), &Task::start, Qt::QueuedConnection);
    QMetaObject::invokeMethod(m_deviceFlow.get(), &Task::start, Qt::QueuedConnection);
    return QDialog::exec();
}

MinecraftAccount::Ptr MSALoginDialog::newAccount(const Net::Context* net,
                                                 QWidget* parent,
                                                 const QString& consoleFontFamily,
                                                 SignInReplyRoute* route)
{
    MSALoginDialog dialog(net, parent, consoleFontFamily, route);
    if (dialog.exec() == QDialog::Accepted)
        return dialog.m_account;
    return nullptr;
}

void MSALoginDialog::showPage(QStackedWidget* stack, int page)
{
    stack->setCurrentIndex(page);
    stack->adjustSize();
    stack->updateGeometry();
    adjustSize();
}

void MSALoginDialog::onAuthFlowStatus(QString text)
{
    showPage(ui->stackedWidget2, 0);
    ui->status2->setText(text);
}

void MSALoginDialog::onDeviceFlowStatus(QString text)
{
    showPage(ui->stackedWidget, 0);
    ui->status->setText(text);
}

void MSALoginDialog::authorizeWithBrowser(const QUrl& url)
{
    showPage(ui->stackedWidget2, 1);
    ui->loginButton->setToolTip(QString("<div style='width: 200px;'>%1</div>").arg(url.toString()));
    m_url = url;
}

void MSALoginDialog::authorizeWithBrowserWithExtra(QString url, QString codeText, int)
{
    showPage(ui->stackedWidget, 1);
    const QString link = QString("<a href=\"%1\">%2</a>").arg(url, url);
    if (url == shortDeviceLoginPage && !codeText.isEmpty())
        url += QString("?otc=%1").arg(codeText);
    ui->code->setText(codeText);
    m_qrText = url;
    QPixmap pixmap(150, 150);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    paintQR(painter, QSize(150, 150), url, Qt::black);
    painter.end();
    ui->qr->setPixmap(pixmap);
    ui->qrMessage->setText(tr("Open %1 or scan the QR and enter the above code if needed.").arg(link));
}

bool MSALoginDialog::signInWon() const
{
    return (m_browserFlow && m_browserFlow->wasSuccessful()) || (m_deviceFlow && m_deviceFlow->wasSuccessful());
}

void MSALoginDialog::onFlowAborted()
{
    // The account stops the losing flow before the winner's success arrives here: that is no cancel.
    if (signInWon())
        return;
    reject();
}

void MSALoginDialog::onTaskFailed(QString reason)
{
    // However the loser ends, the winner's success is on its way to accept().
    if (signInWon())
        return;
    for (const AuthFlow::Ptr& flow : {m_browserFlow, m_deviceFlow}) {
        if (!flow)
            continue;
        disconnect(flow.get(), nullptr, nullptr, nullptr);
        disconnect(cancelButton(), &QPushButton::clicked, flow.get(), &AuthFlow::abort);
        // The attempt is over: the other sign-in must not keep its listener open or keep polling.
        if (flow->isRunning())
            flow->abort();
    }
    showPage(ui->stackedWidget, 0);
    QString html;
    for (const QString& line : reason.split('\n')) {
        if (line.isEmpty())
            html += "<br />";
        else
            html += QString("<font color='red'>%1</font><br />").arg(line);
    }
    ui->status->setText(html);
    const AuthFlow::Ptr shown = m_browserFlow && !m_browserFlow->failReason().isEmpty() ? m_browserFlow : m_deviceFlow;
    if (shown)
        ui->loadingLabel->setText(shown->getStatusText());
    connect(cancelButton(), &QPushButton::clicked, this, &QDialog::reject);
}

QPushButton* MSALoginDialog::cancelButton() const
{
    return ui->buttonBox->button(QDialogButtonBox::Cancel);
}
