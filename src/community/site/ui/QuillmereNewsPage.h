#pragma once

#include <QUrl>
#include <QWidget>

#include "QuillmereFeed.h"
#include "ui/framework/BasePage.h"

// The workspace's news page: the site's public news, fetched afresh each time the page opens.
class QuillmereNewsPage final : public QWidget, public BasePage
{
    Q_OBJECT
public:
    QuillmereNewsPage(QWidget* parent, const QuillmereFeedContext& context);
    Q_DISABLE_COPY_MOVE(QuillmereNewsPage)

    QString id() const override { return "news"; }
    QString displayName() const override;
    QIcon icon() const override;
    void openedImpl() override;
    void setFrench(bool french);
    QuillmereFeed* feed() const { return m_feed; }

signals:
    void linkRequested(const QUrl& url);

private:
    QuillmereFeed* m_feed;
};
