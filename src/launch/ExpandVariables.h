#pragma once

#include <QProcessEnvironment>
#include <QString>

// `input` with every $NAME and ${NAME} whose value in `environment` is not empty replaced by that value.
// Unknown or empty variables stay as written; inserted values are not scanned again.
QString expandVariables(const QString& input, QProcessEnvironment environment);
