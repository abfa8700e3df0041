#pragma once

#include <QFileInfo>
#include <QString>

#include "util/MainThreadCheck.h"
#include "util/SharedQObjectPtr.h"

// A test's own record of a file (a Resource or one of its kinds), which reads the file's facts as it is made:
// made on the main thread where the check allows it.
template <typename Record>
Record fixtureRecord(const QString& path)
{
    const MainThreadCheck::AllowedHere allowed;
    return Record(QFileInfo(path));
}

template <typename Record>
shared_qobject_ptr<Record> sharedFixtureRecord(const QString& path)
{
    const MainThreadCheck::AllowedHere allowed;
    return makeShared<Record>(QFileInfo(path));
}

template <typename Record>
Record* newFixtureRecord(const QString& path)
{
    const MainThreadCheck::AllowedHere allowed;
    return new Record(QFileInfo(path));
}
