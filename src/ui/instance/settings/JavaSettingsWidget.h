#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

class BaseInstance;
class BaseVersionList;
class SettingsObject;
namespace Meta {
class Context;
}  // namespace Meta
namespace Ui {
class JavaSettingsWidget;
}  // namespace Ui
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
    void chooseDetectedJava();
    SettingsObject* settings() const;
    QString argumentsText() const;

    BaseInstance* m_instance;
    SettingsObject* m_global;
    BaseVersionList* m_javaList;
    Meta::Context* m_metadata;
    quint64 m_totalMemory = 0;
    QPointer<JavaCommon::TestCheck> m_checker;
    bool m_autodetecting = false;
    std::unique_ptr<Ui::JavaSettingsWidget> ui;
};
