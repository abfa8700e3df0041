/*
 * Checks the desktop entry that ties the launcher's URL scheme to its program, both as written by
 * claimUrlScheme() and as shipped with the build. The claim tests redirect the desktop's config
 * and data folders into a temporary root, optionally put an earlier handler there, make the claim
 * and compare the files afterwards. Each entry is also passed to desktop-file-validate, so its
 * form is judged by an outside tool as well as by comparison with expected text.
 */
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "ScopedEnvironment.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "app/UrlSchemeRegistration.h"
#include "platform/UrlSchemeHandler.h"
#include "util/MainThreadCheck.h"

namespace {
// What desktop-file-validate says about the file; empty when it finds nothing wrong.
QString validationProblems(const QString& path)
{
    QProcess validate;
    // Both output channels are joined, so one read returns all messages wherever the tool prints
    // them.
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start("desktop-file-validate", {path});
    if (!validate.waitForFinished(30000)) {
        validate.kill();
        validate.waitForFinished(5000);
        return "desktop-file-validate did not finish";
    }
    const QString output = QString::fromLocal8Bit(validate.readAll()).trimmed();
    // Callers take empty text as success, so a failed run that printed nothing needs a text of its
    // own. Output from a successful run is returned too, which makes mere warnings count as
    // problems.
    if (validate.exitStatus() != QProcess::NormalExit || validate.exitCode() != 0)
        return output.isEmpty() ? QString("desktop-file-validate failed") : output;
    return output;
}

// The raw value of `key` in a desktop entry's text.
QString entryValue(const QByteArray& entry, const QString& key)
{
    for (const QString& line : QString::fromUtf8(entry).split('\n')) {
        // The equals sign belongs to the match: "Name" must not pick up "Name[de]=". The first
        // matching line wins, and a missing key gives an empty string.
        if (line.startsWith(key + '='))
            return line.mid(key.size() + 1);
    }
    return {};
}
}  // namespace

// The launcher's desktop entry, shipped with the install and written for the user where the desktop hands
// the launcher's URL scheme to no working program.
class UrlSchemeRegistrationTest : public QObject
{
    Q_OBJECT
    // The claim itself is what is tested here; the launcher makes it on the pool.
    const MainThreadCheck::AllowedHere m_allowedHere;
private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("desktop-file-validate").isEmpty())
            QFAIL("desktop-file-validate (desktop-file-utils) is a build dependency and must be on the search path");
    }

    void claimsTheSchemeOnlyWhereNoWorkingProgramHasIt_data()
    {
        QTest::addColumn<QByteArray>("association");
        QTest::addColumn<QByteArray>("handlerExec");
        // "claimed" says whether the scheme belongs to this program afterwards, "written" whether
        // the claim had to create files. They differ when the scheme was already this program's.
        QTest::addColumn<bool>("claimed");
        QTest::addColumn<bool>("written");
        const QByteArray ours = "x-scheme-handler/quillmere-launcher=handler.desktop;";
        QTest::newRow("first start") << QByteArray() << QByteArray() << true << true;
        // An association alone is not enough to keep the scheme: its program no longer exists, so
        // the claim takes over.
        QTest::newRow("registered copy was removed")
            << ours << QByteArray("/opt/gone/quillmere-launcher %u") << true << true;
        // /bin/sh stands for another program that exists, and a working handler is left in place.
        QTest::newRow("another working copy") << ours << QByteArray("/bin/sh %u") << false << false;
        QTest::newRow("already this program") << ours << QByteArray("@PROGRAM@ %u") << true << false;
    }
    void claimsTheSchemeOnlyWhereNoWorkingProgramHasIt()
    {
        QFETCH(QByteArray, association);
        QFETCH(QByteArray, handlerExec);
        QFETCH(bool, claimed);
        QFETCH(bool, written);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // The variables stay redirected until the function returns. Without that, the user's own
        // associations would decide the result and the claim would write into them.
        ScopedEnvironment environment{{"XDG_CONFIG_HOME", root.filePath("config").toUtf8()},
                                      {"XDG_CONFIG_DIRS", root.filePath("etc").toUtf8()},
                                      {"XDG_DATA_HOME", root.filePath("data").toUtf8()},
                                      {"XDG_DATA_DIRS", root.filePath("share").toUtf8()}};
        // Blanks and a dollar sign need the entry's quoting and escapes to come back whole.
        const QString program = root.filePath("my games/$quill/quillmere-launcher");
        const QString associations = root.filePath("config/mimeapps.list");
        const QString ownEntry = root.filePath("data/applications/quillmere-launcher.desktop");
        if (!association.isEmpty()) {
            writeFile(associations, "[Default Applications]\n" + association + "\n");
            QByteArray exec = handlerExec;
            // The literal yields two backslashes before the dollar sign, so "$quill" is stored as
            // "\\$quill". Reading the entry's string turns the two into one, and reading the
            // quoted argument turns "\$" into "$". The quotes hold "my games" together.
            exec.replace("@PROGRAM@", "\"" + program.toUtf8().replace("$", "\\\\$") + "\"");
            writeFile(root.filePath("data/applications/handler.desktop"),
                      "[Desktop Entry]\nType=Application\nName=Handler\nExec=" + exec + "\n");
        }
        const QByteArray associationsBefore = readFile(associations);

        QCOMPARE(claimUrlScheme(program), claimed);
        // The lookup must agree with the claim's own answer, whether the scheme was taken, kept or
        // left to another.
        QCOMPARE(Platform::isSchemeHandlerRegistered("quillmere-launcher", program), claimed);
        QCOMPARE(QFile::exists(ownEntry), written);
        if (!written) {
            // A claim that writes no entry must also leave the list of associations exactly as it
            // was.
            QCOMPARE(readFile(associations), associationsBefore);
            return;
        }
        QCOMPARE(readFile(ownEntry), launcherDesktopEntry(program));
        const QString problems = validationProblems(ownEntry);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        QVERIFY(readFile(associations).contains("x-scheme-handler/quillmere-launcher=quillmere-launcher.desktop;"));
        // A second start finds the scheme its own.
        QVERIFY(claimUrlScheme(program));
    }

    void shippedEntryOffersTheScheme()
    {
        // The shipped entry is looked up one level above the folder of the test program.
        const QString shipped =
            QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../quillmere-launcher.desktop");
        const QByteArray entry = readFile(shipped);
        QVERIFY2(entry != "<missing>", qPrintable(shipped));
        const QString problems = validationProblems(shipped);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        QCOMPARE(entryValue(entry, "MimeType"), QString("x-scheme-handler/quillmere-launcher;"));
        // Only the end is compared, which leaves the install prefix free.
        QVERIFY2(entryValue(entry, "Exec").endsWith("/bin/quillmere-launcher %u"), entry.constData());
        // The entry written for a user differs from the shipped one only in its program.
        const QByteArray written = launcherDesktopEntry("/opt/quill/quillmere-launcher");
        // This path has no blanks or special characters, so it appears without quotes.
        QCOMPARE(entryValue(written, "Exec"), QString("/opt/quill/quillmere-launcher %u"));
        // The Exec line is cut from both texts together with the line break before it, and
        // everything else has to match to the letter.
        QCOMPARE(QString::fromUtf8(written).remove(QRegularExpression("\nExec=[^\n]*")),
                 QString::fromUtf8(entry).remove(QRegularExpression("\nExec=[^\n]*")));
    }
};

QUILL_TEST(UrlSchemeRegistrationTest)
#include "UrlSchemeRegistrationTest.moc"
