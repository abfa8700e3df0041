#pragma once

#include <QHash>
#include <QString>

namespace Net {
// The base addresses of outside APIs, under the name their client registers them with. Whoever builds the
// network context fills it (a hidden setting may point a service elsewhere); a client without an entry keeps
// its build constant.
class ApiHosts final
{
public:
    // A trailing slash is dropped, so clients can append paths that begin with one.
    void setBase(const QString& service, const QString& baseUrl);
    // The registered base address, else `builtIn`.
    QString base(const QString& service, const QString& builtIn) const;

private:
    QHash<QString, QString> m_bases;
};
}  // namespace Net
