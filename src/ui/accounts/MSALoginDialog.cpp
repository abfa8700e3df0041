#include "MSALoginDialog.h"

#include <qrencode.h>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtDebug>

#include "platform/DesktopServices.h"

namespace {
// The identity platform's short device-login page, which takes the code as "otc".
constexpr auto shortDeviceLoginPage = "https://www.microsoft.com/link";

QLabel* makeLabel(QWidget* parent, const char* name, int pointSize = 0, bool bold = false)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    if (pointSize > 0) {
        QFont font = label->font();
        font.setPointSize(pointSize);
        font.setBold(bold);
        label->setFont(font);
    }
    return label;
}

// A stack's "Please wait..." page: the big label over the status label.
QWidget* makeLoadingPage(QStackedWidget* stack, QLabel** loading, QLabel** status, const char* statusName)
{
    auto* page = new QWidget(stack);
    auto* layout = new QVBoxLayout(page);
    layout->addStretch();
    *loading = makeLabel(page, statusName == QByteArray("status") ? "loadingLabel" : "loadingLabel2", 16, true);
    (*loading)->setText(MSALoginDialog::tr("Please wait..."));
    layout->addWidget(*loading);
    *status = makeLabel(page, statusName);
    (*status)->setText(MSALoginDialog::tr("Status"));
    layout->addWidget(*status);
    layout->addStretch();
    stack->addWidget(page);
    return page;
}
}  // namespace

void paintQR(QPainter& painter, QSize size, const QString& text, QColor colour)
{
    const QByteArray data = text.toUtf8();
    QRcode* code = QRcode_encodeString(data.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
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
    QRcode_free(code);
}

MSALoginDialog::MSALoginDialog(const Net::Context* net,
                               QWidget* parent,
                               const QString& consoleFontFamily,
                               SignInReplyRoute* route)
    : QDialog(parent), m_net(net), m_route(route)
{
    setupUi();
    QFont font =
        consoleFontFamily.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont(consoleFontFamily);
    font.setPixelSize(QFontInfo(code->font()).pixelSize());
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setBold(true);
    code->setFont(font);

    connect(copyCode, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(code->text()); });
    connect(loginButton, &QPushButton::clicked, this, [this] {
        if (!m_url.isValid())
            return;
        if (!DesktopServices::openUrl(m_url))
            QApplication::clipboard()->setText(m_url.toString());
    });
}

MSALoginDialog::~MSALoginDialog() = default;

void MSALoginDialog::setupUi()
{
    setObjectName("MSALoginDialog");
    setWindowTitle(tr("Add Microsoft Account"));
    resize(440, 447);
    setMinimumHeight(430);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName("verticalLayout_6");

    stackedWidget2 = new QStackedWidget(this);
    stackedWidget2->setObjectName("stackedWidget2");
    QLabel* loadingLabel2 = nullptr;
    makeLoadingPage(stackedWidget2, &loadingLabel2, &status2, "status2");
    auto* buttonPage = new QWidget(stackedWidget2);
    buttonPage->setObjectName("mpPage1");
    auto* buttonRow = new QHBoxLayout(buttonPage);
    loginButton = new QPushButton(tr("Sign in with Microsoft"), buttonPage);
    loginButton->setObjectName("loginButton");
    loginButton->setMinimumSize(250, 40);
    loginButton->setDefault(true);
    buttonRow->addStretch();
    buttonRow->addWidget(loginButton);
    buttonRow->addStretch();
    stackedWidget2->addWidget(buttonPage);
    stackedWidget2->setCurrentIndex(1);
    layout->addWidget(stackedWidget2);

    auto* orRow = new QHBoxLayout();
    for (int i = 0; i < 3; ++i) {
        if (i == 1) {
            QLabel* orLabel = makeLabel(this, "orLabel", 16);
            orLabel->setText(tr("Or"));
            orRow->addWidget(orLabel);
            continue;
        }
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        orRow->addWidget(line);
    }
    layout->addLayout(orRow);

    stackedWidget = new QStackedWidget(this);
    stackedWidget->setObjectName("stackedWidget");
    makeLoadingPage(stackedWidget, &loadingLabel, &status, "status");
    auto* codePage = new QWidget(stackedWidget);
    codePage->setObjectName("mpPage");
    auto* codeLayout = new QVBoxLayout(codePage);
    auto* qrRow = new QHBoxLayout();
    qr = makeLabel(codePage, "qr");
    qr->setFixedSize(150, 150);
    qr->setScaledContents(true);
    qrRow->addStretch();
    qrRow->addWidget(qr);
    qrRow->addStretch();
    codeLayout->addLayout(qrRow);
    auto* codeRow = new QHBoxLayout();
    code = makeLabel(codePage, "code", 30, true);
    code->setWordWrap(false);
    code->setCursor(Qt::IBeamCursor);
    code->setTextInteractionFlags(Qt::TextBrowserInteraction);
    code->setText("CODE");
    copyCode = new QPushButton(codePage);
    copyCode->setObjectName("copyCode");
    copyCode->setFlat(true);
    copyCode->setIcon(QIcon::fromTheme("copy"));
    copyCode->setIconSize(QSize(22, 22));
    copyCode->setToolTip(tr("Copy code to clipboard"));
    codeRow->addStretch();
    codeRow->addWidget(code);
    codeRow->addWidget(copyCode);
    codeRow->addStretch();
    codeLayout->addLayout(codeRow);
    qrMessage = makeLabel(codePage, "qrMessage");
    qrMessage->setOpenExternalLinks(true);
    qrMessage->setTextInteractionFlags(Qt::TextBrowserInteraction);
    qrMessage->setText(tr("Info"));
    codeLayout->addWidget(qrMessage);
    stackedWidget->addWidget(codePage);
    stackedWidget->setCurrentIndex(1);
    layout->addWidget(stackedWidget);

    auto* buttonBox = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    buttonBox->setObjectName("buttonBox");
    cancelButton = buttonBox->button(QDialogButtonBox::Cancel);
    cancelButton->setText(tr("Cancel"));
    layout->addWidget(buttonBox);
}

void MSALoginDialog::connectFlow(AuthFlow* flow, void (MSALoginDialog::*onStatus)(QString))
{
    connect(flow, &Task::failed, this, &MSALoginDialog::onTaskFailed);
    connect(flow, &Task::succeeded, this, &QDialog::accept);
    connect(flow, &Task::aborted, this, &MSALoginDialog::onFlowAborted);
    connect(flow, &Task::status, this, onStatus);
    connect(flow, &AuthFlow::authorizeWithBrowser, this, &MSALoginDialog::authorizeWithBrowser);
    connect(flow, &AuthFlow::authorizeWithBrowserWithExtra, this, &MSALoginDialog::authorizeWithBrowserWithExtra);
    connect(cancelButton, &QPushButton::clicked, flow, &AuthFlow::abort);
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
    showPage(stackedWidget2, 0);
    status2->setText(text);
}

void MSALoginDialog::onDeviceFlowStatus(QString text)
{
    showPage(stackedWidget, 0);
    status->setText(text);
}

void MSALoginDialog::authorizeWithBrowser(const QUrl& url)
{
    showPage(stackedWidget2, 1);
    loginButton->setToolTip(QString("<div style='width: 200px;'>%1</div>").arg(url.toString()));
    m_url = url;
}

void MSALoginDialog::authorizeWithBrowserWithExtra(QString url, QString codeText, int)
{
    showPage(stackedWidget, 1);
    const QString link = QString("<a href=\"%1\">%2</a>").arg(url, url);
    if (url == shortDeviceLoginPage && !codeText.isEmpty())
        url += QString("?otc=%1").arg(codeText);
    code->setText(codeText);
    m_qrText = url;
    QPixmap pixmap(150, 150);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    paintQR(painter, QSize(150, 150), url, Qt::black);
    painter.end();
    qr->setPixmap(pixmap);
    qrMessage->setText(tr("Open %1 or scan the QR and enter the above code if needed.").arg(link));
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
        disconnect(cancelButton, &QPushButton::clicked, flow.get(), &AuthFlow::abort);
        // The attempt is over: the other sign-in must not keep its listener open or keep polling.
        if (flow->isRunning())
            flow->abort();
    }
    showPage(stackedWidget, 0);
    QString html;
    for (const QString& line : reason.split('\n')) {
        if (line.isEmpty())
            html += "<br />";
        else
            html += QString("<font color='red'>%1</font><br />").arg(line);
    }
    status->setText(html);
    const AuthFlow::Ptr shown = m_browserFlow && !m_browserFlow->failReason().isEmpty() ? m_browserFlow : m_deviceFlow;
    if (shown)
        loadingLabel->setText(shown->getStatusText());
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}
