#pragma once

#include <QWidget>

#include "ui/framework/BasePage.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class SettingsObject;

// The "Services" page of the launcher settings: paste service, server addresses, user agent, client ids
// and the platform keys. The Modrinth token and the CurseForge key are kept sealed.
class APIPage final : public QWidget, public BasePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(APIPage)
public:
    explicit APIPage(SettingsObject* settings, QWidget* parent = nullptr);
    ~APIPage() override = default;

    QString id() const override { return "apis"; }
    QString displayName() const override { return tr("Services"); }
    QIcon icon() const override { return QIcon::fromTheme("worlds"); }
    bool apply() override;
    QString helpPage() const override { return "APIs"; }
    void retranslate() override { retranslateUi(); }

    void loadSettings();
    void applySettings();
    // A server address as it is stored: a trailing slash on the path, and https for every host but this
    // machine. Empty stays empty.
    static QString fixUpServerUrl(const QString& text);

public slots:
    void updateBaseURLPlaceholder(int index);
    void updateBaseURLNote(int index);
    void resetBaseURLNote();

private:
    void setupUi();
    void retranslateUi();

    SettingsObject* m_settings;
    int m_baseURLPasteType = 0;

    QGroupBox* groupBox_paste = nullptr;
    QLabel* pasteServiceTypeLabel = nullptr;
    QComboBox* pasteTypeComboBox = nullptr;
    QLabel* baseURLLabel = nullptr;
    QLineEdit* baseURLEntry = nullptr;
    QLabel* baseURLNote = nullptr;
    QGroupBox* groupBox_meta = nullptr;
    QLabel* label_6 = nullptr;
    QLineEdit* metaURL = nullptr;
    QGroupBox* groupBox_assets = nullptr;
    QLabel* label_7 = nullptr;
    QLineEdit* resourceURL = nullptr;
    QGroupBox* groupBox_fmllibs = nullptr;
    QLabel* label = nullptr;
    QLineEdit* legacyFMLLibsURL = nullptr;
    QGroupBox* groupBox_ua = nullptr;
    QLineEdit* userAgentLineEdit = nullptr;
    QLabel* userAgentLabel = nullptr;
    QGroupBox* groupBox_msa = nullptr;
    QLabel* msaClientIDLabel = nullptr;
    QLineEdit* msaClientID = nullptr;
    QLabel* label_3 = nullptr;
    QLabel* modrinthTokenLabel = nullptr;
    QLineEdit* modrinthToken = nullptr;
    QLabel* label_8 = nullptr;
    QLabel* flameKeyLabel = nullptr;
    QLineEdit* flameKey = nullptr;
    QLabel* label_10 = nullptr;
    QCheckBox* FallbackMRBlockedMods = nullptr;
    QLabel* label_12 = nullptr;
    QLineEdit* technicClientID = nullptr;
    QLabel* label_11 = nullptr;
};
