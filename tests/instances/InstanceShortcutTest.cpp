/*
 * Creates desktop shortcuts for instances in temporary folders and reads the written entries back
 * to check arguments, icon, registration with the instance and what failures or a deletion leave
 * behind. initTestCase redirects the XDG folders once, before the tests run. createAndWait turns
 * the callback of the creation into a blocking call; the last test starts the creation itself
 * because it has to change the instance before the result is in. The tests share one desktop
 * folder, so they use different file names.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "DesktopEntryReader.h"
#include "InstanceFixture.h"
#include "InstancesLoadedHere.h"
#include "ScopedEnvironment.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "instances/BaseInstance.h"
#include "instances/InstanceList.h"
#include "instances/InstanceShortcut.h"

namespace {
QIcon solidShortcutIcon()
{
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::green);
    return QIcon(pixmap);
}
// Runs a shortcut's creation to its end.
InstanceShortcut::Result createAndWait(BaseInstance* instance,
                                       const QString& name,
                                       const QStringList& extraArgs,
                                       const QIcon& icon,
                                       const QString& filePath,
                                       const InstanceShortcut::Launcher& launcher)
{
    QObject receiver;
    std::optional<InstanceShortcut::Result> told;
    InstanceShortcut::create(instance, name, extraArgs, icon, ShortcutTarget::Desktop, filePath, launcher, &receiver,
                             [&told](const InstanceShortcut::Result& result) { told = result; });
    // Runs the event loop, so a result delivered through it can arrive, and ends at once if create
    // has already called back.
    QTest::qWaitFor([&told] { return told.has_value(); }, 10000);
    // A wait that runs out reads as NoInstance, so a caller expecting success fails on its own
    // check rather than on an empty optional.
    return told.value_or(InstanceShortcut::Result{InstanceShortcut::Error::NoInstance, {}, {}});
}

}  // namespace

class InstanceShortcutTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_home;
    // Declared after m_home, so it is destroyed first, before the folder its variables point into
    // goes.
    ScopedEnvironment m_environment;

    QString desktop() const { return m_home.filePath("desk"); }

private Q_SLOTS:
    void initTestCase()
    {
        m_environment.set("XDG_DATA_HOME", m_home.filePath("data").toUtf8());
        m_environment.set("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8());
        QDir().mkpath(m_home.filePath("config"));
        QFile dirs(m_home.filePath("config/user-dirs.dirs"));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        // QStandardPaths takes the desktop location from this file on Linux; closing it below
        // flushes the line before anyone looks.
        dirs.write("XDG_DESKTOP_DIR=\"" + desktop().toUtf8() + "\"\n");
        dirs.close();
        QDir().mkpath(desktop());
    }

    void shortcutLaunchesWithQuotedTargetsAndGoesWithTheInstance_data()
    {
        QTest::addColumn<QStringList>("extraArgs");
        QTest::addColumn<QString>("dataFolder");
        QTest::newRow("instance only") << QStringList{} << QString();
        // Quotes, dollar, backticks, percent and backslash mean something in an Exec line, so they
        // have to be escaped on writing and come back unchanged.
        QTest::newRow("world and profile")
            << QStringList{"--world", R"(My "World" $HOME `x` 100% \ end)", "--profile", "Steve Two"} << QString();
        QTest::newRow("server") << QStringList{"--server", "play.example.org:25565"} << QString();
        // A bare %u or %f would be taken as a field code, and the semicolon and spaces must not
        // split the value: it has to return as one argument.
        QTest::newRow("world with field code look-alike") << QStringList{"--world", "%u %f;rm -rf ~"} << QString();
        QTest::newRow("chosen data folder") << QStringList{} << QString("/srv/quill data/launcher");
        QTest::newRow("chosen data folder and server")
            << QStringList{"--server", "play.example.org"} << QString("/home/u/Games/Quill $data");
    }
    void shortcutLaunchesWithQuotedTargetsAndGoesWithTheInstance()
    {
        QFETCH(QStringList, extraArgs);
        QFETCH(QString, dataFolder);
        InstanceFixture fixture;
        fixture.makeInstance("pack", {{"name", "My Pack"}});
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        loadInstancesHere(list);
        BaseInstance* instance = list.getInstanceById("pack");
        QVERIFY(instance);

        // The test's own executable serves as launcher because the program has to exist; a missing
        // one ends in ShortcutNotCreated, as the failure test shows.
        const QString program = QCoreApplication::applicationFilePath();
        const auto result = createAndWait(instance, "My Pack", extraArgs, solidShortcutIcon(),
                                          QDir(desktop()).filePath("My Pack"), {program, dataFolder});
        QVERIFY(result.ok());
        QCOMPARE(result.filePath, QDir(desktop()).filePath("My Pack.desktop"));

        QProcess validate;
        validate.start("desktop-file-validate", {result.filePath});
        QVERIFY(validate.waitForFinished(10000));
        QVERIFY2(validate.exitCode() == 0, validate.readAllStandardOutput().constData());
        QVERIFY2(validate.readAllStandardOutput().isEmpty(), "desktop-file-validate had remarks");

        const QStringList exec = DesktopEntryReader::execArguments(DesktopEntryReader::value(result.filePath, "Exec"));
        // An empty data folder means no --dir at all. The server row thus expects program,
        // --launch, uuid, --server and the address, while a row with a folder has --dir and its
        // path before --launch.
        const QStringList dataFolderArgs = dataFolder.isEmpty() ? QStringList() : QStringList{"--dir", dataFolder};
        QCOMPARE(exec, (QStringList{program} + dataFolderArgs + QStringList{"--launch", instance->uuid()} + extraArgs));
        QCOMPARE(DesktopEntryReader::value(result.filePath, "Icon"), InstanceShortcut::iconFilePath(*instance));
        QImage icon(InstanceShortcut::iconFilePath(*instance));
        QCOMPARE(icon.size(), QSize(64, 64));

        QCOMPARE(instance->shortcuts().size(), 1);
        QCOMPARE(instance->shortcuts().first().filePath, result.filePath);
        QVERIFY(fixture.configOnDisk("pack").value("shortcuts").toString().contains("My Pack.desktop"));

        QSignalSpy deleted(&list, &InstanceList::instanceDeleted);
        list.deleteInstance("pack");
        // wait only counts signals that come while it runs, so the deletion has to finish through
        // the event loop after deleteInstance has returned; the files are checked after that.
        QVERIFY(deleted.wait(10000));
        QVERIFY(!QFile::exists(result.filePath));
        QVERIFY(!QDir(fixture.instancesPath()).exists("pack"));
    }

    void failuresLeaveNothingRegisteredAndImagelessIconsStillWork()
    {
        InstanceFixture fixture;
        const QString root = fixture.makeInstance("pack", {{"name", "Pack"}});
        auto instance = fixture.loadInstance("pack");
        const QString target = QDir(desktop()).filePath("Failing");

        const auto missingProgram =
            createAndWait(instance.get(), "Pack", {}, solidShortcutIcon(), target, {root + "/no-such-program", {}});
        QCOMPARE(missingProgram.error, InstanceShortcut::Error::ShortcutNotCreated);
        QVERIFY(!QFile::exists(InstanceShortcut::iconFilePath(*instance)));

        // A folder at the icon's path cannot be opened as a file, which forces the icon step to
        // fail.
        QVERIFY(QDir().mkpath(InstanceShortcut::iconFilePath(*instance)));
        const auto iconBlocked = createAndWait(instance.get(), "Pack", {}, solidShortcutIcon(), target,
                                               {QCoreApplication::applicationFilePath(), {}});
        QCOMPARE(iconBlocked.error, InstanceShortcut::Error::IconNotOpened);
        QVERIFY(!iconBlocked.detail.isEmpty());
        QVERIFY(!QFile::exists(target + ".desktop"));

        // rmdir takes only an empty folder, so this also shows that nothing was put inside, and it
        // clears the path for the next case.
        QVERIFY(QDir().rmdir(InstanceShortcut::iconFilePath(*instance)));
        const auto withoutImage =
            createAndWait(instance.get(), "Pack", {}, QIcon(), target, {QCoreApplication::applicationFilePath(), {}});
        QVERIFY(withoutImage.ok());
        QVERIFY(DesktopEntryReader::value(withoutImage.filePath, "Icon").isEmpty());
        QVERIFY(!QFile::exists(InstanceShortcut::iconFilePath(*instance)));
        // One entry, from the last call alone: the two failures before it registered nothing.
        QCOMPARE(instance->shortcuts().size(), 1);
        // Emptied so that the check at the end can tell whether the call without an instance added
        // anything.
        instance->setShortcuts({});

        QCOMPARE(createAndWait(nullptr, "Pack", {}, {}, target, {root, {}}).error, InstanceShortcut::Error::NoInstance);
        QVERIFY(instance->shortcuts().isEmpty());
    }

    // A recorded shortcut whose file went is dropped when the next one registers, and one made while the
    // files were written stays.
    void aNewShortcutDropsEntriesWhoseFilesWent()
    {
        InstanceFixture fixture;
        fixture.makeInstance("pack", {{"name", "Pack"}});
        auto instance = fixture.loadInstance("pack");
        const QString kept = QDir(desktop()).filePath("Kept.desktop");
        writeFixtureFile(kept, "[Desktop Entry]\n");
        const QString gone = QDir(desktop()).filePath("Gone.desktop");
        instance->setShortcuts({{"Kept", kept, ShortcutTarget::Desktop}, {"Gone", gone, ShortcutTarget::Desktop}});

        // Has to be set before create, and the test also fails if this warning never comes.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("Shortcut \"Gone\" for instance .* have non-existent path"));
        QObject receiver;
        std::optional<InstanceShortcut::Result> told;
        InstanceShortcut::create(instance.get(), "New", {}, QIcon(), ShortcutTarget::Desktop,
                                 QDir(desktop()).filePath("New"), {QCoreApplication::applicationFilePath(), {}},
                                 &receiver, [&told](const InstanceShortcut::Result& result) { told = result; });
        // Recorded while the files are written, after the look for gone ones was asked for.
        instance->setShortcuts(instance->shortcuts() +
                               QList<ShortcutData>{{"Meanwhile", gone + "2", ShortcutTarget::Other}});
        QVERIFY(QTest::qWaitFor([&told] { return told.has_value(); }, 10000));
        QVERIFY(told->ok());

        QStringList names;
        for (const ShortcutData& shortcut : instance->shortcuts())
            names.append(shortcut.name);
        // Gone is dropped because its file is missing. No file was made for Meanwhile either, yet
        // it stays since it was recorded after the look was asked for, and New is added behind it
        // instead of overwriting the list.
        QCOMPARE(names, (QStringList{"Kept", "Meanwhile", "New"}));
    }
};

QUILL_GUI_TEST(InstanceShortcutTest)
#include "InstanceShortcutTest.moc"
