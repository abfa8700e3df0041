#pragma once

#include <QSaveFile>

// An atomic save file that announces its save prefix (absolute target path and a dot) while it exists,
// so folder scans skip its temporary file.
class TSaveFile : public QSaveFile
{
    Q_OBJECT
public:
    explicit TSaveFile(const QString& path);
    ~TSaveFile() override;

    QString savePrefix() const { return m_prefix; }

private:
    void addPath(const QString& path);

    QString m_prefix;
};
