/*
 * Checks how the desktop's association files are read to tell who handles the launcher's URL
 * scheme, and how the launcher enters itself there. A case points the XDG variables at folders
 * below a temporary directory, lays out a mimeapps.list and a desktop entry in them, and then asks
 * Platform about the scheme or has it register an entry. The data tables vary the association, the
 * Exec line and the expected answer, while the test bodies do the laying out. The environment
 * object has to stay alive until the last question of a case, so that the desktop of whoever runs
 * the tests stays out of it.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "ScopedEnvironment.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "platform/UrlSchemeHandler.h"

namespace {
// No case creates a file here: the registration check compares this path with the Exec line and
// does not need the program to exist, unlike hasWorkingSchemeHandler.
const QString program = "/opt/quill/quillmere-launcher";

}  // namespace

// Whether the desktop hands the launcher's URL scheme to this very program.
class UrlSchemeHandlerTest : public QObject
{
    Q_OBJECT

private slots:
    void registration_data()
    {
        QTest::addColumn<QString>("mimeappsFolder");
        QTest::addColumn<QByteArray>("association");
        QTest::addColumn<QByteArray>("exec");
        QTest::addColumn<bool>("registered");
        // Names the entry that the test writes to data/applications, so a row with this
        // association fails only through its Exec line.
        const QByteArray ours = "x-scheme-handler/quillmere-launcher=quill.desktop;";
        QTest::newRow("this program") << "config" << ours << QByteArray("/opt/quill/quillmere-launcher %u") << true;
        QTest::newRow("association beside the applications")
            << "data" << ours << QByteArray("/opt/quill/quillmere-launcher %u") << true;
        // The file name is the same and only the folder differs, so comparing base names would
        // wrongly answer true.
        QTest::newRow("another copy") << "config" << ours << QByteArray("/home/u/old/quillmere-launcher %u") << false;
        // The Exec path begins with the whole of `program`, so a comparison by prefix would
        // wrongly answer true.
        QTest::newRow("a longer program name")
            << "config" << ours << QByteArray("/opt/quill/quillmere-launcher2 %u") << false;
        // The entry starts the right program but is bound to another scheme, so the Exec line
        // alone must not be enough.
        QTest::newRow("other scheme only") << "config" << QByteArray("x-scheme-handler/other=quill.desktop;")
                                           << QByteArray("/opt/quill/quillmere-launcher %u") << false;
        QTest::newRow("no association") << "config" << QByteArray() << QByteArray("/opt/quill/quillmere-launcher %u")
                                        << false;
        // Taken from data/applications, this id leads to data/quill.desktop, which the test fills
        // with a matching Exec line. The answer can be false only because the id leaves the
        // applications folder.
        QTest::newRow("entry outside the applications folders")
            << "config" << QByteArray("x-scheme-handler/quillmere-launcher=../quill.desktop;")
            << QByteArray("/opt/quill/quillmere-launcher %u") << false;
    }
    void registration()
    {
        QFETCH(QString, mimeappsFolder);
        QFETCH(QByteArray, association);
        QFETCH(QByteArray, exec);
        QFETCH(bool, registered);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString config = root.filePath("config");
        const QString data = root.filePath("data");
        ScopedEnvironment environment{{"XDG_CONFIG_HOME", config.toUtf8()},
                                      {"XDG_CONFIG_DIRS", root.filePath("etc").toUtf8()},
                                      {"XDG_DATA_HOME", data.toUtf8()},
                                      {"XDG_DATA_DIRS", root.filePath("share").toUtf8()}};
        // Without an association the whole file is left out, so that row covers a desktop that has
        // no mimeapps.list.
        if (!association.isEmpty()) {
            const QString list =
                mimeappsFolder == "config" ? config + "/mimeapps.list" : data + "/applications/mimeapps.list";
            // The added association names the same scheme with another entry ahead of the default.
            // The rows expecting true hold only if the section is respected.
            writeFile(list,
                      "[Added Associations]\nx-scheme-handler/quillmere-launcher=elsewhere.desktop;\n\n"
                      "[Default Applications]\n" +
                          association + "\n");
        }
        // The action group repeats the right program in every row. "another copy" is false only
        // when Exec is taken from the [Desktop Entry] group.
        writeFile(data + "/applications/quill.desktop", "[Desktop Entry]\nType=Application\nName=Quill\nExec=" + exec +
                                                            "\n\n[Desktop Action x]\nExec=" + program.toUtf8() + "\n");
        // The bait for the "../quill.desktop" row: a matching entry beside the applications folder
        // instead of in it.
        writeFile(root.filePath("data/quill.desktop"), "[Desktop Entry]\nExec=" + program.toUtf8() + " %u\n");
        QCOMPARE(Platform::isSchemeHandlerRegistered("quillmere-launcher", program), registered);
    }

    void quotedProgramPathIsUnquoted()
    {
        QTemporaryDir root;
        ScopedEnvironment environment{{"XDG_CONFIG_HOME", root.filePath("config").toUtf8()},
                                      {"XDG_CONFIG_DIRS", root.filePath("etc").toUtf8()},
                                      {"XDG_DATA_HOME", root.filePath("data").toUtf8()},
                                      {"XDG_DATA_DIRS", root.filePath("share").toUtf8()}};
        // The value has no closing semicolon here, unlike in the other tables; both spellings have
        // to be understood.
        writeFile(root.filePath("config/mimeapps.list"),
                  "[Default Applications]\nx-scheme-handler/quillmere-launcher=quill.desktop\n");
        writeFile(root.filePath("data/applications/quill.desktop"),
                  "[Desktop Entry]\nExec=\"/opt/quill app/quillmere-launcher\" %u\n");
        QVERIFY(Platform::isSchemeHandlerRegistered("quillmere-launcher", "/opt/quill app/quillmere-launcher"));
        // This is what remains of the Exec line when it is cut at its first space without regard
        // to the quotes.
        QVERIFY(!Platform::isSchemeHandlerRegistered("quillmere-launcher", "/opt/quill"));
    }

    void workingHandler_data()
    {
        QTest::addColumn<QByteArray>("association");
        QTest::addColumn<QByteArray>("exec");
        QTest::addColumn<bool>("working");
        const QByteArray ours = "x-scheme-handler/quillmere-launcher=quill.desktop;";
        QTest::newRow("program that exists") << ours << QByteArray("/bin/sh %u") << true;
        // A bare name has to be looked for along PATH, which the private desktop leaves as it is.
        QTest::newRow("program on the search path") << ours << QByteArray("sh %u") << true;
        QTest::newRow("program that was removed") << ours << QByteArray("/opt/gone/quillmere-launcher %u") << false;
        QTest::newRow("name found nowhere") << ours << QByteArray("no-such-program-here %u") << false;
        QTest::newRow("no association") << QByteArray() << QByteArray("/bin/sh %u") << false;
        QTest::newRow("entry that is missing")
            << QByteArray("x-scheme-handler/quillmere-launcher=missing.desktop;") << QByteArray("/bin/sh") << false;
    }
    void workingHandler()
    {
        QFETCH(QByteArray, association);
        QFETCH(QByteArray, exec);
        QFETCH(bool, working);
        QTemporaryDir root;
        ScopedEnvironment environment = privateDesktop(root);
        // An empty association still leaves a file with an empty default section, so this table
        // covers a list that exists but names no handler.
        writeFile(root.filePath("config/mimeapps.list"), "[Default Applications]\n" + association + "\n");
        writeFile(root.filePath("data/applications/quill.desktop"), "[Desktop Entry]\nExec=" + exec + "\n");
        QCOMPARE(Platform::hasWorkingSchemeHandler("quillmere-launcher"), working);
    }

    void registrationKeepsEveryOtherAssociation_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        const QByteArray ours = "x-scheme-handler/quillmere-launcher=ours.desktop;";
        // The null array means that no file is written at all, so the registration has to create
        // the list itself.
        QTest::newRow("no association file") << QByteArray() << "[Default Applications]\n" + ours + "\n";
        QTest::newRow("other sections only")
            << QByteArray("[Added Associations]\ntext/plain=edit.desktop;\n")
            << "[Added Associations]\ntext/plain=edit.desktop;\n\n[Default Applications]\n" + ours + "\n";
        // The new line goes directly below the section header, and the other lines keep their
        // order and bytes.
        QTest::newRow("other defaults")
            << QByteArray("[Default Applications]\ntext/html=web.desktop\n\n[Removed Associations]\na/b=c;\n")
            << "[Default Applications]\n" + ours + "\ntext/html=web.desktop\n\n[Removed Associations]\na/b=c;\n";
        // The old line is found in spite of the spaces around its equals sign and is replaced
        // rather than doubled; "x=y" stays.
        QTest::newRow("an older handler of the scheme")
            << QByteArray("[Default Applications]\nx-scheme-handler/quillmere-launcher = old.desktop;\nx=y\n")
            << "[Default Applications]\n" + ours + "\nx=y\n";
        // The same key outside the default section is not an older handler: it stays, and a
        // default section is appended after a blank line.
        QTest::newRow("the scheme in another section")
            << QByteArray("[Added Associations]\nx-scheme-handler/quillmere-launcher=old.desktop;\n")
            << "[Added Associations]\nx-scheme-handler/quillmere-launcher=old.desktop;\n\n[Default Applications]\n" +
                   ours + "\n";
    }
    void registrationKeepsEveryOtherAssociation()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QTemporaryDir root;
        ScopedEnvironment environment = privateDesktop(root);
        // Asks for null, not for empty: null is the table's sign for a missing file.
        if (!before.isNull())
            writeFile(root.filePath("config/mimeapps.list"), before);
        const QByteArray entry = "[Desktop Entry]\nType=Application\nName=Q\nExec=\"" + program.toUtf8() + "\" %u\n";
        QVERIFY(Platform::registerSchemeHandler("quillmere-launcher", "ours.desktop", entry));
        QCOMPARE(readFile(root.filePath("config/mimeapps.list")), after);
        QCOMPARE(readFile(root.filePath("data/applications/ours.desktop")), entry);
        QVERIFY(Platform::isSchemeHandlerRegistered("quillmere-launcher", program));
    }

    void registrationRefusesADesktopIdWithAFolder()
    {
        QTemporaryDir root;
        ScopedEnvironment environment = privateDesktop(root);
        // Joined to data/applications, this id would put the entry at data/ours.desktop. Both
        // files are checked afterwards, because a refusal that came after the association was
        // written would leave a handler without an entry.
        QVERIFY(!Platform::registerSchemeHandler("quillmere-launcher", "../ours.desktop", "[Desktop Entry]\n"));
        QVERIFY(!QFile::exists(root.filePath("data/ours.desktop")));
        QVERIFY(!QFile::exists(root.filePath("config/mimeapps.list")));
    }

private:
    // The braces build the returned object in place, so the environment is set once and lasts as
    // long as the caller's variable.
    static ScopedEnvironment privateDesktop(const QTemporaryDir& root)
    {
        return {{"XDG_CONFIG_HOME", root.filePath("config").toUtf8()},
                {"XDG_CONFIG_DIRS", root.filePath("etc").toUtf8()},
                {"XDG_DATA_HOME", root.filePath("data").toUtf8()},
                {"XDG_DATA_DIRS", root.filePath("share").toUtf8()}};
    }
};

QUILL_TEST(UrlSchemeHandlerTest)
#include "UrlSchemeHandlerTest.moc"
