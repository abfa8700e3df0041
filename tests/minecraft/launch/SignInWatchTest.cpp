#include <QTest>

#include "DiskQueuesSettled.h"
#include "LogCapture.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "minecraft/launch/SignInWatch.h"

namespace {
constexpr int waitMs = 10000;
const CensorFilter g_filter = {{"Alex", "<PLAYER>"}};

// A batch as the debug stream writes a list of texts.
QString asLogged(const QStringList& batch)
{
    QStringList quoted;
    for (const QString& line : batch)
        quoted << '"' + line + '"';
    return "QList(" + quoted.join(", ") + ")";
}

// The batches the watch wrote into the launcher log, each as the debug stream writes a list.
QStringList batchesLogged(const LogCapture& log)
{
    QStringList batches;
    for (const LogCapture::Entry& entry : log.entries()) {
        if (entry.type == QtDebugMsg && entry.message.startsWith("QList("))
            batches << entry.message;
    }
    return batches;
}
}  // namespace

// The close-after-launch look over the game's output: off the GUI thread, censored into the launcher log, told
// once at the batch that names the player.
class SignInWatchTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void looksUntilTheGameNamesItsPlayer_data()
    {
        QTest::addColumn<QList<QStringList>>("batches");
        QTest::addColumn<QStringList>("logged");
        QTest::addColumn<bool>("named");
        QTest::newRow("named in the second batch, the batches after it not looked at")
            << QList<QStringList>{{"Loading Alex's world"},
                                  {"[main/INFO]: Setting user: Alex", "after"},
                                  {"later"},
                                  {"Setting user: Alex"}}
            << QStringList{asLogged({"Loading <PLAYER>'s world"}),
                           asLogged({"[main/INFO]: Setting user: <PLAYER>", "after"})}
            << true;
        QTest::newRow("any case, anywhere in the line")
            << QList<QStringList>{{"[Client thread/INFO]: setting USER: Alex"}}
            << QStringList{asLogged({"[Client thread/INFO]: setting USER: <PLAYER>"})} << true;
        QTest::newRow("nothing after the words")
            << QList<QStringList>{{"Setting user"}, {}, {"the Setting user"}}
            << QStringList{asLogged({"Setting user"}), asLogged({}), asLogged({"the Setting user"})} << false;
    }
    void looksUntilTheGameNamesItsPlayer()
    {
        QFETCH(QList<QStringList>, batches);
        QFETCH(QStringList, logged);
        QFETCH(bool, named);
        LogCapture log(true);
        SignInWatch watch;
        QStringList heard;
        QObject::connect(&watch, &SignInWatch::signedIn, [&heard] { heard << "signed in"; });
        {
            // Every batch waits behind the first look: those after the naming are given before it is known.
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            for (const QStringList& batch : std::as_const(batches))
                watch.look(batch, g_filter);
            watch.afterLooked([&heard] { heard << "end"; });
            QCoreApplication::processEvents();
            QCOMPARE(heard, QStringList{});
            QCOMPARE(batchesLogged(log), QStringList{});
            blocker.release();
        }
        QTRY_VERIFY_WITH_TIMEOUT(heard.contains("end"), waitMs);
        QCOMPARE(heard, named ? QStringList({"signed in", "end"}) : QStringList{"end"});
        QCOMPARE(batchesLogged(log), logged);
        // Told once, it looks no further.
        watch.look({"Setting user: Alex"}, g_filter);
        QVERIFY(diskQueuesSettled(waitMs));
        QCOMPARE(heard.count("signed in"), 1);
        QCOMPARE(batchesLogged(log).size(), logged.size() + (named ? 0 : 1));
    }

    // A watch that goes while it looks tells nothing and runs no end.
    void goingWhileLookingTellsNothing()
    {
        LogCapture log(true);
        auto watch = std::make_unique<SignInWatch>();
        QStringList heard;
        QObject::connect(watch.get(), &SignInWatch::signedIn, [&heard] { heard << "signed in"; });
        {
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            watch->look({"Setting user: Alex"}, g_filter);
            watch->afterLooked([&heard] { heard << "end"; });
            watch.reset();
            blocker.release();
        }
        QVERIFY(diskQueuesSettled(waitMs));
        QCOMPARE(heard, QStringList{});
        // What it was given was still looked at, off this thread.
        QCOMPARE(batchesLogged(log), QStringList{asLogged({"Setting user: <PLAYER>"})});
    }
};

QUILL_TEST(SignInWatchTest)
#include "SignInWatchTest.moc"
