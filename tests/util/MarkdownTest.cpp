/*
 * Checks the HTML that markdownToHTML makes from Markdown and a few more of the Filters
 * predicates. One table lists raw HTML and link targets that must not come through, the other
 * lists links and images that must stay. Both look for a fragment of the result and print the
 * whole HTML on failure.
 */
#include <QTest>

#include "TestRegistry.h"
#include "util/Filters.h"
#include "util/Markdown.h"

class MarkdownTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rendersMarkdown()
    {
        QCOMPARE(markdownToHTML(QString()), QString());
        // The single line break inside the paragraph comes out as a space, not as a line break.
        QCOMPARE(markdownToHTML("# Title\n\nsome *text*\nnext line"),
                 QString("<h1>Title</h1>\n<p>some <em>text</em> next line</p>\n"));
    }

    void outsideMarkupIsDefused_data()
    {
        // The second column is a piece of text the result must not contain; how the rest is
        // rendered is left open.
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("forbidden");
        QTest::newRow("raw html block") << "<script>alert(1)</script>"
                                        << "<script";
        QTest::newRow("inline html") << "hi <img src=x onerror=alert(1)>"
                                     << "onerror";
        QTest::newRow("javascript link") << "[x](javascript:alert(1))"
                                         << "javascript:";
        QTest::newRow("file link") << "[x](file:///etc/passwd)"
                                   << "file:";
        // An autolink shows its address as its text, so only the href attribute is forbidden here.
        // The row above has the text "x" and can forbid "file:" everywhere.
        QTest::newRow("file autolink") << "<file:///etc/passwd>"
                                       << "href=\"file:";
        QTest::newRow("custom scheme") << "[x](quillmere-launcher://import?url=a)"
                                       << "quillmere-launcher:";
        // The search is case-sensitive, so the forbidden text repeats the upper case of the input.
        // The row shows that a scheme is refused whatever its case.
        QTest::newRow("upper-case scheme") << "[x](FILE:///etc/passwd)"
                                           << "FILE:";
        QTest::newRow("image from disk") << "![x](file:///home/u/a.png)"
                                         << "file:";
    }
    void outsideMarkupIsDefused()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, forbidden);
        const QString html = markdownToHTML(markdown);
        QVERIFY2(!html.contains(forbidden, Qt::CaseSensitive), qPrintable(html));
    }

    void webAndRelativeLinksStay_data()
    {
        QTest::addColumn<QString>("markdown");
        // The fragment includes the attribute name and both quotes, so an address that was cut or
        // extended would not match.
        QTest::addColumn<QString>("expected");
        QTest::newRow("https") << "[x](https://example.org/a?b=c)"
                               << "href=\"https://example.org/a?b=c\"";
        QTest::newRow("http autolink") << "<http://example.org>"
                                       << "href=\"http://example.org\"";
        // This target and the anchor below have no scheme at all and pass through unchanged.
        QTest::newRow("relative") << "[x](docs/page.md)"
                                  << "href=\"docs/page.md\"";
        QTest::newRow("anchor") << "[x](#section)"
                                << "href=\"#section\"";
        QTest::newRow("image") << "![alt](https://cdn.example.org/i.png)"
                               << "src=\"https://cdn.example.org/i.png\"";
    }
    void webAndRelativeLinksStay()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, expected);
        const QString html = markdownToHTML(markdown);
        QVERIFY2(html.contains(expected), qPrintable(html));
    }

    void filters()
    {
        // With no filters to satisfy, nothing is accepted, whereas equalsAny without values
        // accepts everything.
        QVERIFY(!Filters::any({})("anything"));
        QVERIFY(Filters::equals("")(""));
        QVERIFY(!Filters::equals("")("a"));
        QVERIFY(!Filters::equals("Mod")("mod"));
        QVERIFY(Filters::startsWith("mods/")("mods/a.jar"));
        QVERIFY(!Filters::startsWith("mods/")("Mods/a.jar"));
        const auto either = Filters::any({Filters::equals("a"), Filters::startsWith("b")});
        QVERIFY(either("a"));
        QVERIFY(either("bc"));
        // "ca" contains an "a" but does not equal it, and it does not start with "b", so both
        // parts refuse it.
        QVERIFY(!either("ca"));
    }
};

QUILL_TEST(MarkdownTest)
#include "MarkdownTest.moc"
