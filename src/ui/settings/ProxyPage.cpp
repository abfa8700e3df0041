#include "ProxyPage.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/NetworkSettings.h"
#include "settings/SettingsObject.h"
#include "ui/settings/SecretSetting.h"

ProxyPage::ProxyPage(SettingsObject* settings, QNetworkAccessManager* network, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_network(network)
{
    setupUi();
    loadSettings();
    updateCheckboxStuff();
    connect(proxyGroup, &QButtonGroup::buttonClicked, this, &ProxyPage::proxyGroupChanged);
}

void ProxyPage::setupUi()
{
    setObjectName("ProxyPage");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    infoLabel = new QLabel(this);
    infoLabel->setWordWrap(true);
    infoLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(infoLabel);

    proxyTypeBox = new QGroupBox(this);
    proxyTypeBox->setObjectName("proxyTypeBox");
    auto* typeLayout = new QHBoxLayout(proxyTypeBox);
    proxyGroup = new QButtonGroup(this);
    proxyGroup->setObjectName("proxyGroup");
    proxyGroup->setExclusive(true);
    const auto addRadio = [&](const char* name) {
        auto* button = new QRadioButton(proxyTypeBox);
        button->setObjectName(name);
        typeLayout->addWidget(button);
        proxyGroup->addButton(button);
        return button;
    };
    proxyDefaultBtn = addRadio("proxyDefaultBtn");
    proxyNoneBtn = addRadio("proxyNoneBtn");
    proxySOCKS5Btn = addRadio("proxySOCKS5Btn");
    proxyHTTPBtn = addRadio("proxyHTTPBtn");
    layout->addWidget(proxyTypeBox);

    proxyAddrBox = new QGroupBox(this);
    proxyAddrBox->setObjectName("proxyAddrBox");
    auto* addrLayout = new QHBoxLayout(proxyAddrBox);
    proxyAddrEdit = new QLineEdit(proxyAddrBox);
    proxyAddrEdit->setObjectName("proxyAddrEdit");
    proxyAddrEdit->setMinimumWidth(300);
    proxyAddrEdit->setPlaceholderText("127.0.0.1");
    proxyPortEdit = new QSpinBox(proxyAddrBox);
    proxyPortEdit->setObjectName("proxyPortEdit");
    proxyPortEdit->setRange(0, 65535);
    proxyPortEdit->setValue(8080);
    proxyPortEdit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    proxyPortEdit->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    addrLayout->addWidget(proxyAddrEdit);
    addrLayout->addWidget(proxyPortEdit);
    layout->addWidget(proxyAddrBox);

    proxyAuthBox = new QGroupBox(this);
    proxyAuthBox->setObjectName("proxyAuthBox");
    auto* authLayout = new QGridLayout(proxyAuthBox);
    proxyUsernameLabel = new QLabel(proxyAuthBox);
    proxyUsernameLabel->setObjectName("proxyUsernameLabel");
    proxyUserEdit = new QLineEdit(proxyAuthBox);
    proxyUserEdit->setObjectName("proxyUserEdit");
    proxyUsernameLabel->setBuddy(proxyUserEdit);
    proxyPasswordLabel = new QLabel(proxyAuthBox);
    proxyPasswordLabel->setObjectName("proxyPasswordLabel");
    proxyPassEdit = new QLineEdit(proxyAuthBox);
    proxyPassEdit->setObjectName("proxyPassEdit");
    proxyPassEdit->setEchoMode(QLineEdit::Password);
    proxyPasswordLabel->setBuddy(proxyPassEdit);
    authLayout->addWidget(proxyUsernameLabel, 0, 0);
    authLayout->addWidget(proxyUserEdit, 0, 1);
    authLayout->addWidget(proxyPasswordLabel, 1, 0);
    authLayout->addWidget(proxyPassEdit, 1, 1);
    layout->addWidget(proxyAuthBox);
    layout->addStretch(1);

    setTabOrder(proxyDefaultBtn, proxyNoneBtn);
    setTabOrder(proxyNoneBtn, proxySOCKS5Btn);
    setTabOrder(proxySOCKS5Btn, proxyHTTPBtn);
    setTabOrder(proxyHTTPBtn, proxyAddrEdit);
    setTabOrder(proxyAddrEdit, proxyPortEdit);
    setTabOrder(proxyPortEdit, proxyUserEdit);
    setTabOrder(proxyUserEdit, proxyPassEdit);

    retranslate();
}

void ProxyPage::retranslate()
{
    infoLabel->setText(tr("This only applies to the launcher. Minecraft does not accept proxy settings."));
    proxyTypeBox->setTitle(tr("Type"));
    proxyDefaultBtn->setText(tr("Use s&ystem settings"));
    proxyDefaultBtn->setToolTip(tr("Uses your system's default proxy settings."));
    proxyNoneBtn->setText(tr("&None"));
    proxySOCKS5Btn->setText(tr("&SOCKS5"));
    proxyHTTPBtn->setText(tr("&HTTP"));
    proxyAddrBox->setTitle(tr("&Address and Port"));
    proxyAuthBox->setTitle(tr("Authentication"));
    proxyUsernameLabel->setText(tr("&Username:"));
    proxyPasswordLabel->setText(tr("&Password:"));
}

bool ProxyPage::apply()
{
    applySettings();
    return true;
}

void ProxyPage::proxyGroupChanged(QAbstractButton*)
{
    updateCheckboxStuff();
}

void ProxyPage::updateCheckboxStuff()
{
    const bool manual = proxyHTTPBtn->isChecked() || proxySOCKS5Btn->isChecked();
    proxyAddrBox->setEnabled(manual);
    proxyAuthBox->setEnabled(manual);
}

void ProxyPage::loadSettings()
{
    const QString type = m_settings->get("ProxyType").toString();
    // An unknown type leaves every button unchecked; the exclusive group would refuse that, so lift it.
    proxyGroup->setExclusive(false);
    for (QAbstractButton* button : proxyGroup->buttons())
        button->setChecked(false);
    proxyGroup->setExclusive(true);
    if (type == "Default")
        proxyDefaultBtn->setChecked(true);
    else if (type == "None")
        proxyNoneBtn->setChecked(true);
    else if (type == "SOCKS5")
        proxySOCKS5Btn->setChecked(true);
    else if (type == "HTTP")
        proxyHTTPBtn->setChecked(true);

    proxyAddrEdit->setText(m_settings->get("ProxyAddr").toString());
    proxyPortEdit->setValue(m_settings->get("ProxyPort").value<quint16>());
    proxyUserEdit->setText(m_settings->get("ProxyUser").toString());
    proxyPassEdit->setText(m_settings->get("ProxyPass").toString());
}

void ProxyPage::applySettings()
{
    QString type = "None";
    if (proxyDefaultBtn->isChecked())
        type = "Default";
    else if (proxyNoneBtn->isChecked())
        type = "None";
    else if (proxySOCKS5Btn->isChecked())
        type = "SOCKS5";
    else if (proxyHTTPBtn->isChecked())
        type = "HTTP";

    m_settings->set("ProxyType", type);
    m_settings->set("ProxyAddr", proxyAddrEdit->text());
    m_settings->set("ProxyPort", proxyPortEdit->value());
    m_settings->set("ProxyUser", proxyUserEdit->text());
    storeSecretSetting(m_settings, "ProxyPass", proxyPassEdit->text());

    NetworkSettings::applyProxy(m_network, type, proxyAddrEdit->text(), proxyPortEdit->value(), proxyUserEdit->text(),
                                proxyPassEdit->text());
}
