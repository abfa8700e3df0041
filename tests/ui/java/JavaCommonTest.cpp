/*
 * Runs JavaCommon's argument check and Java test against shell scripts that stand in for a
 * runtime, then compares the message boxes and the probes' arguments. Each script appends its
 * arguments as one line to the file `$LOG` names, so a test can count the probes and read what
 * each was given. runTest drives one TestCheck until it finishes and gathers the boxes under the
 * parent widget. Where boxes are to be answered, the MessageBoxAnswerer has to exist before the
 * call that shows them.
 */
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "MessageBoxAnswerer.h"
#include "TestRegistry.h"
#include "java/FakeJava.h"
#include "ui/java/JavaCommon.h"

namespace {
// Only the openings of the two refusal texts: they are compared with startsWith, so the rest of
// the wording is left open.
const QString memoryBox = "You tried to manually set a JVM memory option";
const QString versionBox = "You tried to pass required Java version argument";

// Answers a probe bare; with "-Dbad" among its arguments it fails the way a runtime does.
QByteArray runtime(const QByteArray& version)
{
    // Logging comes before the case, so a probe that fails is counted too. The version lands
    // inside printf's format string, where a percent sign or a backslash would be interpreted.
    return "printf '%s\\n' \"$*\" >> \"$LOG\"\n"
           "case \"$*\" in *-Dbad*) printf 'Error at Foo.<init>\\nline two\\n' >&2; exit 1;; esac\n"
           "printf 'os.arch=amd64\\njava.version=" +
           version + "\\njava.vendor=X\\n'";
}

struct Box
{
    QString title;
    QString text;
};

// Runs a test to its end and returns the boxes it showed over `parent`: those `answerer` answered (which are
// freed once closed) and those still open.
QList<Box> runTest(QWidget& parent, const QString& java, const QString& args, int permGen = 128,
                   const MessageBoxAnswerer* answerer = nullptr)
{
    QList<Box> boxes;
    JavaCommon::TestCheck test(&parent, java, args, 256, 512, permGen);
    // The spy has to be connected before run(), or a signal emitted during that call would be
    // missed.
    QSignalSpy finished(&test, &JavaCommon::TestCheck::finished);
    test.run();
    // On a timeout the macro executes a bare return, which does not compile in a function
    // returning a list. The lambda takes that return, so the count has to be tested again below.
    [&] { QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000); }();
    // Gives a second finished signal or a late box time to show up before the counts are read.
    QTest::qWait(50);
    if (finished.count() != 1)
        return {{"finished " + QString::number(finished.count()) + " times", ""}};
    if (answerer) {
        for (qsizetype i = 0; i < answerer->titles().size(); ++i)
            boxes.append({answerer->titles()[i], answerer->texts()[i]});
    }
    // A box marked as answered was already taken from the answerer's lists; skipping it here keeps
    // it from being counted twice.
    for (QMessageBox* box : parent.findChildren<QMessageBox*>()) {
        if (!box->property("answered").toBool())
            boxes.append({box->windowTitle(), box->text()});
        box->deleteLater();
    }
    return boxes;
}
}  // namespace

class JavaCommonTest : public QObject
{
    Q_OBJECT
private slots:
    void refusesMemoryAndVersionArguments_data()
    {
        QTest::addColumn<QString>("args");
        QTest::addColumn<QString>("box");

        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("-Xmx2G") << "-Xmx2G" << memoryBox;
        QTest::newRow("-Xms512M") << "-Xms512M" << memoryBox;
        QTest::newRow("-Xss1M") << "-Xss1M"
                                << "";
        QTest::newRow("lower case -xmx2g") << "-xmx2g"
                                           << "";
        QTest::newRow("-XX:PermSize=128m") << "-XX:PermSize=128m" << memoryBox;
        // Without a value the option is accepted, while the row above with "=128m" is refused.
        QTest::newRow("bare -XX:PermSize") << "-XX:PermSize"
                                           << "";
        QTest::newRow("-XX:MaxHeapSize=2g") << "-XX:MaxHeapSize=2g" << memoryBox;
        QTest::newRow("-XX-MaxHeapSize") << "-XX-MaxHeapSize" << memoryBox;
        QTest::newRow("-XX:InitialHeapSize=1g") << "-XX:InitialHeapSize=1g" << memoryBox;
        QTest::newRow("both rules: memory box only") << "-Xms512m -version:1.8" << memoryBox;
        QTest::newRow("-version:1.8") << "-version:1.8" << versionBox;
    }
    void refusesMemoryAndVersionArguments()
    {
        QFETCH(QString, args);
        QFETCH(QString, box);

        QWidget parent;
        MessageBoxAnswerer answerer({QMessageBox::Ok});
        // An empty `box` column means the arguments are accepted: the check returns true and shows
        // nothing.
        QCOMPARE(JavaCommon::checkJVMArgs(args, &parent), box.isEmpty());
        if (box.isEmpty()) {
            QVERIFY(answerer.texts().isEmpty());
        } else {
            QCOMPARE(answerer.titles(), QStringList{"JVM arguments warning"});
            QVERIFY(answerer.texts().first().startsWith(box));
        }
    }

    void testsTheBinaryAndThenTheSettings()
    {
        QWidget parent;
        FakeJava java(runtime("17.0.2"));
        const QList<Box> boxes = runTest(parent, java.path(), "-Dok=1");
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().title, QString("Java test success"));
        QVERIFY(boxes.first().text.contains("Java version reported: 17.0.2"));
        QVERIFY(!boxes.first().text.contains("Warnings:"));

        const QStringList runs = QString::fromUtf8(java.log()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(runs.size(), 2);
        // The first probe tests the binary without the settings. The second carries them, user
        // arguments first, then 256 and 512 as -Xms256m and -Xmx512m.
        QVERIFY(!runs[0].contains("-Xmx"));
        QVERIFY(runs[1].startsWith("-Dok=1 -Xms256m -Xmx512m -jar "));
    }

    void passesPermGenOnlyToRuntimesThatHaveIt_data()
    {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<bool>("permGen");
        QTest::newRow("Java 7") << QByteArray("1.7.0_80") << true;
        QTest::newRow("Java 8") << QByteArray("1.8.0_202") << false;
    }
    void passesPermGenOnlyToRuntimesThatHaveIt()
    {
        QFETCH(QByteArray, version);
        QFETCH(bool, permGen);
        QWidget parent;
        FakeJava java(runtime(version));
        runTest(parent, java.path(), "");
        const QStringList runs = QString::fromUtf8(java.log()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(runs.size(), 2);
        QCOMPARE(runs[1].contains("-XX:PermSize=128m"), permGen);
    }

    void reportsFailures_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("args");
        QTest::addColumn<int>("probes");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");

        // This script exits with 0, so the failure has to come from its output, which holds no
        // version. One probe is enough to give up.
        QTest::newRow("not a Java binary")
            << QByteArray("echo $* >> \"$LOG\"; echo nothing") << "-Dok=1" << 1 << "Java test failure"
            << "The specified Java binary didn't work.";
        // The bare probe succeeds and the second, with -Dbad=1, fails: two log lines. The box
        // shows rich text, so "<init>" must arrive escaped and each newline as a break.
        QTest::newRow("bad arguments, output escaped")
            << runtime("17") << "-Dbad=1" << 2 << "Java test failure"
            << "The specified Java binary didn't work with the arguments you provided:<br /><font "
               "color=\"red\">Error at Foo.&lt;init&gt;<br />line two<br /></font>";
        // Refused arguments stop the test before the binary is started, hence no probes.
        QTest::newRow("refused arguments") << runtime("17") << "-Xmx1G" << 0 << "JVM arguments warning" << memoryBox;
    }
    void reportsFailures()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, args);
        QFETCH(int, probes);
        QFETCH(QString, title);
        QFETCH(QString, text);

        QWidget parent;
        FakeJava java(script);
        MessageBoxAnswerer answerer({QMessageBox::Ok});
        const QList<Box> boxes = runTest(parent, java.path(), args, 128, &answerer);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().title, title);
        QVERIFY2(boxes.first().text.startsWith(text), qPrintable(boxes.first().text));
        const QByteArray log = java.log();
        QCOMPARE(log == "<missing>" ? 0 : int(log.count('\n')), probes);
    }
};

QUILL_TEST(JavaCommonTest)
#include "JavaCommonTest.moc"
