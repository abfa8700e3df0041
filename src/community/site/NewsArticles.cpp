/*
 * Parses a fetched HTML page with libxml2 and writes a reduced fragment afresh, emitting only the
 * tags and attributes an allow-list names. publicNewsArticles gathers matching blocks with
 * collectNewsElements and hands them to one NewsSanitizer, whose result string grows from block to
 * block. Version rows are tried first, and release entries are looked for only when the rows wrote
 * nothing. The node pointers belong to the parsed tree and hold only while that document is alive.
 * The library must have been found open before any helper here calls xml().
 */
#include "NewsArticles.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <memory>

#include "community/site/LibXml2.h"

namespace Quillmere {
namespace {
constexpr int newsBlockLimit = 20;

const QSet<QString> keptElements = {"h1",   "h2",    "h3",    "h4",    "h5",     "h6", "p",  "ul", "ol",      "li",
                                    "dl",   "dt",    "dd",    "em",    "strong", "b",  "i",  "a",  "br",      "hr",
                                    "time", "table", "thead", "tbody", "tfoot",  "tr", "th", "td", "caption", "img"};
const QSet<QString> voidElements = {"br", "hr", "img"};
// Dropped with everything inside them; any other element not kept is replaced by its content.
const QSet<QString> droppedElements = {"script",   "style", "form",     "iframe", "object", "embed",    "noscript",
                                       "template", "svg",   "math",     "head",   "title",  "textarea", "select",
                                       "button",   "input", "frameset", "frame",  "applet", "audio",    "video"};
const QSet<QString> keptAttributes = {"href", "src", "alt", "title", "datetime"};
// The words must be bounded by non-word characters or the ends of the attribute: "card
// release-entry" matches, "myrelease-entry" does not.
const QRegularExpression releaseEntryClass("(^|\\W)release-entry(\\W|$)");

// Only reached once the page's parse found the library open.
constexpr auto xml = LibXml2::loaded;

// Lets the unique_ptr in publicNewsArticles free the whole tree on each way out.
struct NewsDocumentFree
{
    void operator()(xmlDoc* document) const { xml().xmlFreeDoc(document); }
};

QString xmlElementName(const xmlNode* node)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(node->name)).toLower();
}

QString xmlAttributeText(const xmlNode* node, const char* name)
{
    // Only the tree's side is lower-cased, so callers must pass `name` in lower case. An attribute
    // that is absent gives a null string.
    for (const xmlAttr* attr = node->properties; attr; attr = attr->next) {
        if (QString::fromUtf8(reinterpret_cast<const char*>(attr->name)).toLower() != QLatin1String(name))
            continue;
        // The returned buffer belongs to the caller, so the text is copied into a QString before
        // the buffer is freed.
        xmlChar* value = xml().xmlNodeGetContent(reinterpret_cast<const xmlNode*>(attr));
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(value));
        (*xml().xmlFree)(value);
        return text;
    }
    return {};
}

// Browsers drop blanks and control characters inside a scheme ("java\tscript:"), so they go before looking.
bool isRelativeOrHttps(const QString& address)
{
    QString compact;
    for (const QChar c : address) {
        if (c.unicode() > 0x20)
            compact.append(c);
    }
    // Whichever of these characters comes first decides. In "mailto:x" it is the colon, so there
    // is a scheme and it is refused; in "a/b:c" it is the slash, so the later colon is part of a
    // relative path.
    const qsizetype end = compact.indexOf(QRegularExpression("[:/?#]"));
    if (end < 0 || compact.at(end) != ':')
        return true;
    return compact.left(end).compare("https", Qt::CaseInsensitive) == 0;
}

QString newsEscaped(const QString& text)
{
    return text.toHtmlEscaped();
}

class NewsSanitizer
{
public:
    QString result;

    // Writes what is inside the node but not the node's own tag, so a caller supplies its own
    // wrapper. `heading` travels down the recursion to reach a date nested at any depth.
    void children(const xmlNode* node, bool heading = false)
    {
        for (const xmlNode* child = node->children; child; child = child->next)
            write(child, heading);
    }

    void write(const xmlNode* node, bool heading)
    {
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            xmlChar* content = xml().xmlNodeGetContent(node);
            // The content arrives with entities already resolved and has to be escaped again, or a
            // page's "&lt;b&gt;" would come out as a real tag.
            result += newsEscaped(QString::fromUtf8(reinterpret_cast<const char*>(content)));
            (*xml().xmlFree)(content);
            return;
        }
        if (node->type != XML_ELEMENT_NODE)
            return;
        const QString name = xmlElementName(node);
        // Must come before the unwrapping below, which would otherwise write a script's or style's
        // content as text.
        if (droppedElements.contains(name))
            return;
        if (!keptElements.contains(name)) {
            // Unwrapping: "<div><p>x</p></div>" comes out as "<p>x</p>".
            children(node, heading);
            return;
        }
        // "1.2<time>3 May</time>" in a heading becomes "1.2 · <time>3 May</time>".
        if (heading && name == "time")
            result += QStringLiteral(" · ");
        result += '<' + name;
        for (const xmlAttr* attr = node->properties; attr; attr = attr->next) {
            const QString attrName = QString::fromUtf8(reinterpret_cast<const char*>(attr->name)).toLower();
            if (!keptAttributes.contains(attrName))
                continue;
            const QString value = xmlAttributeText(node, attrName.toUtf8().constData());
            if ((attrName == "href" || attrName == "src") && !isRelativeOrHttps(value))
                continue;
            // Escaping covers the double quote too, so a value cannot end its own attribute early.
            result += ' ' + attrName + "=\"" + value.toHtmlEscaped() + '"';
        }
        result += '>';
        if (voidElements.contains(name))
            return;
        children(node, heading);
        result += "</" + name + '>';
    }
};

// The next element after the node among its siblings, passing over blank text only (as "\s*" would).
const xmlNode* nextElementAfterBlanks(const xmlNode* node)
{
    // Comments are skipped as well. Text that is not blank, or a node of another kind, ends the
    // search with null, so a cell is not paired across stray text.
    for (const xmlNode* next = node->next; next; next = next->next) {
        if (next->type == XML_ELEMENT_NODE)
            return next;
        if (next->type == XML_TEXT_NODE) {
            xmlChar* content = xml().xmlNodeGetContent(next);
            const bool blank = QString::fromUtf8(reinterpret_cast<const char*>(content)).trimmed().isEmpty();
            (*xml().xmlFree)(content);
            if (!blank)
                return nullptr;
        } else if (next->type != XML_COMMENT_NODE) {
            return nullptr;
        }
    }
    return nullptr;
}

// Elements in document order, without descending into those it collects; stops after `limit`.
template <typename Match>
void collectNewsElements(const xmlNode* node, Match match, QList<const xmlNode*>& found, int limit)
{
    // The recursion shares `found`, so the limit holds for the whole tree and not per level. The
    // starting node is tested like its siblings.
    for (const xmlNode* child = node; child && found.size() < limit; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (match(child)) {
            found.append(child);
            continue;
        }
        if (!droppedElements.contains(xmlElementName(child)))
            collectNewsElements(child->children, match, found, limit);
    }
}

bool isVersionRow(const xmlNode* node)
{
    if (xmlElementName(node) != "tr")
        return false;
    const QString id = xmlAttributeText(node, "id");
    // "version-" is 8 characters long, so something must follow it: "version-7" passes, the bare
    // prefix does not.
    return id.startsWith("version-") && id.size() > 8;
}

bool isReleaseEntry(const xmlNode* node)
{
    return xmlElementName(node) == "article" && releaseEntryClass.match(xmlAttributeText(node, "class")).hasMatch();
}
}  // namespace

QString publicNewsArticles(const QByteArray& html)
{
    if (!LibXml2::functions())
        return {};
    const std::unique_ptr<xmlDoc, NewsDocumentFree> document(
        xml().htmlReadMemory(html.constData(), int(html.size()), nullptr, "UTF-8",
                             HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
    if (!document)
        return {};
    const xmlNode* root = xml().xmlDocGetRootElement(document.get());
    if (!root)
        return {};

    NewsSanitizer out;
    QList<const xmlNode*> rows;
    collectNewsElements(root, isVersionRow, rows, newsBlockLimit);
    for (const xmlNode* row : rows) {
        // The first th directly followed by a td supplies the block, and the break ignores later
        // pairs in that row. A row without such a pair writes nothing.
        for (const xmlNode* cell = row->children; cell; cell = cell->next) {
            if (cell->type != XML_ELEMENT_NODE || xmlElementName(cell) != "th")
                continue;
            const xmlNode* body = nextElementAfterBlanks(cell);
            if (!body || xmlElementName(body) != "td")
                continue;
            out.result += "<h3>";
            out.children(cell, true);
            out.result += "</h3>";
            out.children(body);
            out.result += "<hr>";
            break;
        }
    }
    // Rows that were found but held no usable pair leave the result empty too, and the release
    // entries then get their turn.
    if (!out.result.isEmpty())
        return out.result;

    QList<const xmlNode*> articles;
    collectNewsElements(root, isReleaseEntry, articles, newsBlockLimit);
    for (const xmlNode* article : articles) {
        out.children(article);
        out.result += "<hr>";
    }
    return out.result;
}
}  // namespace Quillmere
