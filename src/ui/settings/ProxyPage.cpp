/*
 * Shows the stored proxy settings as radio buttons and fields, and on apply writes them back and
 * hands the same values to the network manager. The address and login boxes are enabled only for
 * the two manual types, HTTP and SOCKS5.
 */
#include "ProxyPage.h"

#include <QButtonGroup>
#include <QRadioButton>

#include "app/NetworkSettings.h"
#include "settings/SettingsObject.h"
#include "ui/settings/SecretSetting.h"
#include "ui_ProxyPage.h"

ProxyPage::ProxyPage(SettingsObject* settings, QNetworkAccessManager* network, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_network(network), m_ui(std::make_unique<Ui::ProxyPage>())
{
    m_ui->setupUi(this);
    loadSettings();
    // Must follow loadSettings(): buttonClicked comes only from clicks by the user, not from
    // setChecked(), so the boxes would otherwise keep their initial enabled state.
    updateCheckboxStuff();
    connect(m_ui->proxyGroup, &QButtonGroup::buttonClicked, this, &ProxyPage::proxyGroupChanged);
}

ProxyPage::~ProxyPage() = default;

void ProxyPage::retranslate()
{
    m_ui->retranslateUi(this);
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
    const bool manual = m_ui->proxyHTTPBtn->isChecked() || m_ui->proxySOCKS5Btn->isChecked();
    m_ui->proxyAddrBox->setEnabled(manual);
    m_ui->proxyAuthBox->setEnabled(manual);
}

void ProxyPage::loadSettings()
{
    const QString type = m_settings->get("ProxyType").toString();
    // An unknown type leaves every button unchecked; the exclusive group would refuse that, so lift it.
    m_ui->proxyGroup->setExclusive(false);
    for (QAbstractButton* button : m_ui->proxyGroup->buttons())
        button->setChecked(false);
    m_ui->proxyGroup->setExclusive(true);
    if (type == "Default")
        m_ui->proxyDefaultBtn->setChecked(true);
    else if (type == "None")
        m_ui->proxyNoneBtn->setChecked(true);
    else if (type == "SOCKS5")
        m_ui->proxySOCKS5Btn->setChecked(true);
    else if (type == "HTTP")
        m_ui->proxyHTTPBtn->setChecked(true);

    m_ui->proxyAddrEdit->setText(m_settings->get("ProxyAddr").toString());
    // Read as a 16-bit number, so the field gets a port from 0 to 65535.
    m_ui->proxyPortEdit->setValue(m_settings->get("ProxyPort").value<quint16>());
    m_ui->proxyUserEdit->setText(m_settings->get("ProxyUser").toString());
    m_ui->proxyPassEdit->setText(m_settings->get("ProxyPass").toString());
}

void ProxyPage::applySettings()
{
    // Stays "None" when no button is checked, as after loading an unknown type.
    QString type = "None";
    if (m_ui->proxyDefaultBtn->isChecked())
        type = "Default";
    else if (m_ui->proxyNoneBtn->isChecked())
        type = "None";
    else if (m_ui->proxySOCKS5Btn->isChecked())
        type = "SOCKS5";
    else if (m_ui->proxyHTTPBtn->isChecked())
        type = "HTTP";

    m_settings->set("ProxyType", type);
    // The fields are stored whatever the type, so switching to "None" keeps the address for a
    // later return.
    m_settings->set("ProxyAddr", m_ui->proxyAddrEdit->text());
    m_settings->set("ProxyPort", m_ui->proxyPortEdit->value());
    m_settings->set("ProxyUser", m_ui->proxyUserEdit->text());
    // An empty password removes the entry.
    storeSecretSetting(m_settings, "ProxyPass", m_ui->proxyPassEdit->text());

    // Takes the widgets' values, so the running manager and the stored settings get the same
    // proxy.
    NetworkSettings::applyProxy(m_network, type, m_ui->proxyAddrEdit->text(), m_ui->proxyPortEdit->value(),
                                m_ui->proxyUserEdit->text(), m_ui->proxyPassEdit->text());
}
