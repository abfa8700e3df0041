/*
 * Wraps one news feed in a workspace page and builds it on the first call to feed(), which opening
 * the page makes. A language chosen before that is kept in m_french and handed over when the feed
 * is made.
 */
#include "QuillmereNewsPage.h"

#include <QVBoxLayout>

#include "QuillmereResources.h"

QuillmereNewsPage::QuillmereNewsPage(QWidget* parent, const QuillmereFeedContext& context)
    : QWidget(parent), m_context(context)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

QuillmereFeed* QuillmereNewsPage::feed()
{
    if (!m_feed) {
        // The page is the feed's parent and deletes it, so the plain pointer holds for the page's
        // lifetime.
        m_feed = new QuillmereFeed("news", this, m_context);
        m_feed->setFrench(m_french);
        layout()->addWidget(m_feed);
        // A child made after its parent was shown stays hidden until shown itself.
        if (isVisible())
            m_feed->show();
        connect(m_feed, &QuillmereFeed::linkRequested, this, &QuillmereNewsPage::linkRequested);
    }
    return m_feed;
}

QString QuillmereNewsPage::displayName() const
{
    // The workspace shows its own page names.
    return QString::fromUtf8("Actualités");
}

QIcon QuillmereNewsPage::icon() const
{
    Quillmere::registerResources();
    return QIcon(":/quillmere/icon.png");
}

void QuillmereNewsPage::openedImpl()
{
    feed()->reload();
}

void QuillmereNewsPage::setFrench(bool french)
{
    m_french = french;
    if (m_feed)
        m_feed->setFrench(french);
}
