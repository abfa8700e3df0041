#pragma once

#include <QColor>
#include <QImage>
#include <QString>

// A freedesktop icon theme folder; load() reads its display name from index.theme, readSettingsIcon() the icon
// that stands for it. Both read files: on the pool.
class IconTheme
{
public:
    IconTheme() = default;
    IconTheme(const QString& id, const QString& path);

    bool load();
    void readSettingsIcon();
    QString id() const { return m_id; }
    QString path() const { return m_path; }
    QString name() const { return m_name; }
    // The settings icon at 24 pixels; null when the theme has none.
    QImage settingsIcon() const { return m_settingsIcon; }
    // Its mean colour, weighted by opacity; invalid when nothing of it is painted.
    QColor settingsIconColour() const { return m_settingsIconColour; }

private:
    QString m_id;
    QString m_path;
    QString m_name;
    QImage m_settingsIcon;
    QColor m_settingsIconColour;
};
