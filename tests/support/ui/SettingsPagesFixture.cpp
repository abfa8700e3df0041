/*
 * Builds real launcher settings over a temporary folder and answers modal dialogs from a timer.
 * The constructor and reload() share one loading path, so a reloaded object reads the same
 * launcher.cfg and user.key as the first. Reading the file's text or reloading waits for pending
 * writes first. ModalAnswerer offers the active modal widget to the handler at the front of its
 * queue on each tick.
 */
#include "SettingsPagesFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>

#include "SecretKeyRead.h"
#include "WritesSettled.h"
#include "app/GlobalSettings.h"
#include "app/LauncherSettingsObject.h"
#include "app/SecretStore.h"
#include "modplatform/PlatformRegistry.h"
#include "tasks/DurableWrites.h"
#include "util/MainThreadCheck.h"

namespace {
std::unique_ptr<LauncherSettingsObject> loadFixtureSettings(const QTemporaryDir& dir)
{
    // As the launcher has it before a page opens: the key read ahead on the pool.
    auto secrets = std::make_unique<SecretStore>(dir.filePath("user.key"));
    if (!secretKeyReadAhead(*secrets))
        qWarning() << "The fixture's secret key was not read ahead in time";
    std::unique_ptr<LauncherSettingsObject> settings;
    {
        const MainThreadCheck::AllowedHere fixture;
        settings =
            std::make_unique<LauncherSettingsObject>(QStringList{dir.filePath("launcher.cfg")}, std::move(secrets));
    }
    const ModPlatform::PlatformRegistry platforms = ModPlatform::PlatformRegistry::builtIn();
    registerGlobalSettings(settings.get(), {nullptr, QString(), 4096, &platforms});
    return settings;
}
}  // namespace

// m_dir is declared before m_settings, so the folder exists by the time the settings load from it;
// the member order must stay.
SettingsPagesFixture::SettingsPagesFixture() : m_settings(loadFixtureSettings(m_dir)) {}

SettingsPagesFixture::~SettingsPagesFixture()
{
    // Its last saves land before the folder goes.
    m_settings.reset();
    DurableWrites::waitForAll(10000);
}

SettingsObject* SettingsPagesFixture::settings() const
{
    return m_settings.get();
}

QString SettingsPagesFixture::path(const QString& relative) const
{
    return m_dir.filePath(relative);
}

QString SettingsPagesFixture::cfgText() const
{
    writesSettled();
    QFile file(m_dir.filePath("launcher.cfg"));
    if (!file.open(QFile::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

std::unique_ptr<LauncherSettingsObject> SettingsPagesFixture::reload() const
{
    writesSettled();
    return loadFixtureSettings(m_dir);
}

ModalAnswerer::ModalAnswerer()
{
    m_timer.setInterval(10);
    // A dialog's exec() turns its own event loop, so the timer still fires while the test is
    // blocked in it.
    QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
    m_timer.start();
}

ModalAnswerer::~ModalAnswerer() = default;

void ModalAnswerer::then(Handler handler)
{
    m_handlers.append(std::move(handler));
}

void ModalAnswerer::thenAnswer(QMessageBox::StandardButton button, QString* text)
{
    then([button, text](QWidget* widget) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        // Another kind of widget leaves the handler queued for a later tick.
        if (!box)
            return false;
        // The text is copied before the click, which may close the box.
        if (text)
            *text = box->text();
        box->button(button)->click();
        return true;
    });
}

void ModalAnswerer::poll()
{
    if (m_handlers.isEmpty())
        return;
    QWidget* modal = QApplication::activeModalWidget();
    // A handler that returns false stays first and is asked again about 10 ms later.
    if (modal && modal->isVisible() && m_handlers.first()(modal))
        m_handlers.removeFirst();
}
