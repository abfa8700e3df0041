#include "UrlValidator.h"

#include <QFileInfo>
#include <QUrl>

QValidator::State UrlValidator::validate(QString& input, int&) const
{
    const QUrl url(input);
    if (url.isValid() && !url.scheme().isEmpty() && !url.isEmpty())
        return Acceptable;
    return QFileInfo::exists(input) ? Acceptable : Intermediate;
}
