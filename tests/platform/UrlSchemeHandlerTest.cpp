#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "ScopedEnvironment.h"
#include "TestRegistry.h"
#include "platform/UrlSchemeHandler.h"

namespace {
const QString program = "/opt/quill/quillmere-launcher";

void writeFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}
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
        const QByteArray ours = "x-scheme-handler/quillmere-launcher=quill.desktop;";
        QTest::newRow("this program") << "config" << ours << QByteArray("/opt/quill/quillmere-launcher %u") << true;
        QTest::newRow("association beside the applications")
            << "data" << ours << QByteArray("/opt/quill/quillmere-launcher %u") << true;
        QTest::newRow("another copy") << "config" << ours << QByteArray("/home/u/old/quillmere-launcher %u") << false;
        QTest::newRow("a longer program name")
            << "config" << ours << QByteArray("/opt/quill/quillmere-launcher2 %u") << false;
        QTest::newRow("other scheme only") << "config" << QByteArray("x-scheme-handler/other=quill.desktop;")
                                           << QByteArray("/opt/quill/quillmere-launcher %u") << false;
        QTest::newRow("no association") << "config" << QByteArray() << QByteArray("/opt/quill/quillmere-launcher %u")
                                        << false;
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
        if (!association.isEmpty()) {
            const QString list =
                mimeappsFolder == "config" ? config + "/mimeapps.list" : data + "/applications/mimeapps.list";
            writeFile(list,
                      "[Added Associations]\nx-scheme-handler/quillmere-launcher=elsewhere.desktop;\n\n"
                      "[Default Applications]\n" +
                          association + "\n");
        }
        writeFile(data + "/applications/quill.desktop", "[Desktop Entry]\nType=Application\nName=Quill\nExec=" + exec +
                                                            "\n\n[Desktop Action x]\nExec=" + program.toUtf8() + "\n");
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
        writeFile(root.filePath("config/mimeapps.list"),
                  "[Default Applications]\nx-scheme-handler/quillmere-launcher=quill.desktop\n");
        writeFile(root.filePath("data/applications/quill.desktop"),
                  "[Desktop Entry]\nExec=\"/opt/quill app/quillmere-launcher\" %u\n");
        QVERIFY(Platform::isSchemeHandlerRegistered("quillmere-launcher", "/opt/quill app/quillmere-launcher"));
        QVERIFY(!Platform::isSchemeHandlerRegistered("quillmere-launcher", "/opt/quill"));
    }
};

QUILL_TEST(UrlSchemeHandlerTest)
#include "UrlSchemeHandlerTest.moc"
