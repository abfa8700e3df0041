/*
 * Runs ExportToZipTask and ExtractZipTask on real files and checks their outcome, progress
 * numbers, failure reasons and what is left on disk. writeText lays out input, runToEnd starts a
 * task and waits for its end, and zipContents reads an exported archive back. The work is done on
 * a thread pool and its end reaches the task through the event loop, so a spy on finished has to
 * be connected before start(). The abort tests occupy the pool with a ThreadPoolBlocker, so that
 * the stop comes before the work begins.
 */
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "ArchiveFixture.h"
#include "LogCapture.h"
#include "TaskThreadProbe.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "archive/ArchiveReader.h"
#include "archive/ExportToZipTask.h"
#include "archive/ExtractZipTask.h"
#include "util/MainThreadCheck.h"

using OvxZip::ArchiveReader;
using OvxZip::ExportToZipTask;
using OvxZip::ExtractZipTask;

namespace {
// Creates the parent folders first, as QFile::open does not. The file is closed when f goes out of
// scope, so callers can read it right away. A failing QVERIFY leaves just this helper: the test is
// marked as failed, but its body goes on.
void writeText(const QString& path, const QByteArray& data)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// The map is sorted by name, so comparisons do not depend on the order of entries in the archive.
// Whatever is not a regular file gets the marker text in place of its content.
QMap<QString, QByteArray> zipContents(const QString& path)
{
    // The test reads what was written itself, on the test thread.
    const MainThreadCheck::AllowedHere allowed;
    QMap<QString, QByteArray> contents;
    ArchiveReader reader(path);
    reader.parse([&](ArchiveReader::File* f) {
        contents.insert(f->filename(), f->isFile() ? f->readAll() : QByteArray("<link>"));
        return true;
    });
    return contents;
}

// Returns whether the task ended within ten seconds, not whether it succeeded; callers ask
// wasSuccessful() for that. The spy is checked before waiting because a task may end inside
// start(), and wait() would then look for a second signal that does not come.
bool runToEnd(Task* task)
{
    QSignalSpy finished(task, &Task::finished);
    task->start();
    return !finished.isEmpty() || finished.wait(10000);
}
}  // namespace

class ArchiveTasksTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void exportFilesAndExtras()
    {
        const QString base = m_dir.filePath("instance");
        writeText(base + "/options.txt", "opts");
        writeText(base + "/mods/a.jar", "jar");
        writeText(base + "/logs/latest.log", "log");
        // The target is a relative name, so it resolves beside the link, to base/options.txt.
        QVERIFY(QFile::link("options.txt", base + "/link.txt"));
        const QList<QFileInfo> files{QFileInfo(base + "/options.txt"), QFileInfo(base + "/mods/a.jar"),
                                     QFileInfo(base + "/logs/latest.log"), QFileInfo(base + "/link.txt")};

        const QString out = m_dir.filePath("export.zip");
        auto task = makeShared<ExportToZipTask>(out, base, files, "overrides/");
        QVERIFY(task->canAbort());
        // Excluded names are relative to the exported folder and carry no "overrides/" prefix.
        task->setExcludeFiles({"logs/latest.log"});
        // An extra file is stored under the name given: the prefix goes to the listed files, while
        // manifest.json stays at the top of the archive.
        task->addExtraFile("manifest.json", "{}");
        QVERIFY(runToEnd(task.get()));
        QVERIFY2(task->wasSuccessful(), qPrintable(task->failReason()));
        QCOMPARE(task->getProgressValue(), qint64(4));
        QCOMPARE(task->getProgressTotal(), qint64(4));
        const auto contents = zipContents(out);
        // The keys come sorted from the map. The log is missing because of the exclusion, and the
        // link is stored as a link, not as the text it points to.
        QCOMPARE(contents.keys(),
                 (QStringList{"manifest.json", "overrides/link.txt", "overrides/mods/a.jar", "overrides/options.txt"}));
        QCOMPARE(contents.value("overrides/link.txt"), QByteArray("<link>"));

        const QString followed = m_dir.filePath("followed.zip");
        // The last argument makes the export follow links: link.txt is now a regular entry with
        // the bytes of options.txt.
        auto following = makeShared<ExportToZipTask>(followed, QDir(base), files, "", true);
        QVERIFY(runToEnd(following.get()));
        QVERIFY(following->wasSuccessful());
        QCOMPARE(zipContents(followed).value("link.txt"), QByteArray("opts"));
    }

    void exportNothingMakesAnEmptyZip()
    {
        const QString out = m_dir.filePath("empty.zip");
        auto task = makeShared<ExportToZipTask>(out, m_dir.path(), QList<QFileInfo>{});
        QVERIFY(runToEnd(task.get()));
        QVERIFY(task->wasSuccessful());
        // A zip without entries consists of its end of central directory record alone, which takes
        // 22 bytes when it has no comment.
        QCOMPARE(QFileInfo(out).size(), qint64(22));
    }

    // Each row breaks one thing, the folder, the extra file or a listed file, and leaves the
    // others in order, so the reason can be matched exactly.
    void exportFailures_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("extraName");
        QTest::addColumn<QString>("listedFile");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder missing") << "absent" << QString() << QString() << "Folder doesn't exist";
        QTest::newRow("extra without a name") << "."
                                              << "" << QString() << "Could not add:";
        QTest::newRow("listed file gone") << "." << QString() << "gone"
                                          << "Could not read and compress gone";
    }
    // The file the player chose stays as it was, and nothing is left beside it.
    void exportFailures()
    {
        QFETCH(QString, folder);
        QFETCH(QString, extraName);
        QFETCH(QString, listedFile);
        QFETCH(QString, reason);
        // Has to exist before the task starts, so that the last check sees what the run logged.
        LogCapture log;
        // The row's name goes into the folder name with dashes for spaces, as in
        // failed-folder-missing. With a folder per row, the listing at the end shows this row's
        // leftovers and no others.
        const QDir place(m_dir.filePath(QString("failed-%1").arg(QTest::currentDataTag()).replace(' ', '-')));
        const QString out = place.filePath("chosen.zip");
        // Also creates the folder itself, which the rows exporting "." need.
        writeText(out, "old");
        QList<QFileInfo> files;
        if (!listedFile.isEmpty())
            files << QFileInfo(place.filePath(listedFile));
        auto task = makeShared<ExportToZipTask>(out, place.filePath(folder), files);
        // isNull() and not isEmpty(): a null name means no extra file, while an empty one is
        // handed to the task as it is.
        if (!extraName.isNull())
            task->addExtraFile(extraName, "data");
        QVERIFY(runToEnd(task.get()));
        QVERIFY(!task->wasSuccessful());
        QCOMPARE(task->failReason(), reason);
        QFile kept(out);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("old"));
        // Hidden files are listed too, so that an unfinished archive left under a hidden name
        // would be noticed.
        QCOMPARE(place.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"chosen.zip"});
        // The export must not do its file work where MainThreadCheck objects; the captured log is
        // printed if it did.
        QVERIFY2(!log.contains(MainThreadCheck::warning), qPrintable(log.text()));
    }

    // The archive lands inside the very folder being exported. Since the task takes the files it
    // is given and does not scan the folder, chosen.zip does not end up in itself, and none of the
    // old bytes remain.
    void exportReplacesTheChosenFileWhole()
    {
        writeText(m_dir.filePath("replace/a.txt"), "a");
        const QString out = m_dir.filePath("replace/chosen.zip");
        writeText(out, "old");
        auto task = makeShared<ExportToZipTask>(out, m_dir.filePath("replace"),
                                                QList<QFileInfo>{QFileInfo(m_dir.filePath("replace/a.txt"))});
        QVERIFY(runToEnd(task.get()));
        QVERIFY2(task->wasSuccessful(), qPrintable(task->failReason()));
        QCOMPARE(zipContents(out), (QMap<QString, QByteArray>{{"a.txt", "a"}}));
        QCOMPARE(QDir(m_dir.filePath("replace")).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"a.txt", "chosen.zip"}));
    }

    void exportAbortBeforeTheRunStarts()
    {
        writeText(m_dir.filePath("abort/a.txt"), "a");
        const QString out = m_dir.filePath("aborted.zip");
        writeText(out, "old");
        auto task = makeShared<ExportToZipTask>(out, m_dir.filePath("abort"),
                                                QList<QFileInfo>{QFileInfo(m_dir.filePath("abort/a.txt"))});
        QSignalSpy finished(task.get(), &Task::finished);
        {
            // While the blocker lives, the started export waits in the queue, so abort() surely
            // comes before its work. Leaving the block frees the pool and lets the run reach its
            // end.
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            task->start();
            QVERIFY(task->abort());
        }
        // The spy is waited for after the block, because the end of the run comes through the
        // event loop once the pool is free.
        QVERIFY(finished.wait(10000));
        QCOMPARE(task->failReason(), QString("Aborted"));
        QVERIFY(!task->wasSuccessful());
        QFile kept(out);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("old"));
        // A task that has ended cannot be aborted any more, and abort() reports that with false.
        QVERIFY(!task->abort());
    }

    // A stop that comes once the archive is in the chosen place is too late: the export says it succeeded.
    void exportStoppedOnceTheArchiveLandedSucceeds()
    {
        writeText(m_dir.filePath("late/a.txt"), "a");
        const QString out = m_dir.filePath("late.zip");
        auto task = makeShared<ExportToZipTask>(out, m_dir.filePath("late"),
                                                QList<QFileInfo>{QFileInfo(m_dir.filePath("late/a.txt"))});
        QSignalSpy finished(task.get(), &Task::finished);
        task->start();
        // The run's end comes back through the event loop, which does not turn while this waits.
        QDeadlineTimer deadline(10000);
        // Sleeping instead of QTest::qWait keeps the event loop still. Were events processed here,
        // the task could end before abort() is called and the test would miss the moment it is
        // about.
        while (!QFileInfo::exists(out) && !deadline.hasExpired())
            QThread::msleep(2);
        QVERIFY(QFileInfo::exists(out));
        // Confirms the order: the archive is in place, but the task has not yet heard of it.
        QVERIFY(finished.isEmpty());
        // The result of abort() is left unchecked, as the outcome of the task is what counts.
        task->abort();
        QVERIFY(finished.wait(10000));
        QVERIFY2(task->wasSuccessful(), qPrintable(task->failReason()));
        QCOMPARE(zipContents(out), (QMap<QString, QByteArray>{{"a.txt", "a"}}));
    }

    void extractSubfolder()
    {
        const QString zip = m_dir.filePath("pack.zip");
        QVERIFY(ArchiveFixture::write(
            zip, {ArchiveFixture::folder("overrides/"), ArchiveFixture::file("overrides/config/a.cfg", "a"),
                  ArchiveFixture::file("manifest.json", "{}")}));
        const QString out = m_dir.filePath("extracted");
        // The third argument selects a subfolder and is cut off the names: overrides/config/a.cfg
        // becomes config/a.cfg, and manifest.json, outside that folder, is not extracted.
        auto task = makeShared<ExtractZipTask>(zip, QDir(out), "overrides/");
        // Before its start an extraction offers no abort, whereas an export does.
        QVERIFY(!task->canAbort());
        QVERIFY(runToEnd(task.get()));
        QVERIFY2(task->wasSuccessful(), qPrintable(task->failReason()));
        QFile a(out + "/config/a.cfg");
        QVERIFY(a.open(QIODevice::ReadOnly));
        QCOMPARE(a.readAll(), QByteArray("a"));
        QVERIFY(!QFileInfo::exists(out + "/manifest.json"));
        // Every entry counts, the total only regular files.
        QCOMPARE(task->getProgressValue(), qint64(3));
        QCOMPARE(task->getProgressTotal(), qint64(2));
    }

    // The total comes from a zip's end, and from a walk for other formats; both leave folders out.
    void extractionTotalIsTheRegularFiles_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("filter");
        QTest::newRow("zip") << "zip" << QString();
        QTest::newRow("tar.gz") << "pax"
                                << "gzip";
    }
    void extractionTotalIsTheRegularFiles()
    {
        QFETCH(QString, format);
        QFETCH(QString, filter);
        const QString archive = m_dir.filePath("total-" + format);
        QVERIFY(ArchiveFixture::write(archive,
                                      {ArchiveFixture::folder("pack/"), ArchiveFixture::file("pack/a.txt", "a"),
                                       ArchiveFixture::file("pack/b.txt", "b")},
                                      format, filter));
        auto task = makeShared<ExtractZipTask>(archive, QDir(m_dir.filePath("totalOut-" + format)));
        QVERIFY(runToEnd(task.get()));
        QVERIFY2(task->wasSuccessful(), qPrintable(task->failReason()));
        // One folder and two files give a value of 3 against a total of 2, so code that turns
        // these numbers into a percentage must cope with more than 100.
        QCOMPARE(task->getProgressTotal(), qint64(2));
        QCOMPARE(task->getProgressValue(), qint64(3));
        QVERIFY(task->warnings().isEmpty());
    }

    // An archive with no regular file still extracts successfully; the oddity is reported through
    // warnings() and not as a failure.
    void extractFoldersOnlyWarns()
    {
        const QString zip = m_dir.filePath("folders.zip");
        QVERIFY(ArchiveFixture::write(zip, {ArchiveFixture::folder("a/")}));
        auto task = makeShared<ExtractZipTask>(zip, QDir(m_dir.filePath("foldersOut")));
        QVERIFY(runToEnd(task.get()));
        QVERIFY(task->wasSuccessful());
        QCOMPARE(task->warnings(), QStringList{"Extracting empty archives seems odd..."});
    }

    void extractRefusesEntriesOutside()
    {
        const QString zip = m_dir.filePath("evil.zip");
        // From evilOut, "a/../../evil.txt" goes into a, back out and one level up, to evil.txt in
        // m_dir, the place checked at the end. The good entry comes first, so it is reached before
        // the bad one.
        QVERIFY(ArchiveFixture::write(
            zip, {ArchiveFixture::file("good.txt", "g"), ArchiveFixture::file("a/../../evil.txt", "e")}));
        const QString out = m_dir.filePath("evilOut");
        auto task = makeShared<ExtractZipTask>(zip, QDir(out));
        QVERIFY(runToEnd(task.get()));
        QCOMPARE(task->failReason(),
                 QString("Extracting a/../../evil.txt was cancelled, because it was effectively outside of the "
                         "target path %1")
                     .arg(out));
        // One refused entry fails the whole extraction, and the entry before it must not remain in
        // the target either.
        QVERIFY(!QFileInfo::exists(out + "/good.txt"));
        QVERIFY(!QFileInfo::exists(m_dir.filePath("evil.txt")));
    }

    void extractOfOnlyALinkFailsNamingIt()
    {
        const QString zip = m_dir.filePath("link.zip");
        // The link is the sole entry, so the failure cannot come from anything else and its reason
        // has to name passwd-link.
        QVERIFY(ArchiveFixture::write(zip, {ArchiveFixture::symlink("passwd-link", "/etc/passwd")}));
        const QString out = m_dir.filePath("linkOut");
        auto task = makeShared<ExtractZipTask>(zip, QDir(out));
        QVERIFY(runToEnd(task.get()));
        QVERIFY(!task->wasSuccessful());
        QVERIFY2(task->failReason().contains("passwd-link"), qPrintable(task->failReason()));
        QVERIFY2(task->failReason().contains("file outside root"), qPrintable(task->failReason()));
        // isSymLink() looks at the link itself, where exists() would answer for its target.
        QVERIFY(!QFileInfo(out + "/passwd-link").isSymLink());
    }

    // A progress dialog reads the task's texts and numbers on its own thread while the work runs.
    void statusAndProgressChangeOnlyOnTheTaskThread_data()
    {
        QTest::addColumn<bool>("exporting");
        QTest::newRow("export") << true;
        QTest::newRow("extract") << false;
    }
    void statusAndProgressChangeOnlyOnTheTaskThread()
    {
        QFETCH(bool, exporting);
        // Enough files for the status and progress to change many times while the work runs.
        constexpr int kFiles = 200;
        const QString base = m_dir.filePath(exporting ? "busyExport" : "busyExtract");
        QList<QFileInfo> files;
        QList<ArchiveFixture::Entry> entries;
        // The same names and contents are prepared as files on disk for the export and as archive
        // entries for the extraction, so both rows can share the checks below.
        for (int i = 0; i < kFiles; ++i) {
            const QString name = QString("f%1.txt").arg(i);
            writeText(base + "/" + name, "data");
            files.append(QFileInfo(base + "/" + name));
            entries.append(ArchiveFixture::file(name, "data"));
        }
        const QString zip = base + ".zip";
        Task::Ptr task;
        if (exporting) {
            task = makeShared<ExportToZipTask>(zip, base, files);
        } else {
            QVERIFY(ArchiveFixture::write(zip, entries));
            // The extraction goes to a folder of its own, because base already holds files with
            // these names.
            task = makeShared<ExtractZipTask>(zip, QDir(base + "Out"));
        }
        // Attached before the start, so that it also sees the first changes.
        TaskThreadProbe probe(task.get());
        QVERIFY(runToEnd(task.get()));
        QVERIFY2(task->wasSuccessful(), qPrintable(task->failReason()));
        // Without this check, zero foreign changes would also be the result of a probe that
        // noticed nothing.
        QVERIFY(probe.changes() > 0);
        QCOMPARE(probe.foreignChanges(), 0);
        QCOMPARE(task->getProgressValue(), qint64(kFiles));
        QCOMPARE(task->getProgressTotal(), qint64(kFiles));
        // The last status has to name the last file, f199.txt, which shows that the final update
        // still arrives after many quick ones.
        QVERIFY(task->getStatusText().endsWith(QString("f%1.txt").arg(kFiles - 1)));
    }

    // Although canAbort() is false before the start, an extraction that is waiting in the pool's
    // queue accepts abort().
    void extractAbort()
    {
        const QString zip = m_dir.filePath("abortable.zip");
        QVERIFY(ArchiveFixture::write(zip, {ArchiveFixture::file("x.txt", "x")}));
        const QString out = m_dir.filePath("abortOut");
        auto task = makeShared<ExtractZipTask>(zip, QDir(out));
        QSignalSpy finished(task.get(), &Task::finished);
        {
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            task->start();
            QVERIFY(task->abort());
        }
        QVERIFY(finished.wait(10000));
        QCOMPARE(task->failReason(), QString("Aborted"));
        // The stop came before any work, so the single entry must not have been written.
        QVERIFY(!QFileInfo::exists(out + "/x.txt"));
    }
};

QUILL_TEST(ArchiveTasksTest)
#include "ArchiveTasksTest.moc"
