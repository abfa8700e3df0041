/*
 * Holds what instances have in common, most of it as values in one settings object: name, icon,
 * play time, managed pack, links and shortcuts. Getters for the keys declared in the constructor
 * read m_settings directly, while settings() first registers the mirrors of global settings and
 * loads the specific ones, so those keys have to be read through it. Running, crashed and similar
 * flags live in members and are signalled only when they change. A changed settings file is taken
 * up in the order settingsReread, readNow, reloadSettingsFrom; replacing it goes between
 * holdWrites and releaseWrites. Once the status is Gone, saving stays suspended.
 */
#include "BaseInstance.h"

#include <QDebug>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include "base/BuildConfig.h"
#include "settings/INISettingsObject.h"
#include "util/Commandline.h"
#include "util/Json.h"
#include "util/MainThreadCheck.h"
#include "util/SysInfo.h"

namespace {
QString newInstanceUuid()
{
    // The Id128 form is 32 hexadecimal digits without braces or hyphens.
    return QUuid::createUuid().toString(QUuid::Id128);
}

// Shared by every instance: the list and its view only read these, so an instance makes none of them as it loads.
std::shared_ptr<const SettingsObject::Declarations> baseInstanceSettings()
{
    // Built on the first call and kept until the program ends; C++ makes the initialisation of a
    // local static thread-safe. Each pair is a key and its default.
    static const auto declarations = std::make_shared<const SettingsObject::Declarations>(SettingsObject::Declarations{
        {QStringLiteral("name"), QStringLiteral("Unnamed Instance")},
        {QStringLiteral("iconKey"), QStringLiteral("default")},
        {QStringLiteral("notes"), QStringLiteral("")},
        {QStringLiteral("lastLaunchTime"), 0},
        {QStringLiteral("totalTimePlayed"), 0},
        {QStringLiteral("lastTimePlayed"), 0},
        {QStringLiteral("linkedInstances"), QStringLiteral("[]")},
        {QStringLiteral("shortcuts"), QString()},
        {QStringLiteral("uuid"), QString()},
        {QStringLiteral("ManagedPack"), false},
        {QStringLiteral("ManagedPackType"), QStringLiteral("")},
        {QStringLiteral("ManagedPackID"), QStringLiteral("")},
        {QStringLiteral("ManagedPackName"), QStringLiteral("")},
        {QStringLiteral("ManagedPackVersionID"), QStringLiteral("")},
        {QStringLiteral("ManagedPackVersionName"), QStringLiteral("")},
        {QStringLiteral("ManagedPackURL"), QStringLiteral("")},
        {QStringLiteral("Profiler"), QStringLiteral("")},
    });
    return declarations;
}
}  // namespace

// The id is the last part of the folder path: "/games/instances/Pack" gives "Pack". A path without
// a slash is taken whole, since lastIndexOf returns -1 and mid then starts at 0; a path ending in
// a slash would give an empty id. The `settings` parameter is moved from in the initialiser list,
// so the body has to use m_settings.
BaseInstance::BaseInstance(SettingsObject* globalSettings,
                           std::unique_ptr<SettingsObject> settings,
                           const QString& rootDir)
    : QObject(nullptr)
    , m_settings(std::move(settings))
    , m_rootDir(rootDir)
    , m_id(rootDir.mid(rootDir.lastIndexOf(QLatin1Char('/')) + 1))
    , m_globalSettings(globalSettings)
{
    m_runtimeContext.system = SysInfo::currentSystem();
    m_runtimeContext.systemVersion = SysInfo::currentSystemVersion();
    m_settings->declareSettings(baseInstanceSettings());
    // A negative total makes no sense as play time, so it goes back to the default of 0 before
    // anything adds to it.
    if (m_settings->get(QStringLiteral("totalTimePlayed")).toLongLong() < 0)
        m_settings->reset(QStringLiteral("totalTimePlayed"));
    // The uuid is also kept in a member. An instance that has none stored gets one now and writes
    // it to its settings, so it keeps the same one from then on.
    m_uuid = m_settings->get(QStringLiteral("uuid")).toString();
    if (m_uuid.isEmpty())
        regenerateUuid();

    // The settings handed in may already have this key; it is registered only when they do not.
    if (!m_settings->contains(QStringLiteral("InstanceType")))
        m_settings->registerSetting(QStringLiteral("InstanceType"), QStringLiteral(""));
}

BaseInstance::~BaseInstance() = default;

// The settings that mirror global ones wait for the first reader of the instance settings: an instance
// listed but never opened does not need them, and a long instance list loads faster without.
void BaseInstance::registerGlobalMirrors()
{
    // settings() calls this every time, so the flag makes all calls after the first return at
    // once.
    if (m_globalMirrorsRegistered)
        return;
    m_globalMirrorsRegistered = true;
    // One gate, off by default, is shared by the whole group of mirrors registered below it, so a
    // single switch governs them together.
    const SettingPtr gameTimeGate = m_settings->registerSetting("OverrideGameTime", false);
    registerGlobalOverride("ShowGameTime", gameTimeGate);
    registerGlobalOverride("RecordGameTime", gameTimeGate);

    // Two ids are given for one setting, so this gate is known under either name.
    const SettingPtr commandsGate = m_settings->registerSetting({"OverrideCommands", "OverrideLaunchCmd"}, false);
    registerGlobalOverride("PreLaunchCommand", commandsGate);
    registerGlobalOverride("WrapperCommand", commandsGate);
    registerGlobalOverride("PostExitCommand", commandsGate);

    const SettingPtr consoleGate = m_settings->registerSetting("OverrideConsole", false);
    registerGlobalOverride("ShowConsole", consoleGate);
    registerGlobalOverride("AutoCloseConsole", consoleGate);
    registerGlobalOverride("ShowConsoleOnError", consoleGate);
    registerGlobalOverride("LogPrePostOutput", consoleGate);

    // These two have no gate: the instance offers no switch of its own for them.
    registerGlobalPassthrough("ConsoleMaxLines");
    registerGlobalPassthrough("ConsoleOverflowStop");
}

// Returns null when there are no global settings or the id is not registered there. The callers
// here ignore the result, so a missing global costs only its own mirror and a logged error, and
// the others are still registered.
SettingPtr BaseInstance::registerGlobalOverride(const QString& id, const SettingPtr& gate)
{
    const SettingPtr global = m_globalSettings ? m_globalSettings->getSetting(id) : nullptr;
    if (!global) {
        qCritical() << "Instance" << m_id << "cannot mirror the global setting" << id << "because it is not registered";
        return nullptr;
    }
    return m_settings->registerOverride(global, gate);
}

SettingPtr BaseInstance::registerGlobalPassthrough(const QString& id)
{
    const SettingPtr global = m_globalSettings ? m_globalSettings->getSetting(id) : nullptr;
    if (!global) {
        qCritical() << "Instance" << m_id << "cannot mirror the global setting" << id << "because it is not registered";
        return nullptr;
    }
    return m_settings->registerPassthrough(global, nullptr);
}

QString BaseInstance::instanceType() const
{
    return m_settings->get(QStringLiteral("InstanceType")).toString();
}

// The member and the stored value change together; setting only one would make the uuid differ
// after the next load.
void BaseInstance::regenerateUuid()
{
    m_uuid = newInstanceUuid();
    m_settings->set("uuid", m_uuid);
}

QString BaseInstance::windowTitle() const
{
    return BuildConfig.displayName + ": " + name();
}

QString BaseInstance::name() const
{
    return m_settings->get(QStringLiteral("name")).toString();
}

void BaseInstance::setName(const QString& name)
{
    m_settings->set("name", name);
    emit propertiesChanged(this);
}

QString BaseInstance::iconKey() const
{
    return m_settings->get(QStringLiteral("iconKey")).toString();
}

void BaseInstance::setIconKey(const QString& key)
{
    m_settings->set("iconKey", key);
    emit propertiesChanged(this);
}

QString BaseInstance::notes() const
{
    return m_settings->get(QStringLiteral("notes")).toString();
}

// Unlike setName and setIconKey, this emits no propertiesChanged.
void BaseInstance::setNotes(const QString& notes)
{
    m_settings->set("notes", notes);
}

qint64 BaseInstance::lastLaunch() const
{
    return m_settings->get(QStringLiteral("lastLaunchTime")).toLongLong();
}

// The time is in milliseconds, whereas the play times below are counted in seconds.
void BaseInstance::setLastLaunch(qint64 msecsSinceEpoch)
{
    m_settings->set("lastLaunchTime", msecsSinceEpoch);
    emit propertiesChanged(this);
}

qint64 BaseInstance::totalTimePlayed() const
{
    qint64 total = m_settings->get(QStringLiteral("totalTimePlayed")).toLongLong();
    // The running session is added on the fly and not stored: with 3600 stored and a start 120
    // seconds ago the result is 3720. Without a recorded start, as when recording is off, only the
    // stored total counts.
    if (m_isRunning && m_timeStarted.isValid())
        total += m_timeStarted.secsTo(QDateTime::currentDateTimeUtc());
    return total;
}

qint64 BaseInstance::lastTimePlayed() const
{
    // During a session this is its length so far; the stored value still belongs to the session
    // before it.
    if (m_isRunning && m_timeStarted.isValid())
        return m_timeStarted.secsTo(QDateTime::currentDateTimeUtc());
    return m_settings->get(QStringLiteral("lastTimePlayed")).toLongLong();
}

// A session in progress keeps its start time, so it goes on being counted from there, and its end
// stores its full length on top of the reset total.
void BaseInstance::resetTimePlayed()
{
    settings()->reset("totalTimePlayed");
    settings()->reset("lastTimePlayed");
}

// Called at the start and at the end of the game. RecordGameTime is one of the mirrored settings,
// so it has to be read through settings(), which registers it first.
void BaseInstance::setMinecraftRunning(bool running)
{
    if (!settings()->get("RecordGameTime").toBool())
        return;
    if (running) {
        m_timeStarted = QDateTime::currentDateTimeUtc();
        setLastLaunch(m_timeStarted.toMSecsSinceEpoch());
        return;
    }
    // Without a recorded start (the start was never seen) there is no session to count.
    if (!m_timeStarted.isValid())
        return;
    const qint64 session = m_timeStarted.secsTo(QDateTime::currentDateTimeUtc());
    // Read from the settings rather than from totalTimePlayed(), which may already include the
    // running session and would count it twice. With 100 stored and a session of 60 seconds, the
    // total becomes 160 and the last time 60.
    const qint64 total = settings()->get("totalTimePlayed").toLongLong();
    settings()->set("totalTimePlayed", total + session);
    settings()->set("lastTimePlayed", session);
    // The next launch must not count from this session's start before its own game starts.
    m_timeStarted = QDateTime();
    // Emitted after the start time is cleared: a listener that asks for the total while the
    // instance still counts as running would otherwise get the session added to a total that
    // already holds it.
    emit propertiesChanged(this);
}

// This and the next two commands exist in the instance settings only once the mirrors are
// registered, hence settings() rather than m_settings.
QString BaseInstance::getPreLaunchCommand()
{
    return settings()->get("PreLaunchCommand").toString();
}

QString BaseInstance::getWrapperCommand()
{
    return settings()->get("WrapperCommand").toString();
}

QString BaseInstance::getPostExitCommand()
{
    return settings()->get("PostExitCommand").toString();
}

// JvmArgs is in neither the base declarations nor the mirrors above; going through settings() runs
// loadSpecificSettings before the read.
QStringList BaseInstance::extraArguments()
{
    return Commandline::splitArgs(settings()->get("JvmArgs").toString());
}

// Either trait alone is enough.
bool BaseInstance::isLegacy()
{
    const QSet<QString> flags = traits();
    return flags.contains("legacyLaunch") || flags.contains("alphaLaunch");
}

// The managed pack keys are declared in the constructor, so these getters read m_settings directly
// and do not set off the registration of the mirrors.
bool BaseInstance::isManagedPack() const
{
    return m_settings->get(QStringLiteral("ManagedPack")).toBool();
}

QString BaseInstance::getManagedPackType() const
{
    return m_settings->get(QStringLiteral("ManagedPackType")).toString();
}

QString BaseInstance::getManagedPackID() const
{
    return m_settings->get(QStringLiteral("ManagedPackID")).toString();
}

QString BaseInstance::getManagedPackName() const
{
    return m_settings->get(QStringLiteral("ManagedPackName")).toString();
}

QString BaseInstance::getManagedPackVersionID() const
{
    return m_settings->get(QStringLiteral("ManagedPackVersionID")).toString();
}

QString BaseInstance::getManagedPackVersionName() const
{
    return m_settings->get(QStringLiteral("ManagedPackVersionName")).toString();
}

// ManagedPackURL keeps whatever it holds, and no signal is emitted.
void BaseInstance::setManagedPack(const QString& type,
                                  const QString& id,
                                  const QString& name,
                                  const QString& versionId,
                                  const QString& versionName)
{
    m_settings->set("ManagedPack", true);
    m_settings->set("ManagedPackType", type);
    m_settings->set("ManagedPackID", id);
    m_settings->set("ManagedPackName", name);
    m_settings->set("ManagedPackVersionID", versionId);
    m_settings->set("ManagedPackVersionName", versionName);
}

void BaseInstance::reopenJavaChoiceIn(BaseInstance& update) const
{
    // A new pack may need another Java: let the automatic choice run again.
    const bool automaticSwitch = m_globalSettings && m_globalSettings->get("AutomaticJavaSwitch").toBool();
    // All three must hold: automatic switching is on globally, this instance uses the automatic
    // choice, and it has a Java location of its own that would otherwise carry over. Only `update`
    // is written to; this instance stays as it is.
    if (automaticSwitch && m_settings->get(QStringLiteral("AutomaticJava")).toBool() &&
        m_settings->get(QStringLiteral("OverrideJavaLocation")).toBool()) {
        // Stored though they are the defaults: laid over this instance's settings, they must replace its own.
        update.m_settings->store("OverrideJavaLocation", false);
        update.m_settings->store("JavaPath", QString());
    }
}

// The list is kept as a JSON array inside a string setting, so every change reads the whole list
// and writes it back.
QStringList BaseInstance::getLinkedInstances() const
{
    return Json::toStringList(m_settings->get(QStringLiteral("linkedInstances")).toString());
}

void BaseInstance::setLinkedInstances(const QStringList& ids)
{
    m_settings->set("linkedInstances", Json::fromStringList(ids));
}

// Does not look for the id first, so adding it twice stores it twice; removeLinkedInstanceId takes
// out all copies at once.
void BaseInstance::addLinkedInstanceId(const QString& id)
{
    QStringList ids = getLinkedInstances();
    ids.append(id);
    setLinkedInstances(ids);
}

// The list is written back even when the id was not in it; the result tells whether anything was
// removed.
bool BaseInstance::removeLinkedInstanceId(const QString& id)
{
    QStringList ids = getLinkedInstances();
    const bool removed = ids.removeAll(id) > 0;
    setLinkedInstances(ids);
    return removed;
}

bool BaseInstance::isLinkedToInstanceId(const QString& id) const
{
    return getLinkedInstances().contains(id);
}

// Text that is not a JSON array gives an empty list. Within an array, an unusable entry is skipped
// alone, so it does not cost the others.
QList<ShortcutData> BaseInstance::shortcuts() const
{
    QList<ShortcutData> result;
    QJsonParseError error;
    const QJsonDocument doc =
        QJsonDocument::fromJson(m_settings->get(QStringLiteral("shortcuts")).toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return result;
    const QJsonArray entries = doc.array();
    for (const QJsonValue& entry : entries) {
        if (!entry.isObject())
            continue;
        const QJsonObject object = entry.toObject();
        if (!object.contains("name") || !object.contains("filePath") || !object.contains("target"))
            continue;
        // A value that is no whole number becomes -1 and fails the range test below, as does 3.
        // Only 0, 1 and 2 pass, which keeps the cast to ShortcutTarget within the accepted values.
        const int target = object.value("target").toInt(-1);
        if (!object.value("name").isString() || !object.value("filePath").isString() || target < 0 || target > 2)
            continue;
        result.append(ShortcutData{object.value("name").toString(), object.value("filePath").toString(),
                                   static_cast<ShortcutTarget>(target)});
    }
    return result;
}

// Writes the three keys that shortcuts() requires, with the target as a number; an entry written
// without one of them would be skipped on the next read.
void BaseInstance::setShortcuts(const QList<ShortcutData>& shortcuts)
{
    QJsonArray entries;
    for (const ShortcutData& shortcut : shortcuts) {
        QJsonObject object;
        object.insert("name", shortcut.name);
        object.insert("filePath", shortcut.filePath);
        object.insert("target", static_cast<int>(shortcut.target));
        entries.append(object);
    }
    m_settings->set("shortcuts", QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Compact)));
}

// Works on the list as shortcuts() reads it, so entries skipped there are gone from the settings
// after this write.
void BaseInstance::registerShortcut(const ShortcutData& shortcut, const QStringList& gonePaths)
{
    QList<ShortcutData> list = shortcuts();
    // The gone paths are removed before the new shortcut is appended, so it stays even when it
    // takes over one of those paths.
    list.removeIf([&gonePaths](const ShortcutData& entry) { return gonePaths.contains(entry.filePath); });
    list.append(shortcut);
    qDebug() << "Registering shortcut for instance" << id() << "with name" << shortcut.name << "and path"
             << shortcut.filePath;
    setShortcuts(list);
}

void BaseInstance::setRunning(bool running)
{
    if (m_isRunning == running)
        return;
    m_isRunning = running;
    emit runningStatusChanged(running);
}

// Holds are counted: two calls need two releases before the count is back at zero.
void BaseInstance::hold()
{
    ++m_holds;
}

void BaseInstance::release()
{
    Q_ASSERT(m_holds > 0);
    // The assertion acts in debug builds only; this test keeps the count from going below zero in
    // the others.
    if (m_holds > 0)
        --m_holds;
}

// First step of a reread: notes the file's path and the change count before the reading starts,
// for reloadSettingsFrom to use afterwards. Settings not kept in an INI file give a request
// without a path, for which readNow does nothing.
BaseInstance::SettingsReread BaseInstance::settingsReread() const
{
    const auto* ini = qobject_cast<const INISettingsObject*>(m_settings.get());
    return ini ? SettingsReread{ini->filePath(), ini->changeCount(), std::nullopt} : SettingsReread{};
}

// Works only on the request's own fields and touches no instance, so it can run away from the main
// thread, where it warns if called.
void BaseInstance::SettingsReread::readNow()
{
    MainThreadCheck::warnIfMain("reading an instance's settings file again");
    if (file.isEmpty())
        return;
    INISettingsObject::Read loaded = INISettingsObject::readFile(file);
    // A failed read leaves `read` without a value, which is how reloadSettingsFrom hands the
    // failure on. The overwrite flag is passed along in both cases.
    if (loaded.loaded)
        read = std::move(loaded.ini);
    unsafeToOverwrite = loaded.unsafeToOverwrite;
}

// Last step of a reread. The path is compared before any value is taken, so a rename during the
// reading yields Moved and changes nothing. Settings of another kind ignore the request and reload
// themselves.
BaseInstance::SettingsReload BaseInstance::reloadSettingsFrom(SettingsReread reread)
{
    auto* ini = qobject_cast<INISettingsObject*>(m_settings.get());
    // What was read is the file of a folder that has another name now.
    if (ini && reread.file != ini->filePath())
        return SettingsReload::Moved;
    const bool loaded =
        ini ? ini->reloadFrom(std::move(reread.read), reread.mark, reread.unsafeToOverwrite) : m_settings->reload();
    if (!loaded)
        return SettingsReload::Unreadable;
    // The file may have been replaced as a whole (a pack update commits over it).
    const QString storedUuid = m_settings->get(QStringLiteral("uuid")).toString();
    // A file without a uuid does not clear the one in memory.
    if (!storedUuid.isEmpty())
        m_uuid = storedUuid;
    return SettingsReload::Read;
}

// Must be followed by releaseWrites, which resumes saving unless the instance is gone by then.
void BaseInstance::holdWrites()
{
    m_settings->suspendSave();
}

void BaseInstance::releaseWrites(bool replaced)
{
    // Nothing of a gone instance's is written again.
    if (m_status == Gone)
        return;
    if (replaced) {
        // Dropped before saving resumes: a save still pending holds the old values and would write
        // them over the file just laid there.
        m_settings->forgetPendingSave();
        auto* ini = qobject_cast<INISettingsObject*>(m_settings.get());
        // Taken out of the member, so one read serves one replacement and a later release cannot
        // apply it again.
        std::optional<INIFile> read = std::exchange(m_replacedSettings, std::nullopt);
        // The laid-over file was read where it was laid; one that could not be read there leaves the values
        // as they are rather than being read again here.
        const bool readThere = read.has_value();
        // The `&&` keeps `*read` from being reached when there is no value. Settings of another
        // kind have no such read and reload themselves.
        const bool taken = ini ? readThere && ini->replaceWith(std::move(*read)) : m_settings->reload();
        if (taken) {
            const QString storedUuid = m_settings->get(QStringLiteral("uuid")).toString();
            if (!storedUuid.isEmpty())
                m_uuid = storedUuid;
        } else if (ini && !readThere) {
            qWarning() << "The settings file laid over" << ini->filePath()
                       << "could not be read; the instance keeps the settings it had";
        }
    }
    // Reached with and without a replacement. Without one nothing was forgotten, so a save pending
    // since the hold is still there when saving resumes.
    m_settings->resumeSave();
    if (replaced)
        emit propertiesChanged(this);
}

// Changes only the folder on disk, not the root an instance remembers. Equal names succeed at once
// without touching the disk or warning about the thread.
bool BaseInstance::renameFolder(const QString& root, const QString& newRoot)
{
    if (newRoot == root)
        return true;
    MainThreadCheck::warnIfMain("renaming an instance folder");
    return QDir().rename(root, newRoot);
}

void BaseInstance::invalidate()
{
    // Saving stops before the status changes, so a listener to statusChanged can no longer cause a
    // write into the folder. A second call skips this and, as the status is already Gone, emits
    // nothing.
    if (m_status != Gone)
        stopWork();
    changeStatus(Gone);
    qDebug() << "Instance" << id() << "has been invalidated.";
}

// The pending save is dropped first, then later ones are held back. For an instance that is gone
// nothing here resumes them, since releaseWrites returns early.
void BaseInstance::stopWork()
{
    m_settings->forgetPendingSave();
    m_settings->suspendSave();
}

void BaseInstance::changeStatus(Status status)
{
    const Status previous = m_status;
    if (previous == status)
        return;
    // Set before the signal, so listeners that ask the instance see the new status; the previous
    // one reaches them only as an argument.
    m_status = status;
    emit statusChanged(previous, status);
}

// Emits on every call, even for the same task; an empty pointer clears the task and listeners
// receive null.
void BaseInstance::setLaunchTask(shared_qobject_ptr<LaunchTask> task)
{
    m_launchTask = std::move(task);
    emit launchTaskChanged(m_launchTask.get());
}

// As in the two setters below, an unchanged value returns early, so repeated calls do not make
// listeners refresh for nothing.
void BaseInstance::setCrashed(bool crashed)
{
    if (m_crashed == crashed)
        return;
    m_crashed = crashed;
    emit propertiesChanged(this);
}

void BaseInstance::setVersionBroken(bool broken)
{
    if (m_versionBroken == broken)
        return;
    m_versionBroken = broken;
    emit propertiesChanged(this);
}

void BaseInstance::setUpdateAvailable(bool available)
{
    if (m_updateAvailable == available)
        return;
    m_updateAvailable = available;
    emit propertiesChanged(this);
}

// loadSpecificSettings is called on every access, not just the first, so it has to bear repeated
// calls. This method is not const; the const getters use m_settings and see only what is
// registered by then.
SettingsObject* BaseInstance::settings()
{
    registerGlobalMirrors();
    loadSpecificSettings();
    return m_settings.get();
}

// Only these two conditions count; neither the status nor the number of holds is asked here.
bool BaseInstance::canLaunch() const
{
    return !isRunning() && !hasVersionBroken();
}
