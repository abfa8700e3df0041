#include "BlockedModsDialogListing.h"

#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

void BlockedModsDialogListing::show(const QStringList& entries)
{
    if (m_shownOnce && entries == m_shown)
        return;
    QTextDocument* document = m_view->document();
    if (!m_shownOnce || entries.size() != m_shown.size() || document->blockCount() != entries.size()) {
        showAll(entries);
        return;
    }
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries[i] == m_shown[i])
            continue;
        QTextCursor cursor(document->findBlockByNumber(int(i)));
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        // The entry's own formats only, not those of the text it replaces.
        cursor.setCharFormat(QTextCharFormat());
        cursor.insertHtml(entries[i]);
    }
    m_shown = entries;
    // An entry that did not stay within its paragraph: the listing is made again.
    if (document->blockCount() != entries.size())
        showAll(entries);
}

void BlockedModsDialogListing::showAll(const QStringList& entries)
{
    QString html;
    for (const QString& entry : entries)
        html += "<p>" + entry + "</p>";
    m_view->setHtml(html);
    m_shown = entries;
    m_shownOnce = true;
}
