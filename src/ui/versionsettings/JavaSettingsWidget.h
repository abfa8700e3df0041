#pragma once

#include <QPointer>
#include <QWidget>

class BaseInstance;
class BaseVersionList;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class SettingsObject;
namespace Meta {
class Context;
}  // namespace Meta
namespace JavaCommon {
class TestCheck;
}

// Which Java runs the game, its memory and its extra JVM arguments; launcher-wide without an instance, else
// one instance's overrides behind three check-box groups.
class JavaSettingsWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JavaSettingsWidget)
public:
    // `javaList` backs Detect and may be null (Detect then has nothing to offer); `metadata` lists the
    // runtimes to download and may be null too.
    JavaSettingsWidget(BaseInstance* instance,
                       SettingsObject* globalSettings,
                       BaseVersionList* javaList,
                       Meta::Context* metadata = nullptr,
                       QWidget* parent = nullptr);
    ~JavaSettingsWidget() override;

    void loadSettings();
    void saveSettings();

    // Total memory the thresholds compare against; read from the system at construction.
    void setTotalMemoryMiB(quint64 total);

public Q_SLOTS:
    void onJavaTest();
    void onJavaAutodetect();
    void onJavaBrowse();
    void updateThresholds();

private:
    void buildForm();
    void retranslateForm();
    SettingsObject* settings() const;
    QString argumentsText() const;

    BaseInstance* m_instance;
    SettingsObject* m_global;
    BaseVersionList* m_javaList;
    Meta::Context* m_metadata;
    quint64 m_totalMemory = 0;
    QPointer<JavaCommon::TestCheck> m_checker;

    QGroupBox* m_installationGroup = nullptr;
    QLabel* m_pathLabel = nullptr;
    QLineEdit* m_pathBox = nullptr;
    QPushButton* m_detectButton = nullptr;
    QPushButton* m_browseButton = nullptr;
    QCheckBox* m_skipCompatibility = nullptr;
    QCheckBox* m_skipWizard = nullptr;
    QCheckBox* m_autodetect = nullptr;
    QCheckBox* m_autodownload = nullptr;
    QPushButton* m_testButton = nullptr;
    QPushButton* m_downloadButton = nullptr;
    QGroupBox* m_memoryGroup = nullptr;
    QLabel* m_minLabel = nullptr;
    QLabel* m_maxLabel = nullptr;
    QLabel* m_permGenLabel = nullptr;
    QSpinBox* m_minMem = nullptr;
    QSpinBox* m_maxMem = nullptr;
    QSpinBox* m_permGen = nullptr;
    QCheckBox* m_lowMemWarning = nullptr;
    QLabel* m_memoryNotice = nullptr;
    QGroupBox* m_argumentsGroup = nullptr;
    QPlainTextEdit* m_arguments = nullptr;
};
