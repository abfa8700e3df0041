#include "ProfileSetupDialog.h"

#include <QAction>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QtDebug>

#include "accounts/AccountData.h"
#include "accounts/steps/AuthRequest.h"
#include "accounts/steps/Parsers.h"
#include "net/Download.h"
#include "net/FailureText.h"
#include "net/NetContext.h"
#include "net/RawHeaderProxy.h"
#include "net/Upload.h"
#include "ui/util/DesktopLinks.h"
#include "ui_ProfileSetupDialog.h"

namespace {
const QRegularExpression& namePattern()
{
    static const QRegularExpression pattern("[a-zA-Z0-9_]{3,16}");
    return pattern;
}

QUrl gameServicesUrl(const Net::Context& net, const QString& path)
{
    return AuthRequest::serviceUrl(net.signInHosts().gameServices, path);
}

// The error the game services send with a refused profile creation.
struct MojangError
{
    static MojangError fromJSON(const QByteArray& data)
    {
        MojangError out;
        out.rawError = QString::fromUtf8(data);
        const QJsonDocument doc = QJsonDocument::fromJson(data, &out.parseError);
        if (out.parseError.error != QJsonParseError::NoError)
            return out;
        const QJsonObject object = doc.object();
        out.fullyParsed = Parsers::getString(object.value("path"), out.path) &&
                          Parsers::getString(object.value("error"), out.error) &&
                          Parsers::getString(object.value("errorMessage"), out.errorMessage);
        return out;
    }

    QString rawError;
    QJsonParseError parseError{};
    bool fullyParsed = false;
    QString path;
    QString error;
    QString errorMessage;
};
}  // namespace

ProfileSetupDialog::ProfileSetupDialog(shared_qobject_ptr<MinecraftAccount> account,
                                       const Net::Context& net,
                                       QWidget* parent)
    : QDialog(parent)
    , m_net(net)
    , m_account(std::move(account))
    , m_ui(std::make_unique<Ui::ProfileSetupDialog>())
    , m_goodIcon(QIcon::fromTheme("status-good"))
    , m_yellowIcon(QIcon::fromTheme("status-yellow"))
    , m_badIcon(QIcon::fromTheme("status-bad"))
{
    m_ui->setupUi(this);
    DesktopLinks::openWebLinks(m_ui->errorLabel);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &ProfileSetupDialog::buttonBoxAccepted);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &ProfileSetupDialog::buttonBoxRejected);
    m_ui->errorLabel->setVisible(false);

    m_ui->nameEdit->setValidator(new QRegularExpressionValidator(namePattern(), this));
    m_ui->nameEdit->setClearButtonEnabled(true);
    m_validityAction = m_ui->nameEdit->addAction(m_yellowIcon, QLineEdit::LeadingPosition);
    connect(m_ui->nameEdit, &QLineEdit::textEdited, this, &ProfileSetupDialog::nameEdited);

    m_checkTimer.setSingleShot(true);
    connect(&m_checkTimer, &QTimer::timeout, this, &ProfileSetupDialog::startCheck);

    setNameStatus(NameStatus::Unchecked);
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    m_ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
}

ProfileSetupDialog::~ProfileSetupDialog() = default;

void ProfileSetupDialog::buttonBoxAccepted()
{
    // OK may only create the name that was checked and is still in the field.
    if (m_status == NameStatus::Free && m_ui->nameEdit->text() == m_checkedName)
        setupProfile(m_checkedName);
}

void ProfileSetupDialog::buttonBoxRejected()
{
    reject();
}

void ProfileSetupDialog::setNameStatus(NameStatus status, const QString& errorString)
{
    m_status = status;
    bool okEnabled = false;
    switch (status) {
        case NameStatus::Unchecked:
        case NameStatus::Checking:
            m_validityAction->setIcon(m_yellowIcon);
            break;
        case NameStatus::Free:
            m_validityAction->setIcon(m_goodIcon);
            okEnabled = m_ui->nameEdit->text() == m_checkedName;
            break;
        case NameStatus::Refused:
        case NameStatus::Failed:
            m_validityAction->setIcon(m_badIcon);
            break;
    }
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(okEnabled);
    if (!errorString.isEmpty())
        m_ui->errorLabel->setText(errorString);
    m_ui->errorLabel->setVisible(!errorString.isEmpty());
}

void ProfileSetupDialog::nameEdited(const QString& name)
{
    if (namePattern().match(name).hasMatch() && m_ui->nameEdit->hasAcceptableInput())
        scheduleCheck(name);
    else
        setNameStatus(NameStatus::Unchecked, tr("Name is too short - must be between 3 and 16 characters long."));
}

void ProfileSetupDialog::scheduleCheck(const QString& name)
{
    m_queuedName = name;
    setNameStatus(NameStatus::Checking);
    m_checkTimer.start(1000);
}

void ProfileSetupDialog::startCheck()
{
    if (m_checking || m_queuedName.isEmpty())
        return;
    checkName(m_queuedName);
}

void ProfileSetupDialog::checkName(const QString& name)
{
    if (m_checking)
        return;
    m_checkedName = name;
    m_checking = true;

    auto [request, response] =
        Net::Download::makeByteArray(gameServicesUrl(m_net, QString("/minecraft/profile/name/%1/available").arg(name)));
    auto headers = AuthRequest::jsonHeaders();
    headers.append({"Authorization", QString("Bearer %1").arg(m_account->accountData()->accessToken()).toUtf8()});
    request->addHeaderProxy(new Net::RawHeaderProxy(headers));
    if (m_checkJob)
        disconnect(m_checkJob.get(), nullptr, this, nullptr);
    m_checkRequest = request;
    m_checkJob = AuthRequest::start("ProfileSetupDialog::checkName", m_net, request, this,
                                    [this, response = response] { checkFinished(response); });
}

void ProfileSetupDialog::checkFinished(QByteArray* response)
{
    m_checking = false;
    // The player changed the name while this answer travelled: it says nothing about the field any more.
    if (m_ui->nameEdit->text() != m_checkedName) {
        if (m_ui->nameEdit->hasAcceptableInput() && m_ui->nameEdit->text() == m_queuedName && !m_checkTimer.isActive())
            checkName(m_queuedName);
        return;
    }
    if (m_checkRequest->error() != QNetworkReply::NoError) {
        setNameStatus(NameStatus::Failed, tr("Failed to check name availability."));
        return;
    }
    const QString status =
        QJsonDocument::fromJson(*response).object().value("status").toString(QStringLiteral("INVALID"));
    if (status == "AVAILABLE")
        setNameStatus(NameStatus::Free);
    else if (status == "DUPLICATE")
        setNameStatus(NameStatus::Refused, tr("Minecraft profile with name %1 already exists.").arg(m_checkedName));
    else if (status == "NOT_ALLOWED")
        setNameStatus(NameStatus::Refused, tr("The name %1 is not allowed.").arg(m_checkedName));
    else
        setNameStatus(NameStatus::Failed, tr("Unhandled profile name status: %1").arg(status));
}

void ProfileSetupDialog::setupProfile(const QString& name)
{
    if (m_working)
        return;
    // Built as JSON, not pasted into a template: the name is what the player typed.
    const QByteArray body = QJsonDocument(QJsonObject{{"profileName", name}}).toJson(QJsonDocument::Compact);
    auto [request, response] = Net::Upload::makeByteArray(gameServicesUrl(m_net, "/minecraft/profile"), body);
    auto headers = AuthRequest::jsonHeaders();
    headers.append({"Authorization", QString("Bearer %1").arg(m_account->accountData()->accessToken()).toUtf8()});
    request->addHeaderProxy(new Net::RawHeaderProxy(headers));
    m_setupRequest = request;
    m_working = true;
    m_ui->buttonBox->button(QDialogButtonBox::Cancel)->setEnabled(false);
    m_setupJob = AuthRequest::start("ProfileSetupDialog::setupProfile", m_net, request, this,
                                    [this, response = response] { setupProfileFinished(response); });
}

void ProfileSetupDialog::setupProfileFinished(QByteArray* response)
{
    m_working = false;
    if (m_setupRequest->error() == QNetworkReply::NoError) {
        // The reply is the new profile: taking it now lets the launch that asked for it use the new name
        // without waiting for the next refresh of the account.
        MinecraftProfile profile;
        if (Parsers::parseMinecraftProfile(*response, profile) && !profile.id.isEmpty()) {
            m_account->accountData()->profile = profile;
            emit m_account->changed();
        }
        accept();
        return;
    }
    const MojangError error = MojangError::fromJSON(*response);
    QString text = tr("The server responded with the following error:") + "\n\n";
    text += Net::describeFailure(*m_setupRequest).text + '\n';
    if (error.fullyParsed) {
        text += tr("Path: ") + error.path + '\n';
        text += tr("Error: ") + error.error + '\n';
        text += tr("Message: ") + error.errorMessage + '\n';
    } else {
        qWarning() << "Failed to parse error from Mojang API:" << error.parseError.errorString();
        text += tr("The server's answer could not be read.") + '\n';
    }
    m_ui->errorLabel->setText(text);
    m_ui->errorLabel->setVisible(true);
    qDebug() << error.rawError;
    m_ui->buttonBox->button(QDialogButtonBox::Cancel)->setEnabled(true);
}
