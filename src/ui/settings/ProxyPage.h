#pragma once

#include <QWidget>
#include <memory>

#include "ui/framework/BasePage.h"

class QAbstractButton;
class QNetworkAccessManager;
class SettingsObject;
namespace Ui {
class ProxyPage;
}  // namespace Ui

// Chooses how the launcher's own traffic reaches the internet. Applying stores the choice and makes it
// effective at once for the launcher's network access manager.
class ProxyPage final : public QWidget, public BasePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProxyPage)
public:
    // `network` is the launcher's network access manager; it gets the new proxy on apply.
    ProxyPage(SettingsObject* settings, QNetworkAccessManager* network, QWidget* parent = nullptr);
    ~ProxyPage() override;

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
    SettingsObject* m_settings;
    QNetworkAccessManager* m_network;

    std::unique_ptr<Ui::ProxyPage> m_ui;
};
