#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "tasks/SerialPoolQueue.h"

class ProcessOutputLines;
class BaseInstance;
class InstanceList;
class InstanceStaging;
class InstanceTask;
class QNetworkAccessManager;
class QNetworkReply;
class SettingsObject;
namespace QuillmerePackOptionalMods {
struct Enabled;
}  // namespace QuillmerePackOptionalMods

// The SHA-256 digests (lower-case hex) the two installer jars must have; empty refuses the jar.
struct QuillmereInstallerDigests
{
    QString bootstrap;
    QString installer;

    // The digests compiled into the launcher.
    static QuillmereInstallerDigests builtIn();
    // A build without both digests can verify no installer, and so no pack.
    bool isComplete() const { return !bootstrap.isEmpty() && !installer.isEmpty(); }
};

// What the pack needs from the launcher. `makeImport` builds the task that imports the community base
// archive from the address; the pack names it and stages it through the instance list.
struct QuillmerePackContext
{
    SettingsObject* settings = nullptr;
    QNetworkAccessManager* network = nullptr;
    InstanceList* instances = nullptr;
    QUrl origin;
    // False while a game runs.
    std::function<bool()> updatesAllowed;
    std::function<InstanceTask*(const QUrl& archive)> makeImport;
    QuillmereInstallerDigests digests = QuillmereInstallerDigests::builtIn();
};

// How long the pack waits. Tests shorten them.
struct QuillmerePackTiming
{
    int updateIntervalMs = 300000;
    // A terminated installer still running after this long is killed.
    int killAfterMs = 5000;
};

// The community modpack in the one community instance: which instance it is, whether the installed pack is
// verified, its version, the update the channel offers, and the install or update running now.
class QuillmerePack final : public QObject
{
    Q_OBJECT
public:
    using Timing = QuillmerePackTiming;

    static constexpr qsizetype maxManifestSize = 65536;

    QuillmerePack(QuillmerePackContext context, QObject* parent, Timing timing = {});
    ~QuillmerePack() override;
    Q_DISABLE_COPY_MOVE(QuillmerePack)

    bool isBusy() const { return m_busy; }
    bool isVerified() const { return m_verified; }
    int progress() const { return m_progress; }
    // The version of the pack on disk; an incoming version shows only once it is verified.
    QString version() const { return m_version; }
    QString statusText() const { return m_status; }
    QString updateVersion() const { return m_updateVersion; }

    BaseInstance* instance() const;

    void checkForUpdate();
    void installOrUpdate();
    void cancel();
    // Checks the installer jars and every managed file again on the pool; `done` runs afterwards on this
    // object's thread with an empty text when all match, else with the reason.
    void checkBeforePlay(std::function<void(const QString& error)> done);

    // Both installer jars in the game folder have the expected digests.
    static bool verifyTools(const QString& gameFolder,
                            const QuillmereInstallerDigests& digests,
                            QString* error,
                            bool french);
    // The installer's record names the accepted manifest and the client side, holds the community mod, and
    // every file it manages is on disk with its recorded digest. A set `stop` ends the check at its next file,
    // unverified.
    static bool verifyManagedFiles(const QString& gameFolder,
                                   const QByteArray& packHash,
                                   QString* error,
                                   bool french,
                                   const std::atomic<bool>* stop = nullptr);
    static bool parseManifest(const QByteArray& manifest,
                              const QUrl& address,
                              const QUrl& origin,
                              QString* version,
                              QString* error,
                              bool french);
    // No value when nothing can be said; an empty text when the stored hash is the manifest's; else the
    // offered version.
    static std::optional<QString> availableUpdate(const QByteArray& manifest,
                                                  const QUrl& address,
                                                  const QUrl& origin,
                                                  const QByteArray& storedHash);

signals:
    void changed();
    void instanceReady();

private:
    struct CheckResult
    {
        bool verified = false;
        QString error;
    };
    static CheckResult checkFolder(const QString& gameFolder,
                                   const QuillmereInstallerDigests& digests,
                                   const QByteArray& packHash,
                                   bool french,
                                   const std::atomic<bool>* stop);

    QString text(const char* french, const char* english) const;
    bool french() const;
    void fail(const QString& text);
    QNetworkReply* requestChannelManifest();
    static QUrl manifestLocation(QNetworkReply* reply);

    // Checks the installed pack's files once, when it has an instance and a recorded hash.
    void startupCheck();
    void onStartupCheck(int stamp, const CheckResult& result);
    void onCheckReply(QNetworkReply* reply);
    void startImport();
    void onImportSucceeded();
    // The imported instance is listed, or the list does not have it.
    void importedListed();
    void synchronize();
    // Once the installer's jars were checked: asks the update channel for the pack.
    void requestChannel(const QString& toolsError);
    void onSyncReply(QNetworkReply* reply);
    void runInstaller(const QByteArray& manifest, const QUrl& address);
    // The installer's lines, split off this thread: the last that says something is the status.
    void onInstallerLines(const QStringList& lines);
    // Once the optional mods were enabled and the jars checked again; `error` says why not.
    void startInstaller(const QString& error, const QString& java, const QStringList& arguments);
    void onInstallerError(QProcess::ProcessError error);
    void onInstallerFinished(int exitCode, QProcess::ExitStatus status);
    void afterInstaller(bool modsRestored, int exitCode, QProcess::ExitStatus status);
    void onInstallerVerified(int stamp, const CheckResult& result);
    // Disables the mods enabled for the installer again on the pool; `then` runs afterwards on this object's
    // thread, told whether all were.
    void restoreDisabledMods(std::function<void(bool restored)> then);
    // Ends the run once the mods are disabled again.
    void restoreThenFail(const QString& text);
    void stopInstaller();
    // Runs `work(closing)` on the pool, then `done` with its answer here unless this object went meanwhile.
    template <typename Work, typename Done>
    void runCheck(Work work, Done done);
    static QString unverifiableBuildText(bool french);

    QuillmerePackContext m_context;
    Timing m_timing;
    bool m_busy = false;
    bool m_verified = false;
    bool m_importing = false;
    bool m_cancelRequested = false;
    int m_progress = -1;
    QString m_version;
    QString m_status;
    QString m_updateVersion;
    QByteArray m_packHash;
    // The values of the version being installed; they replace the two above once it is verified.
    QString m_incomingVersion;
    QByteArray m_incomingHash;
    // The mods enabled for the installer; touched only by the changes of m_modChanges, one after another, so
    // that a restore always ends before the next install enables any.
    std::shared_ptr<QuillmerePackOptionalMods::Enabled> m_enabledMods;
    // Some mods may be enabled for the installer: a restore is due before the run ends.
    bool m_modsEnabled = false;
    // A change of m_modChanges runs for this run; the run ends when it is done.
    bool m_modStepRunning = false;
    // The installer has exited and its last lines are still landing: its end follows, and sees a cancel.
    bool m_installerEnding = false;
    QPointer<InstanceStaging> m_importTask;
    QPointer<QNetworkReply> m_syncReply;
    QPointer<QNetworkReply> m_checkReply;
    QProcess* m_installer;
    // The installer's child.
    ProcessOutputLines* m_installerOutput;
    QTimer m_killTimer;
    QTimer m_updateTimer;
    // Stamps the checks running on the pool: a result of an earlier stamp is dropped.
    int m_checkStamp = 0;
    // Set once the destructor runs: the checks still going stop at their next file.
    std::shared_ptr<std::atomic<bool>> m_closing = std::make_shared<std::atomic<bool>>(false);
    SerialPoolQueue m_modChanges{"community pack optional mods"};
};
