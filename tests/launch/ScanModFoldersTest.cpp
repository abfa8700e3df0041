/*
 * Runs a ScanModFolders step over three folder models in a temporary directory and counts how
 * often it reports success. One model has a load under way before the step starts, and one is
 * reloaded after the step is done.
 */
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "GameInstanceFixture.h"
#include "LaunchStepRun.h"
#include "LogCapture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "launch/steps/ScanModFolders.h"
#include "resources/ResourceFolderModel.h"

class ScanModFoldersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each folder is read again, also one whose load ran already; the step succeeds once, after all of them, and
    // later reloads no longer reach it.
    void waitsForEveryFolderOnce()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QList<ResourceFolderModel*> models;
        // Owns the models, while the list handed to the step holds plain pointers. It is declared
        // before the step, so the models are destroyed after it.
        std::vector<std::unique_ptr<ResourceFolderModel>> owned;
        for (const char* name : {"mods", "coremods", "nilmods"}) {
            QVERIFY(QDir(dir.path()).mkdir(name));
            owned.push_back(std::make_unique<ResourceFolderModel>(QDir(dir.filePath(name)), nullptr, false, false));
            models << owned.back().get();
        }
        writeFile(QDir(dir.filePath("mods")).filePath("a.jar"), "x");
        // Starts a load of coremods and does not wait for it.
        QVERIFY(models.at(1)->update());

        GameFixture fixture;
        auto instance = fixture.open("game");
        LaunchStepRun run(instance.get());
        auto step = run.add<ScanModFolders>(models);
        QVERIFY(!step->canAbort());
        QSignalSpy succeeded(step.get(), &Task::succeeded);
        QVERIFY(run.run());
        QVERIFY2(run.task->failReason().isEmpty(), run.report().constData());
        QCOMPARE(succeeded.size(), 1);
        // Nothing else has loaded this model so far, so the row for a.jar comes from the step's
        // own reading.
        QCOMPARE(models.at(0)->rowCount(), 1);

        // Created after the run, so it holds only messages from the late reload.
        LogCapture log;
        QSignalSpy again(models.at(0), &ResourceFolderModel::updateFinished);
        QVERIFY(models.at(0)->update());
        QVERIFY(again.wait(5000));
        QCOMPARE(succeeded.size(), 1);
        for (const LogCapture::Entry& entry : log.entries())
            QVERIFY2(entry.type != QtCriticalMsg, qPrintable(entry.message));
    }
};

QUILL_TEST(ScanModFoldersTest)
#include "ScanModFoldersTest.moc"
