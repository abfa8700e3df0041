#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"
#include "TestRegistry.h"
#include "util/MainThreadCheck.h"

namespace {
// The launcher's sources that hand work to Qt's global pool instead of the work pool. The start-up, which makes
// Qt's pool threads ahead for the painter, and the work pool itself are the files that may name it.
QStringList usesOfQtsPool(const QString& root)
{
    static const QRegularExpression use(R"(QThreadPool::globalInstance\s*\(|QtConcurrent::run\s*\()");
    static const QStringList allowed{"app/PoolThreadsAhead.cpp", "platform/WorkPool.cpp"};
    const MainThreadCheck::AllowedHere scope;
    QStringList found;
    QDirIterator files(root, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString relative = QDir(root).relativeFilePath(path);
        if (allowed.contains(relative))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (!lines[i].trimmed().startsWith("//") && use.match(lines[i]).hasMatch())
                found << QString("%1:%2").arg(relative).arg(i + 1);
        }
    }
    return found;
}
}  // namespace

// Qt's painter waits for the parts of a large fill or scale it hands its global pool; the launcher's work runs on
// a pool of its own so that no paint waits behind it.
class QtPoolUseTest : public QObject
{
    Q_OBJECT
private slots:
    void theLaunchersSourcesLeaveQtsPoolToQt()
    {
        const QStringList found = usesOfQtsPool(QStringLiteral(QUILL_SOURCE_DIR "/src"));
        QVERIFY2(found.isEmpty(), qPrintable("\n" + found.join('\n')));
    }

    void aUseOfQtsPoolIsNamed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("found");
        QTest::newRow("a start on Qt's pool") << "    QThreadPool::globalInstance()->start(job);\n" << 1;
        QTest::newRow("a concurrent run") << "auto f = QtConcurrent::run([] {});\n" << 1;
        QTest::newRow("a comment") << "// not QThreadPool::globalInstance()\n" << 0;
        QTest::newRow("the work pool") << "Platform::workPool()->start(job);\n" << 0;
    }
    void aUseOfQtsPoolIsNamed()
    {
        QFETCH(QString, text);
        QFETCH(int, found);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        {
            const MainThreadCheck::AllowedHere scope;
            QVERIFY(QDir().mkpath(root.filePath("tasks")));
        }
        writeFixtureFile(root.filePath("tasks/Work.cpp"), text.toUtf8());
        QCOMPARE(usesOfQtsPool(root.path()).size(), found);
    }
};

QUILL_TEST(QtPoolUseTest)
#include "QtPoolUseTest.moc"
