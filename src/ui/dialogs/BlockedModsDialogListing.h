#pragma once

#include <QStringList>

class QTextBrowser;

// Shows entries of inline HTML in a text browser, a paragraph each. Laying a whole listing out again costs the
// window milliseconds, so a change lays out only the paragraphs whose entries changed; a listing that gained
// or lost entries is made again.
class BlockedModsDialogListing
{
public:
    explicit BlockedModsDialogListing(QTextBrowser* view) : m_view(view) {}

    void show(const QStringList& entries);

private:
    void showAll(const QStringList& entries);

    QTextBrowser* m_view;
    QStringList m_shown;
    bool m_shownOnce = false;
};
