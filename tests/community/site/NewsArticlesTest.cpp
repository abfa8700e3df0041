/*
 * Feeds small HTML pages to publicNewsArticles and checks which parts become news and what markup
 * is left in them. One table covers the choice between version rows and release entries, a
 * separate test the limit of twenty blocks, and a second table the cleaning of a block's body.
 */
#include <QTest>

#include "TestRegistry.h"
#include "community/site/NewsArticles.h"

namespace {
// Builds a page with count rows numbered from 0, each with a heading cell and a body cell. With
// closed false the row end tags are left out, so each new row tag has to end the row before it.
QByteArray versionRows(int count, bool closed = true)
{
    QByteArray rows;
    for (int i = 0; i < count; ++i) {
        rows += "<tr id=\"version-" + QByteArray::number(i) + "\"><th>Version " + QByteArray::number(i) +
                "</th> <td><p>Notes " + QByteArray::number(i) + "</p></td>";
        if (closed)
            rows += "</tr>";
    }
    return "<html><body><table>" + rows + "</table></body></html>";
}
}  // namespace

class NewsArticlesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void selectsRowsOrEntries_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("news");
        QTest::newRow("three rows") << versionRows(3)
                                    << "<h3>Version 0</h3><p>Notes 0</p><hr><h3>Version 1</h3><p>Notes 1</p><hr>"
                                       "<h3>Version 2</h3><p>Notes 2</p><hr>";
        QTest::newRow("unclosed rows") << versionRows(2, false)
                                       << "<h3>Version 0</h3><p>Notes 0</p><hr><h3>Version 1</h3><p>Notes 1</p><hr>";
        // A time element in the heading keeps its datetime attribute and is set off from the
        // heading text by a spaced middle dot.
        QTest::newRow("date in the heading")
            << QByteArray(
                   "<table><tr id=\"version-a\"><th>Beta<time datetime=\"2026-01-02\">2 Jan</time></th>"
                   "<td>x</td></tr></table>")
            << "<h3>Beta · <time datetime=\"2026-01-02\">2 Jan</time></h3>x<hr>";
        // The first row has two heading cells and no body cell, so only the second row gives a
        // block.
        QTest::newRow("row without a body cell is skipped")
            << QByteArray(
                   "<table><tr id=\"version-a\"><th>A</th><th>B</th></tr>"
                   "<tr id=\"version-b\"><th>C</th><td>D</td></tr></table>")
            << "<h3>C</h3>D<hr>";
        // Nothing follows the hyphen in the id, so the row gives no block although both of its
        // cells are there.
        QTest::newRow("row id without a name") << QByteArray(
                                                      "<table><tr id=\"version-\"><th>A</th><td>B</td></tr>"
                                                      "</table>")
                                               << "";
        // The class has to hold release-entry as a whole word: it may stand beside card, but
        // release-entryx does not match.
        QTest::newRow("two release entries")
            << QByteArray(
                   "<article class=\"card release-entry\"><h2>One</h2><p>a</p></article>"
                   "<article class=\"release-entryx\"><h2>Not</h2></article>"
                   "<article class=\"release-entry\"><h2>Two</h2></article>")
            << "<h2>One</h2><p>a</p><hr><h2>Two</h2><hr>";
        // The entry comes first in the page and is still left out: one usable row is enough for
        // the rows to be taken instead.
        QTest::newRow("rows win over entries")
            << QByteArray(
                   "<article class=\"release-entry\">E</article><table><tr id=\"version-1\"><th>R</th>"
                   "<td>S</td></tr></table>")
            << "<h3>R</h3>S<hr>";
        QTest::newRow("neither") << QByteArray("<p>Hello</p>") << "";
    }
    void selectsRowsOrEntries()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, news);
        QCOMPARE(Quillmere::publicNewsArticles(page), news);
    }

    void keepsAtMostTwentyBlocks()
    {
        QCOMPARE(Quillmere::publicNewsArticles(versionRows(25)).count("<hr>"), 20);
        // Rows without end tags meet the same limit. Each block has one heading, so counting
        // headings counts blocks.
        QCOMPARE(Quillmere::publicNewsArticles(versionRows(25, false)).count("<h3>"), 20);
        QByteArray entries;
        for (int i = 0; i < 30; ++i)
            entries += "<article class=\"release-entry\"><p>" + QByteArray::number(i) + "</p></article>";
        QCOMPARE(Quillmere::publicNewsArticles(entries).count("<hr>"), 20);
    }

    void dangerousMarkupNeverSurvives_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("kept");        // must appear
        QTest::addColumn<QStringList>("absent");  // must not appear
        // The script is never closed, so everything after its start tag goes with it, including
        // the second paragraph.
        QTest::newRow("unclosed script") << QByteArray("<p>ok</p><script>alert(1)<p>hidden</p>") << "<p>ok</p>"
                                         << QStringList{"script", "alert", "hidden"};
        QTest::newRow("event handler") << QByteArray("<p onclick=\"steal()\" title=\"t\">x</p>")
                                       << "<p title=\"t\">x</p>" << QStringList{"onclick", "steal"};
        // Browsers drop a tab inside an address, so the scheme has to be judged as if it were not
        // there. The anchor stays and only its href goes.
        QTest::newRow("javascript link") << QByteArray("<a href=\"java\tscript:alert(1)\">x</a>") << "<a>x</a>"
                                         << QStringList{"script", "href"};
        QTest::newRow("data link") << QByteArray("<a href=\"data:text/html,x\">x</a>") << "<a>x</a>"
                                   << QStringList{"data:"};
        QTest::newRow("file image") << QByteArray("<img src=\"file:///dev/zero\" alt=\"z\">") << "<img alt=\"z\">"
                                    << QStringList{"file:", "src"};
        QTest::newRow("relative and https kept")
            << QByteArray("<a href=\"/carte\">m</a><img src=\"https://quillmere.net/a.png\">")
            << "<a href=\"/carte\">m</a><img src=\"https://quillmere.net/a.png\">" << QStringList{};
        // These elements vanish together with what they hold, while the elements of the next row
        // lose only their tags and keep their text.
        QTest::newRow("style, form and iframe")
            << QByteArray("<style>p{}</style><form><input value=\"v\"></form><iframe src=\"https://x\"></iframe>y")
            << "y" << QStringList{"style", "form", "input", "iframe"};
        QTest::newRow("unknown elements unwrap")
            << QByteArray("<div><span>z</span></div>") << "z" << QStringList{"div", "span"};
        QTest::newRow("text is escaped") << QByteArray("<p>&lt;b&gt;</p>") << "<p>&lt;b&gt;</p>" << QStringList{"<b>"};
        QTest::newRow("width attributes dropped")
            << QByteArray("<img src=\"a.png\" width=\"99999\">") << "<img src=\"a.png\">" << QStringList{"width"};
    }
    void dangerousMarkupNeverSurvives()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, kept);
        QFETCH(QStringList, absent);
        // The body sits in a single valid row, so the cleaning and not the choice of rows decides
        // the result.
        const QByteArray page = "<table><tr id=\"version-1\"><th>H</th><td>" + body + "</td></tr></table>";
        const QString news = Quillmere::publicNewsArticles(page);
        QVERIFY2(news.contains(kept), qPrintable(news));
        for (const QString& text : absent)
            QVERIFY2(!news.contains(text, Qt::CaseInsensitive), qPrintable(news));
    }
};

QUILL_TEST(NewsArticlesTest)
#include "NewsArticlesTest.moc"
