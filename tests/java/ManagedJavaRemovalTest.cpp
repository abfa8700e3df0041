/*
 * Checks which folders Java::removeManagedJava deletes, using real files and links under a
 * temporary root. Each test starts from an empty managed folder and a runtime beside it, and
 * afterwards looks at both the return value and what is left on disk. The runtime outside must
 * survive in each case where the test touches or links to it.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "TestRegistry.h"
#include "java/ManagedJavaRemoval.h"
#include "util/MainThreadCheck.h"

namespace {
bool makeRuntime(const QString& folder)
{
    if (!QDir().mkpath(folder + "/bin"))
        return false;
    QFile java(folder + "/bin/java");
    return java.open(QIODevice::WriteOnly) && java.write("#!") == 2;
}
}  // namespace

class ManagedJavaRemovalTest : public QObject
{
    Q_OBJECT
    // The removal runs on the pool in the launcher; these tests drive it directly.
    const MainThreadCheck::AllowedHere m_allowedHere;

private Q_SLOTS:
    void init()
    {
        // Replacing the pointer deletes the previous test's folder with its contents, so no
        // runtime carries over.
        m_root.reset(new QTemporaryDir);
        QVERIFY(m_root->isValid());
        m_managed = m_root->filePath("data/java");
        m_outside = m_root->filePath("jdks/temurin-21");
        QVERIFY(makeRuntime(m_outside));
        QVERIFY(QDir().mkpath(m_managed));
    }

    void ownFolderGoesWhole()
    {
        QVERIFY(makeRuntime(m_managed + "/java-runtime-delta"));
        QVERIFY(Java::removeManagedJava(m_managed, m_managed + "/java-runtime-delta"));
        QVERIFY(!QFileInfo::exists(m_managed + "/java-runtime-delta"));
        QVERIFY(QFileInfo::exists(m_outside + "/bin/java"));
    }

    void linkedFolderIsOnlyUnlinked()
    {
        QVERIFY(QFile::link(m_outside, m_managed + "/jdk21"));
        QVERIFY(Java::removeManagedJava(m_managed, m_managed + "/jdk21"));
        // Asks about the link itself, because exists() follows links and would also say false for
        // a link left dangling.
        QVERIFY(!QFileInfo(m_managed + "/jdk21").isSymLink());
        QVERIFY(QFileInfo::exists(m_outside + "/bin/java"));
    }

    // The player may keep the whole managed folder elsewhere: its runtimes are still its own.
    void managedFolderReachedThroughALink()
    {
        QVERIFY(makeRuntime(m_managed + "/java-runtime-gamma"));
        const QString managed = m_root->filePath("data/java-link");
        QVERIFY(QFile::link(m_managed, managed));
        // The runtime was made under the real path and is named here through the link; the check
        // that follows uses the real path again.
        QVERIFY(Java::removeManagedJava(managed, managed + "/java-runtime-gamma"));
        QVERIFY(!QFileInfo::exists(m_managed + "/java-runtime-gamma"));
    }

    void folderOutsideIsRefused()
    {
        QVERIFY(!Java::removeManagedJava(m_managed, m_outside));
        // A refusal must leave the folder untouched as well as return false.
        QVERIFY(QFileInfo::exists(m_outside + "/bin/java"));
    }

private:
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_managed;
    QString m_outside;
};

QUILL_TEST(ManagedJavaRemovalTest)
#include "ManagedJavaRemovalTest.moc"
