/*
 * Turns the pack file into checked entries and components back into JSON. read does the slow and
 * fallible part, the file access and parsing, and returns plain data with a result; components
 * later makes the objects from that data for their parent. toJson is the way back and leaves out
 * empty and false fields, which the reading side takes as defaults, so both sides must agree on
 * every key. Entries with an unusable uid travel beside the list so that a save doesn't lose them.
 */
#include "PackFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

#include "base/LoggingCategories.h"
#include "filesystem/BoundedRead.h"
#include "filesystem/FileErrorText.h"
#include "filesystem/FileIO.h"
#include "meta/JsonFormat.h"
#include "util/Json.h"
#include "util/MainThreadCheck.h"
#include "versionfiles/OneSixVersionFormat.h"

namespace {
// 8 shifted left by 20 is 8,388,608 bytes, or 8 MiB; the shift is done in 64 bits.
constexpr qint64 maxFileBytes = qint64(8) << 20;

QString tr(const char* text)
{
    // Free functions have no class context of their own, so the texts are looked up under
    // "PackProfile".
    return QCoreApplication::translate("PackProfile", text);
}

QString stringOrEmpty(const QJsonObject& obj, const QString& key)
{
    // A missing key and a value that isn't a string both give an empty text instead of an error.
    return obj.value(key).toString();
}

QJsonObject componentToJson(const Component& component)
{
    QJsonObject obj;
    obj.insert("uid", component.m_uid);
    // An absent key reads back as an empty text or as false, so leaving defaults out loses nothing
    // and keeps the file short.
    auto writeText = [&obj](const char* key, const QString& value) {
        if (!value.isEmpty())
            obj.insert(key, value);
    };
    auto writeFlag = [&obj](const char* key, bool value) {
        if (value)
            obj.insert(key, true);
    };
    writeText("version", component.m_version);
    writeFlag("dependencyOnly", component.m_dependencyOnly);
    writeFlag("important", component.m_important);
    writeFlag("disabled", component.m_disabled);
    writeText("cachedVersion", component.m_cachedVersion);
    writeText("cachedName", component.m_cachedName);
    Meta::serializeRequires(obj, &component.m_cachedRequires, "cachedRequires");
    Meta::serializeRequires(obj, &component.m_cachedConflicts, "cachedConflicts");
    writeFlag("cachedVolatile", component.m_cachedVolatile);
    return obj;
}

shared_qobject_ptr<Component> componentFromEntry(PackProfile* parent, const PackProfile::FileContents::Entry& entry)
{
    const QJsonObject& obj = entry.fields;
    auto component = makeShared<Component>(parent, entry.uid);
    component->m_version = stringOrEmpty(obj, "version");
    component->m_dependencyOnly = obj.value("dependencyOnly").toBool();
    component->m_important = obj.value("important").toBool();
    component->m_cachedVersion = stringOrEmpty(obj, "cachedVersion");
    component->m_cachedName = stringOrEmpty(obj, "cachedName");
    // The two sets were already parsed in read, where a bad format can still fail the whole read;
    // here they are only copied over.
    component->m_cachedRequires = entry.requirements;
    component->m_cachedConflicts = entry.conflicts;
    component->m_cachedVolatile = obj.value("cachedVolatile").toBool();
    // Last, so an important or dependency-only component stays enabled whatever the file says.
    component->setEnabled(!obj.value("disabled").toBool());
    return component;
}

PackProfile::Result failure(const QString& text)
{
    qCCritical(instanceProfileC).noquote() << text;
    qCWarning(instanceProfileC) << "Ignoring overridden order";
    return {false, text};
}
}  // namespace

namespace PackFile {
PackProfile::FileContents read(const QString& path)
{
    // Checked whatever the file's size: every reload reads it.
    MainThreadCheck::warnIfMain("a read of the components file");
    // A missing file is answered apart from the other failures and is logged as a warning only.
    if (!QFileInfo::exists(path)) {
        const QString text = tr("Components file %1 doesn't exist. This should never happen.").arg(path);
        qCWarning(instanceProfileC).noquote() << text;
        return {{false, text}, {}, {}};
    }
    QFile file(path);
    // The player is told the file's name; its path and the system's and the parser's texts go to the log.
    const QString name = QFileInfo(path).fileName();
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(instanceProfileC) << "Couldn't open" << path << "for reading:" << file.errorString();
        return {failure(tr("Couldn't open %1 for reading: %2").arg(name, FS::fileErrorText(file))), {}, {}};
    }
    // A components file is some KiB; one from a pack that is far larger is refused before it is read.
    if (file.size() > maxFileBytes)
        return {failure(FS::tooLargeText(name, maxFileBytes)), {}, {}};
    QJsonParseError error;
    // The read is bounded again although the size was checked, because the file can grow between
    // the two calls.
    const QJsonDocument doc = QJsonDocument::fromJson(FS::readUpTo(file, maxFileBytes), &error);
    if (error.error != QJsonParseError::NoError) {
        qCWarning(instanceProfileC) << "Couldn't parse" << path << "as json:" << error.errorString();
        return {failure(tr("Couldn't parse %1 as json: %2").arg(name, tr("the file is damaged"))), {}, {}};
    }

    PackProfile::FileContents contents{{true, {}}, {}, {}};
    // The helpers report a wrong shape by throwing, so one catch below turns each such case into
    // the same failed result.
    try {
        const QJsonObject root = Json::requireObject(doc, "Document");
        // Any format version but 1 refuses the file as a whole; no part of it is taken over.
        if (Json::requireIsType<int>(root.value("formatVersion"), "Value") != 1)
            throw Json::JsonException(tr("Invalid component file version, expected %1").arg(1));
        const QJsonArray components = Json::requireIsType<QJsonArray>(root.value("components"), "Value");
        // The position counts every element of the array, including those set aside, because
        // toJson needs the place in the file and not the place among the usable entries.
        for (qsizetype position = 0; position < components.size(); ++position) {
            const QJsonObject obj =
                Json::requireIsType<QJsonObject>(components.at(position), "Component must be an object.");
            const QString uid = Json::requireIsType<QString>(obj.value("uid"), "Value");
            // The uid names the component's patch file, so a uid that could point anywhere never loads; the
            // entry stays in the file for the user to mend.
            if (!OneSixVersionFormat::isValidUid(uid)) {
                qCWarning(instanceProfileC) << "Setting aside the component entry with the unusable uid" << uid;
                // The object is kept whole, with keys this code doesn't know. For [A, bad, B] the
                // entries are A and B, and the inert one carries position 1.
                contents.inert.append({position, obj});
                continue;
            }
            PackProfile::FileContents::Entry entry{uid, obj, {}, {}};
            Meta::parseRequires(obj, &entry.requirements, "cachedRequires");
            Meta::parseRequires(obj, &entry.conflicts, "cachedConflicts");
            contents.entries.append(std::move(entry));
        }
    } catch (const Json::JsonException& exception) {
        const QString text = tr("Couldn't parse %1 : bad file format").arg(name);
        qCCritical(instanceProfileC).noquote() << text;
        qCWarning(instanceProfileC) << "error:" << exception.cause();
        // A new result is returned, so entries gathered before the error are dropped with it and
        // the caller never sees half a list.
        return {{false, text}, {}, {}};
    }
    return contents;
}

// Makes one component for each entry in file order. Duplicate uids are not filtered here;
// PackProfile::adopt does that when it fills its list.
QList<shared_qobject_ptr<Component>> components(PackProfile* parent, const PackProfile::FileContents& contents)
{
    QList<shared_qobject_ptr<Component>> made;
    for (const PackProfile::FileContents::Entry& entry : contents.entries)
        made.append(componentFromEntry(parent, entry));
    return made;
}

QJsonObject toJson(const QList<shared_qobject_ptr<Component>>& components, const QList<PackProfile::InertEntry>& inert)
{
    // The components are laid down first and the inert entries are then inserted by position: [A,
    // B] with an inert entry at 1 gives [A, bad, B]. If only A is left and the position is 2,
    // min(2, 1) puts it at 1, the end.
    QJsonArray array;
    for (const auto& component : components)
        array.append(componentToJson(*component));
    // In the order read, so each lands where it stood while the components around it stay.
    for (const PackProfile::InertEntry& entry : inert)
        array.insert(std::min(entry.position, array.size()), entry.entry);
    return {{"formatVersion", 1}, {"components", array}};
}
}  // namespace PackFile
