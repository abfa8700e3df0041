/*
 * Checks how a log is made ready for a paste service: secrets are masked, lines counted and, for
 * the log-sharing service, an overlong text cut to its head and tail around a banner. Expected
 * texts are put together here from numbered lines, so a cut that is off by one line shows up as a
 * wrong number. SecretLog holds the raw log as input beside the masked one from which the expected
 * results are built. The first test cuts plain text directly, the second runs the whole
 * preparation.
 */
#include <QStringList>
#include <QTest>
#include <future>
#include <optional>

#include "TestRegistry.h"
#include "sharing/LogForUpload.h"
#include "sharing/PasteUpload.h"

// Lets the type be used as a data column and be read back with QFETCH.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// Gives the numbers 0 to pieces - 1 without a final line feed, so splitting the result at line
// feeds yields exactly `pieces` parts.
QString numberedLines(int pieces)
{
    QStringList lines;
    for (int i = 0; i < pieces; i++)
        lines.append(QString::number(i));
    return lines.join('\n');
}

// The ten line feeds in front also end the last kept head line, since the head is joined without
// one of its own.
QString banner()
{
    const QString service = PasteUpload::PasteTypes[PasteUpload::LogShare].name;
    const QString hyphens(60, '-');
    return QString(10, '\n') + hyphens + "\n----------------------- Log truncated ----------------------\n" + hyphens +
           "\n----- Middle portion omitted to fit " + service + " size limits ----\n" + hyphens + '\n' +
           QString(10, '\n');
}

// A log of `lines` numbered lines, each ended by a line feed, with some lines replaced by secrets; and the same
// log as masked.
struct SecretLog
{
    // Each secret is a tuple of line index, raw line and masked line; the index must be below
    // `count`.
    explicit SecretLog(int count, const QList<std::tuple<int, QString, QString>>& secrets)
    {
        for (int i = 0; i < count; ++i)
            raw << QString("[12:00:00] line %1").arg(i);
        masked = raw;
        for (const auto& [at, secret, mask] : secrets) {
            raw[at] = secret;
            masked[at] = mask;
        }
    }
    static QString text(const QStringList& lines) { return lines.join('\n') + '\n'; }
    // The masked head and tail the log-sharing service keeps, around the banner.
    QString maskedHeadAndTail() const
    {
        // Taken from the masked lines. For 25001 lines the head is 0 to 9999 and the tail starts
        // at 25001 - 14900 = 10101, which leaves out 101 lines.
        return masked.mid(0, 10000).join('\n') + banner() + masked.mid(masked.size() - 14900).join('\n') + '\n';
    }

    QStringList raw;
    QStringList masked;
};
}  // namespace

class LogForUploadTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void truncationKeepsHeadAndTail()
    {
        const QString whole = numberedLines(25000);
        QCOMPARE(truncateLogForMclogs(whole), whole);

        const QString log = numberedLines(25001) + '\n';  // the final line feed leaves an empty last piece
        const QString shortened = truncateLogForMclogs(log);
        const QStringList pieces = log.split('\n');
        // The log splits into 25002 pieces, the last one empty. The final 14901 pieces are
        // therefore 14900 numbered lines, from 10101 on, and the closing line feed.
        QCOMPARE(shortened, pieces.mid(0, 10000).join('\n') + banner() + pieces.mid(pieces.size() - 14901).join('\n'));
        QVERIFY(shortened.endsWith("25000\n"));
    }

    void aLogIsMaskedCountedAndShortened_data()
    {
        QTest::addColumn<QString>("log");
        QTest::addColumn<qsizetype>("lines");
        QTest::addColumn<QString>("whole");
        QTest::addColumn<std::optional<QString>>("shortened");

        // The text has four lines but only three line feeds, as the last line is not ended, and
        // the expected count is 3.
        QTest::newRow("secrets") << QString(
                                        "C:\\Users\\bob\\x\nat /home/alice/.minecraft (Session ID is token:abc)\n"
                                        "new refresh token: \"r1\"\n\"device_code\" :  \"d1\"")
                                 << qsizetype(3)
                                 << QString(
                                        "C:\\Users\\********\\x\nat /home/********/.minecraft (Session ID is "
                                        "<SESSION_TOKEN>)\nnew refresh token: \"<TOKEN>\"\n\"device_code\" :  "
                                        "\"<DEVICE_CODE>\"")
                                 << std::optional<QString>();

        // Exactly 25000 ended lines are still sent whole, so `shortened` stays empty.
        const SecretLog atLimit(25000, {{0, "/home/alice/a", "/home/********/a"}});
        QTest::newRow("at the limit") << SecretLog::text(atLimit.raw) << qsizetype(25000)
                                      << SecretLog::text(atLimit.masked) << std::optional<QString>();

        const SecretLog over(25001, {{3, "at /home/alice/mods", "at /home/********/mods"},
                                     {12000, "(Session ID is dropped)", "(Session ID is <SESSION_TOKEN>)"},
                                     {24990, "C:/Users/bob/x", "C:/Users/********/x"}});
        QTest::newRow("over the limit") << SecretLog::text(over.raw) << qsizetype(25001) << SecretLog::text(over.masked)
                                        << std::optional<QString>(over.maskedHeadAndTail());

        // The id starts in the kept head and ends in the dropped middle: no part of it is kept.
        SecretLog cut(25003, {});
        cut.raw[9999] = "(Session ID is start";
        cut.raw[10001] = "end)";
        cut.masked[9999] = "(Session ID is <SESSION_TOKEN>)";
        cut.masked.remove(10000, 2);
        QTest::newRow("a session id over the cut")
            << SecretLog::text(cut.raw) << qsizetype(25003) << SecretLog::text(cut.masked)
            << std::optional<QString>(cut.maskedHeadAndTail());
    }
    void aLogIsMaskedCountedAndShortened()
    {
        QFETCH(QString, log);
        QFETCH(qsizetype, lines);
        QFETCH(QString, whole);
        QFETCH(std::optional<QString>, shortened);
        // As the pages make it: off the GUI thread.
        const LogForUpload made =
            std::async(std::launch::async, [&] { return LogForUpload::of(log, PasteUpload::LogShare); }).get();
        QCOMPARE(made.lines, lines);
        QCOMPARE(made.whole.log().text(), whole);
        QCOMPARE(made.shortened.has_value(), shortened.has_value());
        if (shortened) {
            // Compared first because a differing line count is easier to read in a failure than
            // two texts of some 25000 lines.
            QCOMPARE(made.shortened->log().text().count('\n'), shortened->count('\n'));
            QCOMPARE(made.shortened->log().text(), *shortened);
        }
    }
};

QUILL_TEST(LogForUploadTest)
#include "LogForUploadTest.moc"
