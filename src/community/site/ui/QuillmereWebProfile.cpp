#include "QuillmereWebProfile.h"

#include <QDir>
#include <QFile>

#include "SiteEngine.h"
#include "SiteEngineLoader.h"
#include "community/session/QuillmereSession.h"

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
        removeStoredCookies();
    });
}

QuillmereWebProfile::~QuillmereWebProfile() = default;

SiteEngine* QuillmereWebProfile::engine()
{
    if (!m_engine) {
        // The engine keeps cookies in memory only; what an earlier version stored is a session in clear.
        removeStoredCookies();
        if (SiteEnginePlugin* plugin = SiteEngineLoader::plugin())
            m_engine = plugin->createEngine(m_storageFolder, this);
    }
    return m_engine.get();
}

void QuillmereWebProfile::removeStoredCookies() const
{
    if (m_storageFolder.isEmpty())
        return;
    const QDir storage(QDir(m_storageFolder).filePath("storage"));
    QFile::remove(storage.filePath("Cookies"));
    QFile::remove(storage.filePath("Cookies-journal"));
}

bool QuillmereWebProfile::available()
{
    return SiteEngineLoader::plugin() != nullptr;
}
