#pragma once

#include <QMap>
#include <QString>

// The page that imports an archive or address; the dialog hands it an address to import.
class NewInstanceImportPage
{
public:
    virtual ~NewInstanceImportPage() = default;
    virtual void setUrl(const QString& url) = 0;
    virtual void setExtraInfo(const QMap<QString, QString>& extraInfo) = 0;
};
