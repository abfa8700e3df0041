#include "QuillmereNewsPage.h"

#include <QVBoxLayout>

#include "QuillmereResources.h"

QuillmereNewsPage::QuillmereNewsPage(QWidget* parent, const QuillmereFeedContext& context) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_feed = new QuillmereFeed("news", this, context);
    layout->addWidget(m_feed);
    connect(m_feed, &QuillmereFeed::linkRequested, this, &QuillmereNewsPage::linkRequested);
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
    m_feed->reload();
}

void QuillmereNewsPage::setFrench(bool french)
{
    m_feed->setFrench(french);
}
