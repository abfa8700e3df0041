/*
 * Writes component files into temporary directories and runs them through ProfileUtils, covering
 * damaged, oversized, missing and correctly saved ones. A failed read still returns an object
 * whose uid and name come from the file name and whose problem list holds the reason, while a
 * failed save returns false and logs a warning.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "TestRegistry.h"
#include "util/MainThreadCheck.h"
#include "versionfiles/OneSixVersionFormat.h"
#include "versionfiles/ProfileUtils.h"

namespace {
// The file closes when this returns, so the content is on disk before a test parses it. A failed
// QVERIFY marks the test as failed but leaves this helper only; the calling slot goes on.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}
}  // namespace

// Component files on disk: a broken file still yields a version file that says what is wrong with it.
class ProfileUtilsTest : public QObject
{
    Q_OBJECT
    // These tests drive the helpers themselves, on the main thread.
    const MainThreadCheck::AllowedHere m_allowedHere;

private Q_SLOTS:
    void brokenFilesYieldErrorVersionFiles_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("problem");

        QTest::newRow("empty file") << "f.json" << QByteArray()
                                    << "Unable to process the version file f.json: it is damaged at line 1 column 0.";
        QTest::newRow("broken 5 bytes into line 3")
            << "f.json" << QByteArray("{\n\"a\": 1,\n\"bc\":x}")
            << "Unable to process the version file f.json: it is damaged at line 3 column 5.";
        // This is valid JSON, so the message comes from the reader that checks field types and
        // names no position.
        QTest::newRow("rejected by the reader")
            << "net.minecraft.json" << QByteArray("{\"uid\": \"net.minecraft\", \"volatile\": \"yes\"}")
            << "'volatile' is not a bool";
        // Well-formed, but larger than any version file: not read at all.
        QTest::newRow("larger than the bound") << "f.json" << QByteArray("{\"uid\": \"f\"}") + QByteArray(8 << 20, ' ')
                                               << "f.json is larger than 8.00 MiB";
    }
    void brokenFilesYieldErrorVersionFiles()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        writeFile(dir.filePath(fileName), content);

        const VersionFile::Ptr file = ProfileUtils::parseJsonFile(QFileInfo(dir.filePath(fileName)), false);
        QVERIFY(file);
        QCOMPARE(file->getProblems().size(), 1);
        QCOMPARE(file->getProblems().first().description, problem);
        QCOMPARE(file->getProblemSeverity(), ProblemSeverity::Error);
        // completeBaseName drops just the last suffix, so net.minecraft.json gives net.minecraft,
        // where baseName would give net.
        const QString id = QFileInfo(fileName).completeBaseName();
        QCOMPARE(file->uid, id);
        QCOMPARE(file->name, id);
    }

    void missingFileCannotBeOpened()
    {
        QTemporaryDir dir;
        const VersionFile::Ptr file = ProfileUtils::parseJsonFile(QFileInfo(dir.filePath("org.example.json")), false);
        QCOMPARE(file->uid, QString("org.example"));
        // The text after the colon is left unchecked, so just the fixed start is compared.
        QVERIFY(
            file->getProblems().first().description.startsWith("Unable to open the version file org.example.json: "));
    }

    void savedFileReadsBack()
    {
        QTemporaryDir dir;
        auto original = std::make_shared<VersionFile>();
        original->uid = "org.example";
        original->name = "Example";
        original->order = 5;
        original->mainClass = "org.example.Main";
        QJsonObject withOrder = OneSixVersionFormat::versionFileToJson(original).object();
        // The order is put in by hand, so the check below does not depend on versionFileToJson
        // writing it.
        withOrder.insert("order", 5);
        const QString path = dir.filePath("org.example.json");
        QVERIFY(ProfileUtils::saveJsonFile(QJsonDocument(withOrder), path));

        const VersionFile::Ptr file = ProfileUtils::parseJsonFile(QFileInfo(path), true);
        QCOMPARE(file->getProblemSeverity(), ProblemSeverity::None);
        QCOMPARE(file->mainClass, QString("org.example.Main"));
        QCOMPARE(file->order, 5);
    }

    void failedSaveKeepsNothingHalfWritten()
    {
        QTemporaryDir dir;
        // The expected warning must be announced before the call that logs it; QTest also fails
        // the test if it never arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Couldn't open .* for writing:"));
        QVERIFY(!ProfileUtils::saveJsonFile(QJsonDocument(QJsonObject{{"a", 1}}), dir.filePath("missing/f.json")));
        // The parent directory was absent before the save and must not be created by it.
        QVERIFY(!QFileInfo::exists(dir.filePath("missing")));
    }
};

QUILL_TEST(ProfileUtilsTest)
#include "ProfileUtilsTest.moc"
