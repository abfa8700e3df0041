#pragma once

#include <QMap>
#include <QString>

// Token name to the text that replaces "${name}". Names are case-sensitive.
using TokenMapping = QMap<QString, QString>;

// `text` with every "${name}" replaced by its value in `mapping`; a token whose name is not mapped is removed.
// A token ends at the first closing brace after it.
QString replaceTokensIn(const QString& text, const TokenMapping& mapping);
