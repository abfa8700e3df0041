#pragma once

#include <QWidget>
#include <memory>

#include "ui/framework/BasePage.h"

class SettingsObject;
namespace Ui {
class APIPage;
}  // namespace Ui

// The "Services" page of the launcher settings: paste service, server addresses, user agent, client ids
// and the platform keys. The Modrinth token and the CurseForge key are kept sealed.
class APIPage final : public QWidget, public BasePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(APIPage)
public:
    explicit APIPage(SettingsObject* settings, QWidget* parent = nullptr);
    ~APIPage() override;

    QString id() const override { return "apis"; }
    QString displayName() const override { return tr("Services"); }
    QIcon icon() const override { return QIcon::fromTheme("worlds"); }
    bool apply() override;
    QString helpPage() const override { return "APIs"; }
    void retranslate() override;

    void loadSettings();
    void applySettings();

public slots:
    void updateBaseURLPlaceholder(int index);
    void updateBaseURLNote(int index);
    void resetBaseURLNote();

private:
    // A server address as it is stored: a trailing slash on the path, and https for every host but this
    // machine. Empty stays empty.
    static QString fixUpServerUrl(const QString& text);
    SettingsObject* m_settings;
    int m_baseURLPasteType = 0;

    std::unique_ptr<Ui::APIPage> m_ui;
};
