#pragma once

#include <QCoreApplication>
#include <QString>

#include "util/Filters.h"

// What the offer to migrate an older installation's data folder decides on: whether to ask, what to ask,
// which files to take and the marker that stops the offer for good.
class DataMigration final
{
    Q_DECLARE_TR_FUNCTIONS(DataMigration)
public:
    DataMigration(QString currentData, QString oldData, QString oldName, QString configFile);

    QString currentData() const { return m_currentData; }
    QString oldData() const { return m_oldData; }
    QString oldName() const { return m_oldName; }

    QString markerPath() const;
    // An old settings file exists, no marker says no, and the two folders are not the same one.
    bool isPending() const;
    // The current data folder already holds a settings file: migrating would mix two installations.
    bool hasCurrentData() const;
    QString question() const;
    // The old installation's files worth taking, by path relative to its data folder.
    Filters::Filter matcher() const;
    // Creates the empty marker file; a failure is only logged.
    void setDoNotMigrate() const;

private:
    QString m_currentData;
    QString m_oldData;
    QString m_oldName;
    QString m_configFile;
};
