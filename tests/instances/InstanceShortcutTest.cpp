#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "InstanceFixture.h"
#include "TestRegistry.h"
#include "instances/BaseInstance.h"
#include "instances/InstanceList.h"
#include "instances/InstanceShortcut.h"

namespace {
// Reads an Exec value back the way a desktop reads it: string escapes first, then quoted arguments.
QStringList parseShortcutExec(const QString& value)
{
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const QChar next = value[++i];
            unescaped += next == 's' ? QChar(' ') : next == 'n' ? QChar('\n') : next == 't' ? QChar('\t') : next;
        } else {
            unescaped += value[i];
        }
    }
    QStringList args;
    QString current;
    bool quoted = false;
    bool inArg = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (c == '%' && i + 1 < unescaped.size() && unescaped[i + 1] == '%') {
            current += '%';
            ++i;
            inArg = true;
        } else if (quoted) {
            if (c == '\\' && i + 1 < unescaped.size())
                current += unescaped[++i];
            else if (c == '"')
                quoted = false;
            else
                current += c;
        } else if (c == '"') {
            quoted = inArg = true;
        } else if (c == ' ') {
            if (inArg)
                args << current;
            current.clear();
            inArg = false;
        } else {
            current += c;
            inArg = true;
        }
    }
    if (inArg)
        args << current;
    return args;
}

QString shortcutEntryValue(const QString& path, const QString& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
        if (line.startsWith(key + '='))
            return line.mid(key.size() + 1);
    }
    return {};
}

QIcon solidShortcutIcon()
{
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::green);
    return QIcon(pixmap);
}
}  // namespace

class InstanceShortcutTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_home;

    QString desktop() const { return m_home.filePath("desk"); }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_DATA_HOME", m_home.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8());
        QDir().mkpath(m_home.filePath("config"));
        QFile dirs(m_home.filePath("config/user-dirs.dirs"));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DESKTOP_DIR=\"" + desktop().toUtf8() + "\"\n");
        dirs.close();
        QDir().mkpath(desktop());
    }

    void shortcutLaunchesWithQuotedTargetsAndGoesWithTheInstance_data()
    {
        QTest::addColumn<QStringList>("extraArgs");
        QTest::newRow("instance only") << QStringList{};
        QTest::newRow("world and profile")
            << QStringList{"--world", R"(My "World" $HOME `x` 100% \ end)", "--profile", "Steve Two"};
        QTest::newRow("server") << QStringList{"--server", "play.example.org:25565"};
        QTest::newRow("world with field code look-alike") << QStringList{"--world", "%u %f;rm -rf ~"};
    }
    void shortcutLaunchesWithQuotedTargetsAndGoesWithTheInstance()
    {
        QFETCH(QStringList, extraArgs);
        InstanceFixture fixture;
        fixture.makeInstance("pack", {{"name", "My Pack"}});
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        list.loadList();
        BaseInstance* instance = list.getInstanceById("pack");
        QVERIFY(instance);

        const QString program = QCoreApplication::applicationFilePath();
        const auto result =
            InstanceShortcut::create(instance, "My Pack", extraArgs, solidShortcutIcon(), ShortcutTarget::Desktop,
                                     QDir(desktop()).filePath("My Pack"), program);
        QVERIFY(result.ok());
        QCOMPARE(result.filePath, QDir(desktop()).filePath("My Pack.desktop"));

        QProcess validate;
        validate.start("desktop-file-validate", {result.filePath});
        QVERIFY(validate.waitForFinished(10000));
        QVERIFY2(validate.exitCode() == 0, validate.readAllStandardOutput().constData());
        QVERIFY2(validate.readAllStandardOutput().isEmpty(), "desktop-file-validate had remarks");

        const QStringList exec = parseShortcutExec(shortcutEntryValue(result.filePath, "Exec"));
        QCOMPARE(exec, QStringList({program, "--launch", instance->uuid()}) + extraArgs);
        QCOMPARE(shortcutEntryValue(result.filePath, "Icon"), InstanceShortcut::iconFilePath(*instance));
        QImage icon(InstanceShortcut::iconFilePath(*instance));
        QCOMPARE(icon.size(), QSize(64, 64));

        QCOMPARE(instance->shortcuts().size(), 1);
        QCOMPARE(instance->shortcuts().first().filePath, result.filePath);
        QVERIFY(fixture.configOnDisk("pack").value("shortcuts").toString().contains("My Pack.desktop"));

        list.deleteInstance("pack");
        QVERIFY(!QFile::exists(result.filePath));
        QVERIFY(!QDir(fixture.instancesPath()).exists("pack"));
    }

    void failuresLeaveNothingRegistered()
    {
        InstanceFixture fixture;
        const QString root = fixture.makeInstance("pack", {{"name", "Pack"}});
        auto instance = fixture.loadInstance("pack");
        const QString target = QDir(desktop()).filePath("Failing");

        const auto missingProgram =
            InstanceShortcut::create(instance.get(), "Pack", {}, solidShortcutIcon(), ShortcutTarget::Desktop, target,
                                     root + "/no-such-program");
        QCOMPARE(missingProgram.error, InstanceShortcut::Error::ShortcutNotCreated);
        QVERIFY(!QFile::exists(InstanceShortcut::iconFilePath(*instance)));

        QVERIFY(QDir().mkpath(InstanceShortcut::iconFilePath(*instance)));
        const auto iconBlocked =
            InstanceShortcut::create(instance.get(), "Pack", {}, solidShortcutIcon(), ShortcutTarget::Desktop, target,
                                     QCoreApplication::applicationFilePath());
        QCOMPARE(iconBlocked.error, InstanceShortcut::Error::IconNotOpened);
        QVERIFY(!iconBlocked.detail.isEmpty());
        QVERIFY(!QFile::exists(target + ".desktop"));

        QCOMPARE(InstanceShortcut::create(nullptr, "Pack", {}, {}, ShortcutTarget::Desktop, target, root).error,
                 InstanceShortcut::Error::NoInstance);
        QVERIFY(instance->shortcuts().isEmpty());
    }
};

QUILL_TEST(InstanceShortcutTest)
#include "InstanceShortcutTest.moc"
