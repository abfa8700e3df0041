#include "UrlValidator.h"

#include <QUrl>

QValidator::State UrlValidator::validate(QString& input, int&) const
{
    const QUrl url(input);
    if (url.isValid() && !url.scheme().isEmpty() && !url.isEmpty())
        return Acceptable;
    // A local path: whether its file exists is the page's look on the pool, not a stat at every key.
    return Intermediate;
}
