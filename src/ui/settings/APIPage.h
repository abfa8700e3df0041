#pragma once

#include <QList>
#include <QWidget>
#include <memory>

#include "modplatform/PlatformRegistry.h"
#include "ui/framework/BasePage.h"

class QLabel;
class QLineEdit;
class SettingsObject;
namespace Ui {
class APIPage;
}  // namespace Ui

// The "Services" page of the launcher settings: paste service, server addresses, user agent, client ids
// and the key or token of each platform that keeps one, sealed.
class APIPage final : public QWidget, public BasePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(APIPage)
public:
    // The platforms (not owned, may be null: the built-in ones) give their key fields.
    explicit APIPage(SettingsObject* settings,
                     const ModPlatform::PlatformRegistry* platforms = nullptr,
                     QWidget* parent = nullptr);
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
    void addSecretFields(const ModPlatform::PlatformRegistry& platforms);
    void translateSecretFields();

    SettingsObject* m_settings;
    // One per platform that keeps a key or token, named after its sealed setting.
    struct SecretField
    {
        ModPlatform::PlatformRegistry::Entry platform;
        QLabel* label;
        QLineEdit* edit;
        QLabel* note;
    };
    QList<SecretField> m_secretFields;
    int m_baseURLPasteType = 0;

    std::unique_ptr<Ui::APIPage> m_ui;
};
