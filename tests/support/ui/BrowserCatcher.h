#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

// Stands in for the system's browser while it lives: every address of its schemes (http and https unless
// told others) that is opened lands here.
class BrowserCatcher : public QObject
{
    Q_OBJECT
public:
    explicit BrowserCatcher(QStringList schemes = {"https", "http"}) : m_schemes(std::move(schemes))
    {
        for (const QString& scheme : m_schemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~BrowserCatcher() override
    {
        for (const QString& scheme : m_schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    Q_DISABLE_COPY_MOVE(BrowserCatcher)
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }

private:
    const QStringList m_schemes;
};
