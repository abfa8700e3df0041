#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QDomElement;

// One article of the news feed.
class NewsEntry final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NewsEntry)
public:
    using Ptr = std::shared_ptr<NewsEntry>;

    explicit NewsEntry(QObject* parent = nullptr);
    NewsEntry(const QString& title, const QString& content, const QString& link, QObject* parent = nullptr);

    // Fills the entry from a feed's "entry" element; every field has its default when missing.
    static bool fromXmlElement(const QDomElement& element, NewsEntry* entry, QString* errorMsg = nullptr);

    QString title;
    // As the feed gives it; may hold HTML.
    QString content;
    QString link;
};

// The whole text of the first element named `name` below `element`, else `fallback`.
QString childValue(const QDomElement& element, const QString& name, const QString& fallback = QString());
