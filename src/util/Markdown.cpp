#include "Markdown.h"

#include <QRegularExpression>
#include <cstdlib>

#include "util/LibCmark.h"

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

void dropNonWebLinks(const LibCmark::Functions& cmark, cmark_node* root)
{
    cmark_iter* iter = cmark.cmark_iter_new(root);
    cmark_event_type event;
    while ((event = cmark.cmark_iter_next(iter)) != CMARK_EVENT_DONE) {
        if (event != CMARK_EVENT_ENTER)
            continue;
        cmark_node* node = cmark.cmark_iter_get_node(iter);
        const cmark_node_type type = cmark.cmark_node_get_type(node);
        if ((type == CMARK_NODE_LINK || type == CMARK_NODE_IMAGE) &&
            !isWebOrRelativeUrl(cmark.cmark_node_get_url(node)))
            cmark.cmark_node_set_url(node, "");
    }
    cmark.cmark_iter_free(iter);
}
}  // namespace

QString markdownToHTML(const QString& markdown)
{
    if (markdown.isEmpty())
        return {};
    const LibCmark::Functions* library = LibCmark::functions();
    // Without the library the text is still shown, as it stands.
    if (!library)
        return markdown.toHtmlEscaped();
    const LibCmark::Functions& cmark = *library;
    const QByteArray utf8 = markdown.toUtf8();
    cmark_node* root = cmark.cmark_parse_document(utf8.constData(), size_t(utf8.size()), CMARK_OPT_DEFAULT);
    if (!root)
        return {};
    dropNonWebLinks(cmark, root);
    // Without CMARK_OPT_UNSAFE cmark replaces raw HTML by a comment.
    char* html = cmark.cmark_render_html(root, CMARK_OPT_NOBREAKS);
    cmark.cmark_node_free(root);
    const QString result = QString::fromUtf8(html);
    std::free(html);
    return result;
}
