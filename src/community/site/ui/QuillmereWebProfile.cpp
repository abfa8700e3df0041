#include "QuillmereWebProfile.h"

#include <QDir>
#include <QStringList>
#include <utility>

#include "SiteEngine.h"
#include "SiteEngineLoader.h"
#include "community/session/QuillmereSession.h"
#include "filesystem/FileOperations.h"
#include "platform/WorkPool.h"
#include "tasks/GuardedPoolRun.h"
#include "tasks/PoolWork.h"

namespace {
void removeFiles(const QStringList& files)
{
    // Each on its own: a missing one leaves the others to remove.
    for (const QString& file : files)
        FS::removeFiles({file});
}
}  // namespace

struct QuillmereWebProfile::Waiter
{
    QPointer<QObject> receiver;
    std::function<void(SiteEngine*)> done;
};

QuillmereWebProfile::QuillmereWebProfile(const QString& storageFolder, QuillmereSession* session, QObject* parent)
    : QObject(parent), m_storageFolder(storageFolder), m_session(session)
{
    if (!session)
        return;
    // The map's web session ends with the launcher's, also when no page was shown in this run.
    connect(session, &QuillmereSession::credentialsChanged, this, [this] {
        if (m_session->hasToken())
            return;
        if (m_engine) {
            m_engine->deleteAllCookies();
            return;
        }
        // Not started in this run: cookies an earlier version stored go without starting the web engine.
        PoolHandOff::startDetached(Platform::workPool(), [files = storedCookieFiles()] { removeFiles(files); });
    });
}

QuillmereWebProfile::~QuillmereWebProfile() = default;

void QuillmereWebProfile::whenEngineReady(QObject* receiver, std::function<void(SiteEngine*)> done)
{
    if (m_started) {
        done(m_engine.get());
        return;
    }
    m_waiters.push_back({receiver, std::move(done)});
    if (m_starting)
        return;
    m_starting = true;
    // The engine keeps cookies in memory only; what an earlier version stored is a session in clear, gone
    // before the engine starts.
    runOnPoolFor(
        this,
        [files = storedCookieFiles()] {
            removeFiles(files);
            return true;
        },
        [this](bool) {
            SiteEngineLoader::whenLoaded(this, [this](SiteEnginePlugin* plugin) { startEngine(plugin); });
        });
}

void QuillmereWebProfile::startEngine(SiteEnginePlugin* plugin)
{
    if (plugin)
        m_engine = plugin->createEngine(m_storageFolder, this);
    m_starting = false;
    m_started = true;
    for (Waiter& waiter : std::exchange(m_waiters, {})) {
        if (waiter.receiver)
            waiter.done(m_engine.get());
    }
}

QStringList QuillmereWebProfile::storedCookieFiles() const
{
    if (m_storageFolder.isEmpty())
        return {};
    const QDir storage(QDir(m_storageFolder).filePath("storage"));
    return {storage.filePath("Cookies"), storage.filePath("Cookies-journal")};
}

bool QuillmereWebProfile::available()
{
    return SiteEngineLoader::loadNow() != nullptr;
}
