/*
 * Checks that a move succeeds only onto a free name. Each row puts nothing, a file or a dangling
 * link at the target, then the test compares the result and what is left at both ends.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "TestRegistry.h"
#include "platform/MoveWithoutReplacing.h"

class MoveWithoutReplacingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void neverReplacesWhatStandsAtTheTarget_data()
    {
        QTest::addColumn<QString>("target");
        // The enum travels as an int, so it needs no metatype declaration for the column.
        QTest::addColumn<int>("result");
        QTest::newRow("nothing there") << QString() << int(Platform::MoveResult::Moved);
        QTest::newRow("a file") << "file" << int(Platform::MoveResult::TargetExists);
        // QFile::exists follows links and would call this target free, so the row tells apart a
        // move that looks at the name itself.
        QTest::newRow("a dangling link") << "dangling" << int(Platform::MoveResult::TargetExists);
    }
    void neverReplacesWhatStandsAtTheTarget()
    {
        QFETCH(QString, target);
        QFETCH(int, result);
        QTemporaryDir dir;
        const QString from = dir.filePath("from");
        const QString to = dir.filePath("to");
        const QString linked = dir.filePath("elsewhere");
        QFile source(from);
        QVERIFY(source.open(QIODevice::WriteOnly));
        source.write("moved");
        source.close();
        if (target == "file") {
            // The inner scope closes the file, and so flushes "kept", before the move runs.
            QFile existing(to);
            QVERIFY(existing.open(QIODevice::WriteOnly));
            existing.write("kept");
        } else if (target == "dangling") {
            QVERIFY(QFile::link(linked, to));
        }

        QCOMPARE(int(Platform::moveWithoutReplacing(from, to)), result);
        const bool moved = result == int(Platform::MoveResult::Moved);
        QCOMPARE(QFile::exists(from), !moved);
        // Had anything been written through the dangling link, a file would now stand here.
        QVERIFY(!QFile::exists(linked));
        QFile after(to);
        if (target != "dangling") {
            QVERIFY(after.open(QIODevice::ReadOnly));
            QCOMPARE(after.readAll(), moved ? QByteArray("moved") : QByteArray("kept"));
        }
    }

    void missingSourceFails()
    {
        QTemporaryDir dir;
        QCOMPARE(Platform::moveWithoutReplacing(dir.filePath("none"), dir.filePath("to")),
                 Platform::MoveResult::Failed);
    }
};

QUILL_TEST(MoveWithoutReplacingTest)
#include "MoveWithoutReplacingTest.moc"
