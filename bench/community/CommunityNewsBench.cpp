/*
 * Builds one large malformed page in memory and, in each of seven rounds, times libxml2 parsing it
 * and then publicNewsArticles working on it. The medians in microseconds give the ratio that is
 * judged. Checks on the returned text make sure that the speed does not come from skipping the
 * clean-up.
 */
#include <libxml/HTMLparser.h>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>

#include "community/site/NewsArticles.h"

// The news page's extraction and clean-up against a plain parse of the same page: 2 MiB with 20,000 version
// rows, every other one unclosed, and nested scripts. Target: at most 3 times the plain parse.
namespace {
QByteArray newsPage()
{
    QByteArray page = "<html><body><table>";
    for (int i = 0; i < 20000; ++i) {
        // Each row carries an onclick attribute, which the result must no longer contain.
        page += "<tr id=\"version-" + QByteArray::number(i) + "\"><th>V" + QByteArray::number(i) +
                "<time>1 Jan</time></th><td><p onclick=\"x()\">Notes</p></td>";
        // Rows 0, 2, 4 and so on are closed; after an odd row the next <tr> starts while the last
        // one is still open, so the parser has to repair the table.
        if (i % 2 == 0)
            page += "</tr>";
    }
    page += "</table>";
    // The rest of the 2 MiB is scripts inside scripts.
    while (page.size() < (2 << 20) - 64)
        page += "<script><script>if (a < b) { c = '<tr>'; }</script></script>";
    return page + "</body></html>";
}

double medianOf(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return double(values[values.size() / 2]);
}
}  // namespace

class CommunityNewsBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void extractionAgainstAPlainParse()
    {
        const QByteArray page = newsPage();
        QList<qint64> plain, ours;
        for (int round = 0; round < 7; ++round) {
            QElapsedTimer timer;
            timer.start();
            // The recover option lets libxml2 return a tree in spite of the broken markup, and the
            // two silencing options keep error printing out of the time.
            xmlDoc* document =
                htmlReadMemory(page.constData(), int(page.size()), nullptr, "UTF-8",
                               HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
            QVERIFY(document);
            xmlFreeDoc(document);
            // Read after the tree is freed, so the baseline covers building and releasing it. The
            // floor of 1 keeps the divisor above zero.
            plain.append(std::max<qint64>(timer.nsecsElapsed() / 1000, 1));

            timer.restart();
            const QString news = Quillmere::publicNewsArticles(page);
            ours.append(timer.nsecsElapsed() / 1000);
            // The page holds 20,000 rows, yet the result must have exactly 20 headings.
            QCOMPARE(news.count("<h3>"), 20);
            QVERIFY(!news.contains("script") && !news.contains("onclick"));
        }
        const double ratio = medianOf(ours) / medianOf(plain);
        qInfo().noquote() << QString(
                                 "2 MiB news page, 20,000 rows: htmlReadMemory %1 us, publicNewsArticles %2 us, %3x")
                                 .arg(medianOf(plain))
                                 .arg(medianOf(ours))
                                 .arg(ratio, 0, 'f', 2);
        QVERIFY2(ratio <= 3, "more than 3 times a plain parse");
    }
};

QTEST_GUILESS_MAIN(CommunityNewsBench)
#include "CommunityNewsBench.moc"
