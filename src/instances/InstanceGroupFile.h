#pragma once

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>

// The file "instgroups.json": which instance is in which group, and which sections are collapsed (the
// empty name stands for the ungrouped section).
namespace InstanceGroupFile {
struct Contents
{
    QMap<QString, QString> groupOfInstance;
    QMap<QString, int> memberCounts;
    QSet<QString> collapsed;
};

enum class ReadResult {
    Read,
    Missing,
    // The file exists but is no valid group file of a version this launcher knows: it must not be
    // overwritten before it has been kept aside.
    Unusable,
};

// Logs every problem it meets; `out` is only filled on Read.
ReadResult read(const QString& path, Contents& out);
// Group name to member ids, written in name order.
QByteArray compose(const QMap<QString, QSet<QString>>& members, const QSet<QString>& collapsed);
}  // namespace InstanceGroupFile
