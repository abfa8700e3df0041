/*
 * Keeps settings in a hash by id and links each to this registry, so that Setting's own store()
 * and reset() call back through takeChange() and takeReset(), which update storage first and emit
 * second. Plain settings may instead be only declared: their ids count as taken, get() answers
 * them from storage or the declared default, and makeDeclared() builds the object when
 * getSetting() is asked for one. Lookups try the made settings before the declarations.
 */
#include "SettingsObject.h"

#include <QDebug>

#include "settings/ComputedDefaultSetting.h"
#include "settings/OverrideSetting.h"
#include "settings/PassthroughSetting.h"

namespace {
void logDuplicateSetting(const QString& id)
{
    qCritical().noquote() << QString("Failed to register setting %1. ID already exists.").arg(id);
}
}  // namespace

SettingsObject::SettingsObject(QObject* parent) : QObject(parent) {}

SettingsObject::~SettingsObject()
{
    // Settings can outlive their registry in other holders' hands; they must not reach back into it.
    for (const SettingPtr& setting : std::as_const(m_settings)) {
        if (setting->m_storage == this)
            setting->m_storage = nullptr;
    }
}

template <typename Make>
SettingPtr SettingsObject::adopt(const QString& id, Make&& make)
{
    // A declared id is taken even while its setting is not made yet; once made, the slot check
    // below catches it.
    if (m_declared && m_declared->contains(id) && !m_settings.contains(id)) {
        logDuplicateSetting(id);
        return nullptr;
    }
    // One lookup finds a duplicate and makes the slot for a new setting.
    SettingPtr& slot = m_settings[id];
    if (slot) {
        logDuplicateSetting(id);
        return nullptr;
    }
    // `make` must not add to m_settings: an insertion can move the hash's entries and leave `slot`
    // dangling.
    slot = make();
    slot->m_storage = this;
    return slot;
}

SettingPtr SettingsObject::registerOverride(SettingPtr original, SettingPtr gate)
{
    // Taken before the lambda moves `original` into the wrapper, which is then registered here
    // under the original's id.
    const QString id = original->id();
    return adopt(id, [&] { return std::make_shared<OverrideSetting>(std::move(original), std::move(gate)); });
}

SettingPtr SettingsObject::registerPassthrough(SettingPtr original, SettingPtr gate)
{
    const QString id = original->id();
    return adopt(id, [&] { return std::make_shared<PassthroughSetting>(std::move(original), std::move(gate)); });
}

SettingPtr SettingsObject::registerSetting(QStringList synonyms, QVariant defVal)
{
    if (synonyms.isEmpty())
        return nullptr;
    const QString id = synonyms.first();
    return adopt(id, [&] { return std::make_shared<Setting>(std::move(synonyms), std::move(defVal)); });
}

SettingPtr SettingsObject::registerComputedSetting(QStringList synonyms, std::function<QVariant()> computeDefault)
{
    if (synonyms.isEmpty())
        return nullptr;
    const QString id = synonyms.first();
    return adopt(
        id, [&] { return std::make_shared<ComputedDefaultSetting>(std::move(synonyms), std::move(computeDefault)); });
}

SettingPtr SettingsObject::registerSetting(const QString& id, QVariant defVal)
{
    return registerSetting(QStringList{id}, std::move(defVal));
}

SettingPtr SettingsObject::getSetting(const QString& id) const
{
    if (const auto it = m_settings.constFind(id); it != m_settings.cend())
        return it.value();
    return makeDeclared(id);
}

QVariant SettingsObject::get(const QString& id) const
{
    if (const auto it = m_settings.constFind(id); it != m_settings.cend())
        return it.value()->get();
    if (m_declared) {
        if (const auto declared = m_declared->constFind(id); declared != m_declared->cend()) {
            // No Setting exists yet, so storage is asked by id alone and the read leaves
            // m_settings unchanged.
            QVariant stored = retrieveDeclaredValue(id);
            return stored.isValid() ? stored : declared.value();
        }
    }
    return {};
}

void SettingsObject::declareSettings(std::shared_ptr<const Declarations> declarations)
{
    // Replaces the earlier declarations as a whole; settings already made from them stay in
    // m_settings and are still found.
    m_declared = std::move(declarations);
}

SettingPtr SettingsObject::makeDeclared(const QString& id) const
{
    if (!m_declared)
        return nullptr;
    const auto declared = m_declared->constFind(id);
    if (declared == m_declared->cend())
        return nullptr;
    auto setting = std::make_shared<Setting>(QStringList{id}, declared.value());
    // This const lookup links the setting to a writable registry, as a later set() on it must
    // reach takeChange(). The setting goes straight into the hash because adopt() would refuse a
    // declared id.
    setting->m_storage = const_cast<SettingsObject*>(this);
    m_settings.insert(id, setting);
    return setting;
}

bool SettingsObject::set(const QString& id, QVariant value)
{
    const SettingPtr setting = getSetting(id);
    if (!setting) {
        qCritical().noquote() << QString("Error changing setting %1. Setting doesn't exist.").arg(id);
        return false;
    }
    setting->set(std::move(value));
    return true;
}

bool SettingsObject::store(const QString& id, QVariant value)
{
    const SettingPtr setting = getSetting(id);
    if (!setting) {
        qCritical().noquote() << QString("Error storing setting %1. Setting doesn't exist.").arg(id);
        return false;
    }
    setting->store(value);
    return true;
}

void SettingsObject::reset(const QString& id) const
{
    if (const SettingPtr setting = getSetting(id))
        setting->reset();
}

bool SettingsObject::contains(const QString& id) const
{
    return m_settings.contains(id) || (m_declared && m_declared->contains(id));
}

SettingPtr SettingsObject::getOrRegisterSetting(const QString& id, QVariant defVal)
{
    // A setting found here keeps its own default; `defVal` counts only for a new one.
    if (const SettingPtr setting = getSetting(id))
        return setting;
    return registerSetting(id, std::move(defVal));
}

bool SettingsObject::reload()
{
    // In the order of their ids, so a reload always announces the settings the same way.
    QStringList ids = m_settings.keys();
    ids.sort();
    // Listeners called below may register settings or cause declared ones to be made, which would
    // upset iteration over m_settings itself; the list also keeps each setting alive meanwhile.
    QList<SettingPtr> snapshot;
    snapshot.reserve(ids.size());
    for (const QString& id : std::as_const(ids))
        snapshot.append(m_settings.value(id));
    // Only stored values have anything to pass on; announcing the others would pin an open override to the
    // launcher-wide value of the moment.
    for (const SettingPtr& setting : std::as_const(snapshot)) {
        // For a plain Setting the value equals its own get(), so set() returns at once; only a
        // type with its own set() can pass it on.
        if (retrieveValue(*setting).isValid())
            setting->set(setting->get());
    }
    return true;
}

void SettingsObject::takeChange(const Setting& setting, const QVariant& value)
{
    changeSetting(setting, value);
    emit SettingChanged(setting, value);
}

void SettingsObject::takeReset(const Setting& setting)
{
    resetSetting(setting);
    emit settingReset(setting);
}
