#pragma once

#include <QMessageBox>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

class LauncherSettingsObject;
class SettingsObject;

// A temporary data folder with the launcher's global settings registered, secrets sealed under a key of
// its own, and a look at the settings file as it lies on disk.
class SettingsPagesFixture
{
public:
    SettingsPagesFixture();
    ~SettingsPagesFixture();

    SettingsObject* settings() const;
    QString path(const QString& relative) const;
    // The settings file's raw text, once the saves asked for so far have landed (they are written on the pool).
    QString cfgText() const;
    // The settings as a new process would read them from disk.
    std::unique_ptr<LauncherSettingsObject> reload() const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<LauncherSettingsObject> m_settings;
};

// Answers modal dialogs as they come up, in order: each handler gets the active modal widget and returns
// true when it dealt with it. Handlers left over when the answerer goes are dropped.
class ModalAnswerer
{
public:
    using Handler = std::function<bool(QWidget*)>;

    ModalAnswerer();
    ~ModalAnswerer();

    void then(Handler handler);
    // Clicks a button of the next message box and records its text.
    void thenAnswer(QMessageBox::StandardButton button, QString* text = nullptr);
    int remaining() const { return int(m_handlers.size()); }

private:
    void poll();

    QTimer m_timer;
    QList<Handler> m_handlers;
};
