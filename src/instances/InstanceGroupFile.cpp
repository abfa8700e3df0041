/*
 * Translates between the JSON text of the group file and the maps and sets the groups are held in.
 * read() checks from the outside in: a fault of the file as a whole makes it Unusable, while a
 * single malformed group is logged and skipped. compose() goes the other way and only builds the
 * bytes; its caller writes them. Key names and format version must stay the same in both.
 */
#include "InstanceGroupFile.h"

#include <QDebug>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "filesystem/FileIO.h"

namespace InstanceGroupFile {
ReadResult read(const QString& path, Contents& out)
{
    if (!QFileInfo::exists(path))
        return ReadResult::Missing;

    QByteArray data;
    try {
        data = FS::read(path);
    } catch (const FS::FileSystemException& e) {
        qCritical() << "Failed to read instance group file :" << e.cause();
        // Not Missing: the file is there, and a caller that took it for absent could write over
        // it.
        return ReadResult::Unusable;
    }

    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError) {
        qCritical().noquote() << QString("Failed to parse instance group file: %1 at offset %2")
                                     .arg(error.errorString(), QString::number(error.offset));
        return ReadResult::Unusable;
    }
    if (!doc.isObject()) {
        qWarning() << "Invalid group file. Root entry should be an object.";
        return ReadResult::Unusable;
    }
    const QJsonObject root = doc.object();
    // Going through QVariant accepts the version as text, as compose() writes it, and as a number:
    // "1" and 1 both give 1. A missing or non-numeric version gives 0 and is refused.
    if (root.value("formatVersion").toVariant().toInt() != 1)
        return ReadResult::Unusable;
    if (!root.value("groups").isObject()) {
        qWarning() << "Invalid group list JSON: 'groups' should be an object.";
        return ReadResult::Unusable;
    }

    Contents contents;
    const QJsonObject groups = root.value("groups").toObject();
    for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
        const QString groupName = it.key();
        if (groupName.isEmpty()) {
            qWarning() << "Redundant empty group found";
            continue;
        }
        if (!it.value().isObject()) {
            qWarning().noquote() << QString("Group '%1' in the group list should be an object").arg(groupName);
            continue;
        }
        const QJsonObject group = it.value().toObject();
        if (!group.value("instances").isArray()) {
            qWarning().noquote()
                << QString("Group '%1' in the group list is invalid. It should contain an array called 'instances'.")
                       .arg(groupName);
            continue;
        }
        // Noted apart from the members, so a group with an empty list keeps its collapsed state
        // though it gets no member count.
        if (group.value("hidden").toBool(false))
            contents.collapsed.insert(groupName);
        const QJsonArray instances = group.value("instances").toArray();
        for (const QJsonValue& id : instances) {
            contents.groupOfInstance[id.toString()] = groupName;
            contents.memberCounts[groupName]++;
        }
    }
    // Without an "ungrouped" section this reads an empty object, hence not collapsed. The empty
    // name cannot clash with a group, as empty group names were skipped above.
    if (root.value("ungrouped").toObject().value("hidden").toBool(false))
        contents.collapsed.insert(QString());
    out = std::move(contents);
    return ReadResult::Read;
}

QByteArray compose(const QMap<QString, QSet<QString>>& members, const QSet<QString>& collapsed)
{
    QJsonObject groups;
    for (auto it = members.constBegin(); it != members.constEnd(); ++it) {
        QJsonArray ids;
        // A QSet has no fixed order, so the ids may change places between two saves of the same
        // groups.
        for (const QString& id : it.value())
            ids.append(id);
        QJsonObject group;
        // Only names with an entry in `members` are written; the collapsed state of another name
        // is left out.
        group.insert("hidden", collapsed.contains(it.key()));
        group.insert("instances", ids);
        groups.insert(it.key(), group);
    }
    QJsonObject root;
    root.insert("formatVersion", "1");
    root.insert("groups", groups);
    if (collapsed.contains(QString()))
        root.insert("ungrouped", QJsonObject{{"hidden", true}});
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}
}  // namespace InstanceGroupFile
