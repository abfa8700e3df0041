#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

#include "settings/Setting.h"

// A registry of settings keyed by id. Storage is left to subclasses; a change reaches the storage before the
// registry repeats it to its own listeners.
class SettingsObject : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsObject)
public:
    explicit SettingsObject(QObject* parent = nullptr);
    ~SettingsObject() override;

    // Registers a setting whose value falls back to `original` unless `gate` reads true.
    SettingPtr registerOverride(SettingPtr original, SettingPtr gate);
    // Registers a setting that writes through to `original`; with a gate that reads true it also keeps a
    // value of its own. The gate may be null.
    SettingPtr registerPassthrough(SettingPtr original, SettingPtr gate);

    // `synonyms`: the id first, then older keys. Null for an empty list or an id that is already registered.
    SettingPtr registerSetting(QStringList synonyms, QVariant defVal = QVariant());
    SettingPtr registerSetting(const QString& id, QVariant defVal = QVariant());
    // A setting whose default is computed when first asked for.
    SettingPtr registerComputedSetting(QStringList synonyms, std::function<QVariant()> computeDefault);

    SettingPtr getSetting(const QString& id) const;
    QVariant get(const QString& id) const;
    bool set(const QString& id, QVariant value);
    void reset(const QString& id) const;
    bool contains(const QString& id) const;
    SettingPtr getOrRegisterSetting(const QString& id, QVariant defVal = QVariant());

    // Plain settings (id and default) that count as registered but are made only when something asks for one
    // by getSetting, set or reset; get() reads the others without making them. Every instance of a long list
    // registers the same settings, and a start-up reads only a few of them. One set per registry.
    using Declarations = QHash<QString, QVariant>;
    void declareSettings(std::shared_ptr<const Declarations> declarations);

    // Announces every setting again with its current value, so layered settings write through.
    virtual bool reload();

    // Holds saving back until resumeSave, which saves once if anything changed meanwhile.
    virtual void suspendSave() = 0;
    virtual void resumeSave() = 0;
    // Writes again what the newest save failed to put in storage; nothing when it landed. For an owner's
    // flush (at the end of the program, say), so a failed write does not wait for the next change.
    virtual void retryFailedSave() {}
    // A save held back by suspendSave is not wanted any more: the file was replaced.
    void forgetPendingSave() { m_doSave = false; }
    // Stores the value even where get() answers it already (a default): a file laid over another must name it.
    bool store(const QString& id, QVariant value);

Q_SIGNALS:
    void SettingChanged(const Setting& setting, QVariant value);
    void settingReset(const Setting& setting);

protected Q_SLOTS:
    virtual void changeSetting(const Setting& setting, QVariant value) = 0;
    virtual void resetSetting(const Setting& setting) = 0;

protected:
    // The stored value, or an invalid QVariant when nothing is stored.
    virtual QVariant retrieveValue(const Setting& setting) const = 0;
    // The same for a declared setting not made yet, by its id.
    virtual QVariant retrieveDeclaredValue(const QString& id) const = 0;

    // Whether the setting was registered in this registry (only such settings reach the storage hooks).
    bool isRegisteredHere(const Setting& setting) const { return setting.m_storage == this; }

    bool m_suspendSave = false;
    bool m_doSave = false;

private:
    friend class Setting;

    // Registers what `make` builds under `id`, unless the id is taken.
    template <typename Make>
    SettingPtr adopt(const QString& id, Make&& make);
    // Called by the setting itself before its own listeners hear of the change: the storage keeps the value
    // first, then the registry's listeners are told. Direct calls, not connections: an instance registers
    // some hundred settings, and four connections each made loading a long instance list slow.
    void takeChange(const Setting& setting, const QVariant& value);
    void takeReset(const Setting& setting);

    // Makes the declared setting on its first use; null when the id is not declared.
    SettingPtr makeDeclared(const QString& id) const;

    // Looked up on every read; a thousand instances register some thirty settings each at start-up. Declared
    // settings join it when first used, also through const lookups.
    mutable QHash<QString, SettingPtr> m_settings;
    std::shared_ptr<const Declarations> m_declared;
};

using SettingsObjectPtr = std::shared_ptr<SettingsObject>;
