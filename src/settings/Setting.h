#pragma once

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <memory>

class SettingsObject;

// One named value with a default. A setting never touches storage itself: it announces changes and the
// registry it was registered in stores them.
class Setting : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Setting)
public:
    // `synonyms` holds the id first, then older keys an older settings file may still use.
    explicit Setting(QStringList synonyms, QVariant defVal = QVariant());

    virtual QString id() const;
    virtual QStringList configKeys() const;
    virtual QVariant get() const;
    virtual QVariant defValue() const;
    // For a default known only after the registration (looked up on the pool, say). Nobody is told: what reads
    // the setting from then on gets it.
    void setDefault(QVariant defVal) { m_defVal = std::move(defVal); }

Q_SIGNALS:
    void SettingChanged(const Setting& setting, QVariant value);
    void settingReset(const Setting& setting);

public Q_SLOTS:
    virtual void set(QVariant value);
    virtual void reset();

protected:
    // Whether the registry it was registered in holds a value of its own for it.
    bool isStored() const;
    // Hands the value to the registry and the listeners, whatever get() answers now.
    void store(const QVariant& value);

private:
    friend class SettingsObject;

    SettingsObject* m_storage = nullptr;
    QStringList m_synonyms;
    QVariant m_defVal;
};

using SettingPtr = std::shared_ptr<Setting>;
