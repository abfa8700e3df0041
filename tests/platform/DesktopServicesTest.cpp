#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "TestRegistry.h"
#include "platform/DesktopServices.h"

// Stands in for the desktop's handler of file addresses.
class FileUrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls << url; }
};

class DesktopServicesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_catcher.urls.clear();
        QDesktopServices::setUrlHandler("file", &m_catcher, "open");
    }
    void cleanup() { QDesktopServices::unsetUrlHandler("file"); }

    void sandboxTestsAreOff()
    {
        QVERIFY(!DesktopServices::isFlatpak());
        QVERIFY(!DesktopServices::isSnap());
    }

    void openPathCreatesTheFolderFirstWhenAsked()
    {
        const QString folder = m_dir.filePath("screenshots/2024");
        QVERIFY(DesktopServices::openPath(folder, true));
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(m_catcher.urls, QList<QUrl>{QUrl::fromLocalFile(folder)});
    }

    void openPathLeavesMissingFolderAloneByDefault()
    {
        const QString folder = m_dir.filePath("logs");
        QVERIFY(DesktopServices::openPath(QFileInfo(folder)));
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(m_catcher.urls, QList<QUrl>{QUrl::fromLocalFile(folder)});
    }

    void runStartsDetachedInTheWorkingFolder()
    {
        qint64 pid = 0;
        const QString out = m_dir.filePath("out.txt");
        // The file name goes in as one argument: no shell re-splits it.
        QVERIFY(DesktopServices::run("/bin/sh", {"-c", "pwd > \"$0\"", out}, m_dir.path(), &pid));
        QVERIFY(pid > 0);
        QTRY_VERIFY_WITH_TIMEOUT(QFile(out).size() > 0, 5000);
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()).trimmed(), QDir(m_dir.path()).canonicalPath());
    }

    void runOfMissingProgramFails()
    {
        QVERIFY(!DesktopServices::run(m_dir.filePath("no-such-program"), {}, m_dir.path()));
    }

private:
    QTemporaryDir m_dir;
    FileUrlCatcher m_catcher;
};

QUILL_TEST(DesktopServicesTest)
#include "DesktopServicesTest.moc"
