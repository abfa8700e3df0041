/*
 * Compares requirement sets and moves them between JSON and memory.
 */
#include "Require.h"

#include <QJsonArray>
#include <algorithm>

#include "util/Json.h"

namespace Meta {
bool deepEquals(const RequireSet& a, const RequireSet& b)
{
    // The size test must come first, since std::equal is not told where b ends. Sorting by uid
    // puts equal sets in the same order.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](const Require& x, const Require& y) { return x.deepEquals(y); });
}

void parseRequires(const QJsonObject& obj, RequireSet* set, const char* key)
{
    // An absent key leaves the set untouched, while a present key must hold an array.
    if (!obj.contains(key))
        return;
    for (const QJsonValue& element : Json::requireIsType<QJsonArray>(obj, key)) {
        const QJsonObject require = Json::requireIsType<QJsonObject>(element);
        // A missing "equals" or "suggests" becomes an empty string, which the writer leaves out
        // again.
        set->insert(Require{Json::requireIsType<QString>(require, "uid"), require.value("equals").toString(),
                            require.value("suggests").toString()});
    }
}

void serializeRequires(QJsonObject& obj, const RequireSet* set, const char* key)
{
    if (!set || set->empty())
        return;
    QJsonArray array;
    for (const Require& require : *set) {
        QJsonObject entry{{"uid", require.uid}};
        if (!require.equals.isEmpty())
            entry.insert("equals", require.equals);
        if (!require.suggests.isEmpty())
            entry.insert("suggests", require.suggests);
        array.append(entry);
    }
    obj.insert(key, array);
}
}  // namespace Meta
