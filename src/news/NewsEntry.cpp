/*
 * Fills a news entry from XML, taking each field from the first matching element anywhere below
 * the given one, not just among its direct children.
 */
#include "NewsEntry.h"

#include <QDomElement>
#include <QDomNodeList>

NewsEntry::NewsEntry(QObject* parent) : NewsEntry(tr("Untitled"), tr("No content."), QString(), parent) {}

NewsEntry::NewsEntry(const QString& title, const QString& content, const QString& link, QObject* parent)
    : QObject(parent), title(title), content(content), link(link)
{}

QString childValue(const QDomElement& element, const QString& name, const QString& fallback)
{
    const QDomNodeList nodes = element.elementsByTagName(name);
    // The fallback stands in for a missing element only: an empty title element gives an empty
    // title, not "Untitled".
    return nodes.isEmpty() ? fallback : nodes.at(0).toElement().text();
}

bool NewsEntry::fromXmlElement(const QDomElement& element, NewsEntry* entry, QString*)
{
    entry->title = childValue(element, "title", tr("Untitled"));
    entry->content = childValue(element, "content", tr("No content."));
    // The link comes from the "id" element and is empty without one.
    entry->link = childValue(element, "id");
    return true;
}
