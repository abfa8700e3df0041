#pragma once

#include <QString>

// A freedesktop icon theme folder; load() reads its display name from index.theme.
class IconTheme
{
public:
    IconTheme() = default;
    IconTheme(const QString& id, const QString& path);

    bool load();
    QString id() const { return m_id; }
    QString path() const { return m_path; }
    QString name() const { return m_name; }

private:
    QString m_id;
    QString m_path;
    QString m_name;
};
