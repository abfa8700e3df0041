#include "Markdown.h"

#include <cmark.h>
#include <QRegularExpression>
#include <cstdlib>

namespace {
bool isWebOrRelativeUrl(const char* url)
{
    static const QRegularExpression schemePattern("^\\s*([A-Za-z][A-Za-z0-9+.-]*):");
    const QRegularExpressionMatch match = schemePattern.match(QString::fromUtf8(url ? url : ""));
    if (!match.hasMatch())
        return true;
    const QString scheme = match.captured(1).toLower();
    return scheme == "http" || scheme == "https";
}

void dropNonWebLinks(cmark_node* root)
{
    cmark_iter* iter = cmark_iter_new(root);
    cmark_event_type event;
    while ((event = cmark_iter_next(iter)) != CMARK_EVENT_DONE) {
        if (event != CMARK_EVENT_ENTER)
            continue;
        cmark_node* node = cmark_iter_get_node(iter);
        const cmark_node_type type = cmark_node_get_type(node);
        if ((type == CMARK_NODE_LINK || type == CMARK_NODE_IMAGE) && !isWebOrRelativeUrl(cmark_node_get_url(node)))
            cmark_node_set_url(node, "");
    }
    cmark_iter_free(iter);
}
}  // namespace

QString markdownToHTML(const QString& markdown)
{
    if (markdown.isEmpty())
        return {};
    const QByteArray utf8 = markdown.toUtf8();
    cmark_node* root = cmark_parse_document(utf8.constData(), size_t(utf8.size()), CMARK_OPT_DEFAULT);
    if (!root)
        return {};
    dropNonWebLinks(root);
    // Without CMARK_OPT_UNSAFE cmark replaces raw HTML by a comment.
    char* html = cmark_render_html(root, CMARK_OPT_NOBREAKS);
    cmark_node_free(root);
    const QString result = QString::fromUtf8(html);
    std::free(html);
    return result;
}
