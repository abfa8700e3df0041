#include "QuillmereWebProfile.h"

#include "community/session/QuillmereSession.h"

#ifdef QUILL_WEBENGINE
#include <QDir>
#include <QFile>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#endif

QuillmereWebProfile::QuillmereWebProfile(const QString& storageFolder, QuillmereSession* session, QObject* parent)
    : QObject(parent), m_storageFolder(storageFolder), m_session(session)
{
#ifdef QUILL_WEBENGINE
    if (session) {
        // The map's web session ends with the launcher's, also when no page was shown in this run.
        connect(session, &QuillmereSession::credentialsChanged, this, [this] {
            if (m_session->hasToken())
                return;
            if (m_profile) {
                m_profile->cookieStore()->deleteAllCookies();
                return;
            }
            // Not started in this run: the stored cookies go without starting the web engine for it.
            if (!m_storageFolder.isEmpty()) {
                const QDir storage(QDir(m_storageFolder).filePath("storage"));
                QFile::remove(storage.filePath("Cookies"));
                QFile::remove(storage.filePath("Cookies-journal"));
            }
        });
    }
#endif
}

QuillmereWebProfile::~QuillmereWebProfile() = default;

QWebEngineProfile* QuillmereWebProfile::profile()
{
#ifdef QUILL_WEBENGINE
    if (m_profile)
        return m_profile;
    if (m_storageFolder.isEmpty()) {
        m_profile = new QWebEngineProfile(this);
    } else {
        m_profile = new QWebEngineProfile("quillmere", this);
        m_profile->setPersistentStoragePath(QDir(m_storageFolder).filePath("storage"));
        m_profile->setCachePath(QDir(m_storageFolder).filePath("cache"));
        m_profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    }
    // The site pages show the site; nothing they offer is saved to disk.
    connect(m_profile, &QWebEngineProfile::downloadRequested, this,
            [](QWebEngineDownloadRequest* download) { download->cancel(); });
#endif
    return m_profile;
}

bool QuillmereWebProfile::available()
{
#ifdef QUILL_WEBENGINE
    return true;
#else
    return false;
#endif
}
