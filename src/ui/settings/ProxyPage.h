#pragma once

#include <QWidget>

#include "ui/framework/BasePage.h"

class QAbstractButton;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QRadioButton;
class QSpinBox;
class SettingsObject;

// Chooses how the launcher's own traffic reaches the internet. Applying stores the choice and makes it
// effective at once for the launcher's network access manager.
class ProxyPage final : public QWidget, public BasePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProxyPage)
public:
    // `network` is the launcher's network access manager; it gets the new proxy on apply.
    ProxyPage(SettingsObject* settings, QNetworkAccessManager* network, QWidget* parent = nullptr);
    ~ProxyPage() override = default;

    QString id() const override { return "proxy-settings"; }
    QString displayName() const override { return tr("Proxy"); }
    QIcon icon() const override { return QIcon::fromTheme("proxy"); }
    bool apply() override;
    QString helpPage() const override { return "Proxy-settings"; }
    void retranslate() override;

    void loadSettings();
    void applySettings();
    void updateCheckboxStuff();

private slots:
    void proxyGroupChanged(QAbstractButton* button);

private:
    void setupUi();

    SettingsObject* m_settings;
    QNetworkAccessManager* m_network;

    QLabel* infoLabel = nullptr;
    QGroupBox* proxyTypeBox = nullptr;
    QRadioButton* proxyDefaultBtn = nullptr;
    QRadioButton* proxyNoneBtn = nullptr;
    QRadioButton* proxySOCKS5Btn = nullptr;
    QRadioButton* proxyHTTPBtn = nullptr;
    QButtonGroup* proxyGroup = nullptr;
    QGroupBox* proxyAddrBox = nullptr;
    QLineEdit* proxyAddrEdit = nullptr;
    QSpinBox* proxyPortEdit = nullptr;
    QGroupBox* proxyAuthBox = nullptr;
    QLabel* proxyUsernameLabel = nullptr;
    QLineEdit* proxyUserEdit = nullptr;
    QLabel* proxyPasswordLabel = nullptr;
    QLineEdit* proxyPassEdit = nullptr;
};
