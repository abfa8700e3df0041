#pragma once

#include <QUrl>
#include <QWidget>

#include "QuillmereFeed.h"
#include "ui/framework/BasePage.h"

// The workspace's news page: the site's public news, fetched afresh each time the page opens. The feed is made
// when first needed: the first screen shows the home, and a rich-text view costs its first turn several ms.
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
    // Makes the feed when it does not exist yet.
    QuillmereFeed* feed();

signals:
    void linkRequested(const QUrl& url);

private:
    QuillmereFeedContext m_context;
    QuillmereFeed* m_feed = nullptr;
    bool m_french = true;
};
