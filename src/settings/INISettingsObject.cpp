/*
 * Answers settings from an in-memory map and writes the whole map back to its file after a change.
 * Loading goes through loadInto, which also decides whether an unreadable file must be protected;
 * doSave respects that by comparing m_unsafeToOverwrite with the current path. The reload paths
 * end by announcing the settings with saving suspended, so values just read are not written
 * straight back. m_savesGoing and m_changes tell a reload that memory is newer than the file.
 */
#include "INISettingsObject.h"

#include <QDebug>
#include <QFileInfo>

#include "settings/SettingsFiles.h"
#include "tasks/DurableWrites.h"
#include "util/MainThreadCheck.h"

INISettingsObject::INISettingsObject(const QString& path, QObject* parent) : SettingsObject(parent), m_filePath(path)
{
    loadFromDisk();
}

INISettingsObject::INISettingsObject(const QString& path, INIFile loaded, QObject* parent)
    : SettingsObject(parent), m_ini(std::move(loaded)), m_filePath(path)
{}

INISettingsObject::INISettingsObject(const QStringList& paths, QObject* parent)
    : INISettingsObject(paths.value(0), readFiles(paths), parent)
{}

void INISettingsObject::setFilePath(const QString& filePath)
{
    // A block in m_unsafeToOverwrite stays tied to the old path: saving to another file works at
    // once, and returning to the old one is refused again.
    m_filePath = filePath;
}

INISettingsObject::INISettingsObject(const QString& path, Read read, QObject* parent)
    : SettingsObject(parent)
    , m_ini(std::move(read.ini))
    , m_filePath(path)
    , m_unsafeToOverwrite(read.unsafeToOverwrite ? path : QString())
{}

INISettingsObject::Read INISettingsObject::readFile(const QString& path)
{
    Read read;
    read.loaded = loadInto(read.ini, path, read.unsafeToOverwrite);
    read.missing = !read.loaded && !QFileInfo::exists(path);
    return read;
}

INISettingsObject::Read INISettingsObject::readFiles(const QStringList& paths)
{
    Q_ASSERT(!paths.isEmpty());
    // Must come before the read, which looks only at the first path.
    SettingsFiles::copyOlderFile(paths);
    return readFile(paths.value(0));
}

bool INISettingsObject::loadFromDisk()
{
    bool unsafe = false;
    const bool loaded = loadInto(m_ini, m_filePath, unsafe);
    // A failed load whose file was absent or copied aside leaves an earlier block in place.
    if (loaded)
        m_unsafeToOverwrite.clear();
    else if (unsafe)
        m_unsafeToOverwrite = m_filePath;
    return loaded;
}

bool INISettingsObject::loadInto(INIFile& ini, const QString& path, bool& unsafe)
{
    unsafe = false;
    if (ini.loadFile(path))
        return true;
    // A missing file simply starts empty; one that exists but cannot be read must survive the next save.
    if (!QFileInfo(path).isFile())
        return false;
    const QString kept = SettingsFiles::keepBrokenFile(path);
    if (kept.isEmpty()) {
        unsafe = true;
        qCritical() << "Settings file" << path << "could not be read or copied aside; it will not be overwritten";
    } else {
        qWarning() << "Settings file" << path << "could not be read; its content is kept in" << kept;
    }
    return false;
}

bool INISettingsObject::reload()
{
    MainThreadCheck::warnIfMain("reading a settings file again");
    // A save of this map is still on its way; it replaces whatever the file holds now, so the map stays the truth.
    if (isSaving())
        return true;
    if (!loadFromDisk())
        return false;
    return announceAll();
}

bool INISettingsObject::reloadFrom(std::optional<INIFile> read, quint64 mark, bool unsafeToOverwrite)
{
    // If the mark was 4 and a change came during the read, m_changes is 5 and the read is dropped.
    // That counts as success, because memory is the newer side.
    if (isSaving() || m_changes != mark)
        return true;
    if (!read) {
        if (unsafeToOverwrite)
            m_unsafeToOverwrite = m_filePath;
        return false;
    }
    // Keys that only memory holds stay, unlike in replaceWith, which swaps the whole map.
    for (auto it = read->cbegin(); it != read->cend(); ++it)
        m_ini.insert(it.key(), it.value());
    m_unsafeToOverwrite.clear();
    return announceAll();
}

bool INISettingsObject::announceAll()
{
    // A doSave reached during the announcement only sets m_doSave. Restoring both flags drops that
    // request but keeps one that was pending before, so a later resumeSave still writes it.
    const bool wasSuspended = m_suspendSave;
    const bool wasPending = m_doSave;
    m_suspendSave = true;
    const bool result = SettingsObject::reload();
    m_suspendSave = wasSuspended;
    m_doSave = wasPending;
    return result;
}

bool INISettingsObject::replaceWith(INIFile fresh)
{
    // The map is swapped before the announcement, so whoever reads a setting in response gets the
    // new value.
    m_ini = std::move(fresh);
    m_unsafeToOverwrite.clear();
    const bool wasSuspended = m_suspendSave;
    const bool wasPending = m_doSave;
    m_suspendSave = true;
    const bool result = SettingsObject::reload();
    m_suspendSave = wasSuspended;
    m_doSave = wasPending;
    return result;
}

void INISettingsObject::suspendSave()
{
    m_suspendSave = true;
}

void INISettingsObject::resumeSave()
{
    // This is a flag, not a counter: one call ends any number of suspendSave calls, and all
    // changes made meanwhile go out in a single write.
    m_suspendSave = false;
    if (m_doSave || m_saveFailed) {
        m_doSave = false;
        doSave();
    }
}

void INISettingsObject::retryFailedSave()
{
    if (m_saveFailed)
        doSave();
}

void INISettingsObject::changeSetting(const Setting& setting, QVariant value)
{
    if (!isRegisteredHere(setting))
        return;
    ++m_changes;
    const QStringList keys = setting.configKeys();
    // With keys A and B and only B in the map, reads return B's value; the next change writes A
    // and removes B. At least one key is required.
    if (value.isValid()) {
        m_ini.set(keys.first(), std::move(value));
        for (qsizetype i = 1; i < keys.size(); ++i)
            m_ini.remove(keys.at(i));
    } else {
        for (const QString& key : keys)
            m_ini.remove(key);
    }
    doSave();
}

void INISettingsObject::resetSetting(const Setting& setting)
{
    if (!isRegisteredHere(setting))
        return;
    ++m_changes;
    // Removing just the first key would let retrieveValue find a value left under a later one.
    for (const QString& key : setting.configKeys())
        m_ini.remove(key);
    doSave();
}

QVariant INISettingsObject::retrieveValue(const Setting& setting) const
{
    if (!isRegisteredHere(setting))
        return {};
    for (const QString& key : setting.configKeys()) {
        if (auto it = m_ini.constFind(key); it != m_ini.cend())
            return it.value();
    }
    return {};
}

QVariant INISettingsObject::retrieveDeclaredValue(const QString& id) const
{
    // Looks up the id as given, with no registration check and no other keys tried.
    return m_ini.value(id);
}

void INISettingsObject::doSave()
{
    if (m_suspendSave) {
        m_doSave = true;
        return;
    }
    if (!m_unsafeToOverwrite.isEmpty() && m_unsafeToOverwrite == m_filePath) {
        qCritical() << "Not saving INI settings to" << m_filePath << "because its unreadable content would be lost";
        return;
    }
    qDebug() << "Saving INI settings to" << m_filePath;
    ++m_savesGoing;
    // The text is composed here, so later changes to the map do not affect this write. The path is
    // captured by value because setFilePath may change it before the result arrives.
    DurableWrites::write(m_filePath, m_ini.fileContent(), this, [this, path = m_filePath](bool written) {
        --m_savesGoing;
        // Writes of one file end in the order asked, so the last one told says what the file holds.
        m_saveFailed = !written;
        if (!written)
            qCritical() << "An access error occurred while saving INI file" << path << "(is the file read-only?)";
        emit fileSaved(written);
    });
}
