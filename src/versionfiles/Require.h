#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <set>

namespace Meta {
// One entry of a requirement or conflict set. Sets hold one entry per uid: order and equality look at the
// uid alone; deepEquals also compares the versions.
struct Require
{
    QString uid;
    QString equals;
    QString suggests;

    bool operator<(const Require& other) const { return uid < other.uid; }
    bool operator==(const Require& other) const { return uid == other.uid; }
    bool deepEquals(const Require& other) const
    {
        return uid == other.uid && equals == other.equals && suggests == other.suggests;
    }
};

using RequireSet = std::set<Require>;

// Same size and every entry deep-equal at the same position.
bool deepEquals(const RequireSet& a, const RequireSet& b);

// Adds to `set`; the first entry of a uid wins.
void parseRequires(const QJsonObject& obj, RequireSet* set, const char* key);
void serializeRequires(QJsonObject& obj, const RequireSet* set, const char* key);
}  // namespace Meta

Q_DECLARE_METATYPE(Meta::RequireSet)
