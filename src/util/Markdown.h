#pragma once

#include <QString>

// Renders Markdown that comes from outside (mod and pack descriptions, news) as HTML. Raw HTML is left
// out and only web links (http, https) and relative links survive, so the text cannot script the view or
// point it at local files. Soft line breaks become spaces.
QString markdownToHTML(const QString& markdown);
