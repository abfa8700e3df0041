/*
 * Checks which paths isRemovableShortcutFile accepts for removal. The desktop and applications
 * folders are led into a temporary home through the environment and a user-dirs.dirs file, then
 * each row builds one kind of path there and compares the answer.
 */
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <future>

#include "ScopedEnvironment.h"
#include "TestRegistry.h"
#include "instances/ShortcutData.h"

class ShortcutFileTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_home;
    ScopedEnvironment m_environment;

    // The file is left empty: the rows differ in place, name and type, not in content.
    QString makeFile(const QString& relative) const
    {
        const QString path = m_home.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_environment.set("XDG_DATA_HOME", m_home.filePath("data").toUtf8());
        m_environment.set("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8());
        QDir().mkpath(m_home.filePath("config"));
        QFile dirs(m_home.filePath("config/user-dirs.dirs"));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        // Qt takes the desktop folder from this file in the config folder, so XDG_CONFIG_HOME must
        // be set before it is asked.
        dirs.write("XDG_DESKTOP_DIR=\"" + m_home.filePath("desk").toUtf8() + "\"\n");
        dirs.close();
        QDir().mkpath(m_home.filePath("desk"));
        // If Qt took another folder, the desktop rows would be measured against the wrong place.
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), m_home.filePath("desk"));
    }

    void onlyDesktopEntriesInTheirFoldersMayGo_data()
    {
        // A prefix picks how the path is made: "dir:desk/Folder.desktop" makes a folder at
        // desk/Folder.desktop, "link:" a link; a plain value makes a file.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("removable");
        QTest::newRow("on the desktop") << "desk/Pack.desktop" << true;
        QTest::newRow("in the applications menu folder") << "data/applications/Quillmere Launcher/Pack.desktop" << true;
        QTest::newRow("other extension") << "desk/Pack.txt" << false;
        QTest::newRow("elsewhere") << "other/Pack.desktop" << false;
        QTest::newRow("folder") << "dir:desk/Folder.desktop" << false;
        QTest::newRow("link to a file elsewhere") << "link:desk/Link.desktop" << false;
        QTest::newRow("relative path") << "relative" << false;
        QTest::newRow("missing") << "missing" << false;
    }
    void onlyDesktopEntriesInTheirFoldersMayGo()
    {
        QFETCH(QString, kind);
        QFETCH(bool, removable);
        QString path;
        if (kind.startsWith("dir:")) {
            path = m_home.filePath(kind.mid(4));
            QDir().mkpath(path);
        } else if (kind.startsWith("link:")) {
            path = m_home.filePath(kind.mid(5));
            // The link has a good name and place; what it leads to lies outside.
            QVERIFY(QFile::link(makeFile("other/real.desktop"), path));
        } else if (kind == "relative") {
            makeFile("desk/Rel.desktop");
            // The file exists on the desktop, so the relative form is all that can rule it out.
            path = QDir::current().relativeFilePath(m_home.filePath("desk/Rel.desktop"));
        } else if (kind == "missing") {
            path = m_home.filePath("desk/Missing.desktop");
        } else {
            path = makeFile(kind);
        }
        // Asked where the launcher asks it: off the main thread.
        QCOMPARE(std::async(std::launch::async, [path] { return isRemovableShortcutFile(path); }).get(), removable);
    }
};

QUILL_TEST(ShortcutFileTest)
#include "ShortcutFileTest.moc"
