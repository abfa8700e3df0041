/*
 * Searches C++ sources line by line for slots named for connection by object name and for calls to
 * connectSlotsByName, and reports each hit as "path:line: text". One test demands an empty report
 * for the launcher's own sources. The other runs the same search over a small made-up tree, which
 * shows that the patterns do find what they should.
 */
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"
#include "TestRegistry.h"

// Signals reach their slots through explicit connect calls, which the compiler checks. A slot named for
// connection by object name (on_<object>_<signal>) connects only while the object keeps its name, and
// silently stops when it is renamed; the forms are built without that connection (uic --no-autoconnection).
namespace {
QStringList slotsNamedForConnection(const QString& folder)
{
    // The object part may itself contain underscores, so on_actionMove_up_triggered matches;
    // okClicked does not. The optional class prefix covers definitions as well as declarations.
    static const QRegularExpression named(R"(\bvoid\s+(\w+::)?on_[A-Za-z0-9_]+_[A-Za-z0-9]+\s*\()");
    static const QRegularExpression byName(R"(\bconnectSlotsByName\s*\()");
    QStringList problems;
    QDirIterator files(folder, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        // A file that cannot be opened adds nothing to the report.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString relative = QDir(folder).relativeFilePath(path);
        int lineNumber = 0;
        while (!file.atEnd()) {
            // Trimming drops the line break and indentation, so the report holds the bare
            // statement.
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            ++lineNumber;
            if (named.match(line).hasMatch() || byName.match(line).hasMatch())
                problems << QString("%1:%2: %3").arg(relative).arg(lineNumber).arg(line);
        }
    }
    problems.sort();
    return problems;
}
}  // namespace

class ExplicitConnectionsTest : public QObject
{
    Q_OBJECT

private slots:
    void theLaunchersSourcesConnectExplicitly()
    {
        const QStringList problems = slotsNamedForConnection(QStringLiteral(QUILL_SOURCE_DIR "/src"));
        QVERIFY2(problems.isEmpty(), qPrintable("\n" + problems.join('\n')));
    }

    void connectionsByNameAreNamed()
    {
        QTemporaryDir folder;
        writeFile(folder.filePath("dialogs/Box.h"),
                  "class Box {\nprivate slots:\n    void on_okButton_clicked();\n    void "
                  "on_actionMove_up_triggered();\n    void okClicked();\n};\n");
        writeFile(folder.filePath("dialogs/Box.cpp"),
                  "void Box::build()\n{\n    QMetaObject::connectSlotsByName(this);\n}\n"
                  "void Box::on_okButton_clicked() {}\n");
        QCOMPARE(slotsNamedForConnection(folder.path()),
                 (QStringList{"dialogs/Box.cpp:3: QMetaObject::connectSlotsByName(this);",
                              "dialogs/Box.cpp:5: void Box::on_okButton_clicked() {}",
                              "dialogs/Box.h:3: void on_okButton_clicked();",
                              "dialogs/Box.h:4: void on_actionMove_up_triggered();"}));
    }
};

QUILL_TEST(ExplicitConnectionsTest)
#include "ExplicitConnectionsTest.moc"
