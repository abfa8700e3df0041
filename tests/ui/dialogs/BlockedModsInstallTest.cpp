/*
 * Runs a whole CurseForge pack install against fake platform servers while a timer presses a
 * button in the dialog that asks for a withheld file. The manifest names project 1 and file 10,
 * the fake API answers with a record that has no download URL, and the dialog finds the bytes in a
 * temporary downloads folder. The dialog opens while the task runs, so the timer has to be started
 * before runToEnd, and it reports what the dialog showed through a string in the test. Both data
 * rows share the setup and part only once the task has ended.
 */
#include <QApplication>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "CurseForgeFixtures.h"
#include "FakeCurseForgeApi.h"
#include "FakeModrinthApi.h"
#include "GameCreationFixture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "modpacks/curseforge/FlameCreationTask.h"
#include "ui/dialogs/BlockedModsDialog.h"

namespace {
// Once the visible blocked files dialog shows "All mods found" (or at once, to cancel), presses the button.
void answerBlockedModsDialog(QDialogButtonBox::StandardButton button, QString* shownState)
{
    // The timer has no parent and deletes itself, either after the press or after ten seconds
    // without one. It is also the context object of both callbacks, so its deletion ends the
    // polling and drops the pending single shot. The string behind shownState has to live as long
    // as the timer.
    auto* timer = new QTimer();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, button, shownState] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<BlockedModsDialog*>(widget);
            if (!dialog || !dialog->isVisible())
                continue;
            const QString found = dialog->findChild<QLabel*>("labelModsFound")->text();
            // Cancel is pressed as soon as the dialog is visible, while OK leaves the dialog alone
            // until a later tick finds the label complete. The label begins with markup, hence the
            // comparison of its end.
            if (button == QDialogButtonBox::Ok && !found.endsWith("All mods found"))
                return;
            *shownState =
                found + " | " + dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->text();
            // The texts are read before this click because the dialog may close in response to it.
            dialog->findChild<QDialogButtonBox*>("buttonBox")->button(button)->click();
            timer->deleteLater();
            return;
        }
    });
    timer->start(20);
    QTimer::singleShot(10000, timer, &QObject::deleteLater);
}
}  // namespace

// A CurseForge pack with a file CurseForge withholds, installed with the real blocked files dialog over a
// downloads folder that holds the file under another letter case.
class BlockedModsInstallTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theDialogSuppliesTheWithheldFile_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("OK copies the file") << true;
        QTest::newRow("Cancel ends the install") << false;
    }
    void theDialogSuppliesTheWithheldFile()
    {
        QFETCH(bool, accept);
        GameCreationFixture launcher;
        QVERIFY(launcher.isValid());
        LoopbackHttpServer* server = launcher.meta()->http();
        FakeCurseForgeApi curseForge(*server, "/curseforge/v1");
        curseForge.install(*launcher.services().net(), nullptr);
        FakeModrinthApi modrinth(*server);
        modrinth.install(*launcher.services().net(), nullptr);
        // An empty map is Modrinth's way of saying that it knows none of the hashes, so it offers
        // no other source for the jar.
        modrinth.serveJson("POST", "/version_files", "{}");

        const QByteArray bytes = "withheld jar";
        QJsonObject record = CurseForgeFixtures::file(10, 1, "2024-01-10", {"1.20.1"}, "Foo.jar");
        // CurseForge sends a null URL for files that other launchers may not download.
        record.insert("downloadUrl", QJsonValue::Null);
        // The hash comes from the same bytes that go into the downloads folder, so foo.jar there
        // can be matched to the Foo.jar of this record by content.
        record.insert(
            "hashes",
            QJsonArray{QJsonObject{
                {"value", QString(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex())}, {"algo", 1}}});
        curseForge.serveData("POST", "/mods/files", QJsonArray{record});
        QJsonObject project = CurseForgeFixtures::project(1, "foo", "Foo");
        project.insert("classId", 6);
        curseForge.serveData("POST", "/mods", QJsonArray{project});

        QTemporaryDir folders;
        writeFile(folders.filePath("Downloads/foo.jar"), bytes);
        SettingsObject* settings = launcher.globalSettings();
        const QVariantMap keys{{"DownloadsDir", folders.filePath("Downloads")},
                               {"CentralModsDir", folders.filePath("mods")},
                               {"DownloadsDirWatchRecursive", false},
                               {"MoveModsFromDownloadsDir", false},
                               {"NumberOfConcurrentTasks", 2}};
        // Settings the fixture lacks are registered first; set() then also overrides those it
        // already had, so either way the values of this map apply.
        for (auto it = keys.begin(); it != keys.end(); ++it) {
            if (!settings->contains(it.key()))
                settings->registerSetting(it.key(), it.value());
            settings->set(it.key(), it.value());
        }

        QTemporaryDir staging;
        // The project and file ids repeat those of the served records, which ties the fake answers
        // to this entry.
        const QJsonObject manifest{{"manifestType", "minecraftModpack"},
                                   {"manifestVersion", 1},
                                   {"minecraft", QJsonObject{{"version", "1.20.1"}}},
                                   {"name", "Pack"},
                                   {"files", QJsonArray{QJsonObject{{"projectID", 1}, {"fileID", 10}}}}};
        writeFile(staging.filePath("manifest.json"), QJsonDocument(manifest).toJson());
        // The task reaches the prompt through a plain pointer in services, so the prompt is
        // declared before the task and outlives it.
        BlockedModsDialogPrompt prompt(nullptr, settings);
        PackServices services{launcher.services().net(), launcher.services().metadata(), nullptr, nullptr, &prompt};
        services.platforms = launcher.services().platforms();
        auto task = makeShared<FlameCreationTask>(services, staging.path(), settings, true, QString(), QString());
        task->setName(InstanceName("Pack", "1"));
        task->setIconKey("default");

        QString shown;
        answerBlockedModsDialog(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel, &shown);
        QVERIFY(runToEnd(task.get(), 30000));
        if (!accept) {
            QCOMPARE(task->failReason(), QString("Error while creating new instance:\nCanceled"));
            QVERIFY(!QFileInfo::exists(staging.filePath("minecraft/mods/Foo.jar")));
            return;
        }
        QVERIFY2(task->wasSuccessful(), qPrintable(task->failReason()));
        // This also proves that the dialog appeared, since shown stays empty if the timer never
        // finds one.
        QCOMPARE(shown, QString("<span style=\"color:green\">✔</span>All mods found | OK"));
        QCOMPARE(readFile(staging.filePath("minecraft/mods/Foo.jar")), bytes);
        // Copied, not moved: the setting to move is off.
        QVERIFY(QFileInfo::exists(folders.filePath("Downloads/foo.jar")));
        // A file supplied by hand gets its metadata entry as well.
        QVERIFY(QFileInfo::exists(staging.filePath("minecraft/mods/.index/foo.pw.toml")));
    }
};

QUILL_TEST(BlockedModsInstallTest)
#include "BlockedModsInstallTest.moc"
