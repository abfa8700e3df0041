/*
 * Tests the external tools page: loading and storing paths, resolving the editor name to a
 * program, and the buttons that check an install. Each test makes a bed with registered settings,
 * a temporary folder and the tool objects, prepares settings and files, and only then asks it for
 * the page. It then types into line edits found by name, applies or clicks, and compares the
 * stored values or the message boxes. The editor lookup and the checks may finish later, so their
 * results are polled.
 */
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "MessageBoxAnswerer.h"
#include "ScopedEnvironment.h"
#include "SettingsPagesFixture.h"
#include "TestRegistry.h"
#include "settings/SettingsObject.h"
#include "tools/JProfiler.h"
#include "tools/JVisualVM.h"
#include "tools/MCEditTool.h"
#include "ui/settings/ExternalToolsPage.h"

namespace {
// Creates missing parent folders and returns true only if the whole content was written and, when
// asked for, the execute bits were set. An existing file is overwritten.
bool writeFile(const QString& path, const QByteArray& content = "#!/bin/sh\n", bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    file.close();
    // Adds the owner's execute bits to the permissions the file already has. Without the flag the
    // permissions are left alone and the result is true.
    return !executable || file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser);
}

// The page over freshly registered settings with the application's two profilers and the world editor.
struct ToolsBed
{
    // Every profiler registers its settings before any page exists, so tests can set and read keys
    // such as JProfilerPath from the moment the bed is built.
    ToolsBed()
    {
        profilers.insert("jprofiler", std::make_shared<JProfilerFactory>());
        profilers.insert("jvisualvm", std::make_shared<JVisualVMFactory>());
        for (const auto& factory : profilers)
            factory->registerSettings(fixture.settings());
    }

    // Builds the page from the current settings, so values a test wants loaded must be set first.
    // The bed keeps ownership; another call destroys the earlier page along with its widgets.
    ExternalToolsPage* makePage()
    {
        page = std::make_unique<ExternalToolsPage>(fixture.settings(), profilers, &mcedit);
        return page.get();
    }
    // Needs a page made beforehand, since the page pointer is null until then. An unknown name
    // gives null.
    QLineEdit* edit(const char* name) { return page->findChild<QLineEdit*>(name); }
    QPushButton* button(const char* name) { return page->findChild<QPushButton*>(name); }
    QString stored(const char* key) { return fixture.settings()->get(key).toString(); }

    // The order of these members matters: the world editor's initializer uses the fixture, and the
    // page comes last so that it is destroyed before the profilers and the editor it was given.
    SettingsPagesFixture fixture;
    ExternalToolsPage::Profilers profilers;
    MCEditTool mcedit{fixture.settings()};
    QTemporaryDir folder;
    std::unique_ptr<ExternalToolsPage> page;
};
}  // namespace

class ExternalToolsPageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadsAndStoresTheToolPathsAsTyped()
    {
        ToolsBed bed;
        bed.fixture.settings()->set("JProfilerPath", "/opt/jprofiler");
        bed.fixture.settings()->set("MCEditPath", "tools/mcedit");
        bed.makePage();
        QCOMPARE(bed.page->id(), QString("external-tools"));
        QCOMPARE(bed.edit("jprofilerPathEdit")->text(), QString("/opt/jprofiler"));
        QCOMPARE(bed.edit("mceditPathEdit")->text(), QString("tools/mcedit"));

        // A path that fails its check is still stored: only browsing refuses bad installs.
        bed.edit("jprofilerPathEdit")->setText(bed.folder.filePath("not-there"));
        bed.edit("jvisualvmPathEdit")->setText("/usr/bin/visualvm-missing");
        bed.edit("mceditPathEdit")->clear();
        QVERIFY(bed.page->apply());
        QCOMPARE(bed.stored("JProfilerPath"), bed.folder.filePath("not-there"));
        QCOMPARE(bed.stored("JVisualVMPath"), QString("/usr/bin/visualvm-missing"));
        // Clearing the edit and applying replaces the earlier "tools/mcedit" with an empty value
        // instead of keeping it.
        QCOMPARE(bed.stored("MCEditPath"), QString());
    }

    // The temporary folder has no known path when the rows are made, so they carry the marker
    // "<bin>" and the test puts the real folder in its place.
    void editorIsStoredAsTheProgramItFinds_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");  // "<bin>" stands for the fake program folder
        QTest::newRow("name on the search path") << "nano"
                                                 << "<bin>/nano";
        QTest::newRow("name not found") << "no-such-editor-q"
                                        << "no-such-editor-q";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("absolute program") << "<bin>/nano"
                                          << "<bin>/nano";
    }
    void editorIsStoredAsTheProgramItFinds()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        ToolsBed bed;
        const QString bin = bed.folder.filePath("bin");
        QVERIFY(writeFile(bin + "/nano", "#!/bin/sh\n", true));
        // The fake folder goes in front of the existing search path, so its nano is found before
        // one installed on the machine, and the expected path is the same everywhere.
        ScopedEnvironment path{{"PATH", (bin + ':' + qEnvironmentVariable("PATH")).toUtf8()}};
        bed.makePage();
        bed.edit("jsonEditorTextBox")->setText(typed.replace("<bin>", bin));
        // The program is looked up on the pool while the text is typed; applied before that, the text is kept.
        const auto applied = [&bed] {
            bed.page->apply();
            return bed.stored("JsonEditor");
        };
        // The macro evaluates both sides again on each poll, so the page is applied repeatedly
        // until the lookup has landed. Replacing the marker repeatedly does no harm: after the
        // first pass "<bin>/nano" holds the real folder and there is nothing left to replace.
        QTRY_COMPARE_WITH_TIMEOUT(applied(), expected.replace("<bin>", bin), 5000);
    }

    // Each row names the widgets to use, the files to create and the exact box to expect.
    // JProfiler needs both its program and the agent; for MCEdit one of the two scripts is enough.
    void checkButtonsTestTheTypedPath_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("files");  // made below the tool folder
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("jprofiler ok") << "jprofilerPathEdit"
                                      << "jprofilerCheckBtn" << QStringList{"bin/jprofiler", "bin/agent.jar"} << "OK"
                                      << "JProfiler setup seems to be OK";
        QTest::newRow("jprofiler without agent")
            << "jprofilerPathEdit"
            << "jprofilerCheckBtn" << QStringList{"bin/jprofiler"} << "Error"
            << "Error while checking JProfiler install:\nInvalid JProfiler install";
        QTest::newRow("mcedit shell script") << "mceditPathEdit"
                                             << "mceditCheckBtn" << QStringList{"mcedit.sh"} << "OK"
                                             << "MCEdit setup seems to be OK";
        QTest::newRow("mcedit python script") << "mceditPathEdit"
                                              << "mceditCheckBtn" << QStringList{"mcedit.py"} << "OK"
                                              << "MCEdit setup seems to be OK";
        QTest::newRow("mcedit empty folder")
            << "mceditPathEdit"
            << "mceditCheckBtn" << QStringList{} << "Error"
            << "Error while checking MCEdit install:\nPath does not seem to be a MCEdit path";
    }
    void checkButtonsTestTheTypedPath()
    {
        QFETCH(QString, edit);
        QFETCH(QString, button);
        QFETCH(QStringList, files);
        QFETCH(QString, title);
        QFETCH(QString, text);
        ToolsBed bed;
        const QString tool = bed.folder.filePath("tool");
        // Made even when the row lists no files, so the empty folder case tests a folder that
        // exists but holds nothing.
        QVERIFY(QDir().mkpath(tool));
        // The files are written without execute bits, and the OK rows still expect success.
        for (const QString& file : files)
            QVERIFY(writeFile(tool + '/' + file));
        bed.makePage();
        bed.edit(qPrintable(edit))->setText(tool);
        // Has to exist before the click, so that it is in place to answer the box whenever the
        // check opens it.
        MessageBoxAnswerer answerer({QMessageBox::Ok});
        bed.button(qPrintable(button))->click();
        QTRY_COMPARE_WITH_TIMEOUT(answerer.titles(), QStringList{title}, 5000);
        QCOMPARE(answerer.texts(), QStringList{text});
        // Checking stores nothing.
        QVERIFY(bed.stored(edit.startsWith("jprofiler") ? "JProfilerPath" : "MCEditPath").isEmpty());
    }
};

QUILL_TEST(ExternalToolsPageTest)
#include "ExternalToolsPageTest.moc"
