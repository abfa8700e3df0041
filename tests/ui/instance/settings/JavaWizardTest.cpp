/*
 * Drives the setup wizard's Java form, the page that wraps it and the page that asks only about
 * automatic Java. A path edit makes the form Pending; a look at the path then ends in NotSet or
 * goes on to a probe, which can end in Good. The validate calls use that state to accept or
 * refuse, and the pages write the answers to the settings. Looks and probes land later, so the
 * tests check the immediate state first and then wait while events are processed. FakeJava
 * supplies a program with chosen output, so no installed Java is needed.
 */
#include <QCheckBox>
#include <QHostInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "MessageBoxAnswerer.h"
#include "ResolvesHere.h"
#include "SettingsPagesFixture.h"
#include "TestRegistry.h"
#include "app/LauncherSettingsObject.h"
#include "app/SetupQuestions.h"
#include "java/FakeJava.h"
#include "settings/SettingsObject.h"
#include "ui/instance/settings/AutoJavaWizardPage.h"
#include "ui/instance/settings/JavaWizardPage.h"
#include "ui/instance/settings/JavaWizardWidget.h"
#include "ui/util/PathFieldCheck.h"

namespace {
using Status = JavaWizardWidget::JavaStatus;
using Result = JavaWizardWidget::ValidationResult;

// Sets the memory boxes and lets the debounce run out.
void setMemory(JavaWizardWidget& widget, int minimum, int maximum)
{
    widget.findChild<QSpinBox*>("minMemSpinBox")->setValue(minimum);
    widget.findChild<QSpinBox*>("maxMemSpinBox")->setValue(maximum);
    // Called directly instead of waiting for the timer, so the warning matches both boxes as soon
    // as this helper returns.
    widget.memoryValueChanged();
}
}  // namespace

// Each test creates its settings fixture before the form or page that uses its settings pointer.
// Locals are destroyed in reverse order, so the fixture outlives them; keep that order when adding
// tests.
class JavaWizardTest : public QObject
{
    Q_OBJECT
private slots:
    void memoryWarningAgainstTotalMemory_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<bool>("autoDownload");
        QTest::addColumn<QString>("warning");
        QTest::newRow("equal to total") << 512 << 8192 << true << "exceeds your system memory capacity";
        // 90% of 8192 is 7372.8, so 7373 is the first whole number over the limit. The next row
        // uses 7372, just under it, so that only the minimum of 8000 can cause its warning.
        QTest::newRow("over 90%") << 512 << 7373 << true << "approaches your system memory capacity";
        QTest::newRow("below minimum") << 8000 << 7372 << true << "smaller than the minimum value";
        // Above 2048, a hand-picked Java that has not been probed might be a 32-bit one, so the
        // form warns. With automatic download on, the same 4096 passes silently.
        QTest::newRow("unprobed java, manual") << 512 << 4096 << false << "32-bit installations";
        QTest::newRow("unprobed java, automatic") << 512 << 4096 << true << "";
        QTest::newRow("2048 always fits") << 512 << 2048 << false << "";
    }
    void memoryWarningAgainstTotalMemory()
    {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(bool, autoDownload);
        QFETCH(QString, warning);
        SettingsPagesFixture f;
        JavaWizardWidget widget(f.settings(), nullptr);
        widget.setAvailableMemory(8192);
        widget.initialize();
        // The two rows with 4096 differ in this box alone.
        widget.findChild<QCheckBox*>("autodownloadCheckBox")->setChecked(autoDownload);
        setMemory(widget, minimum, maximum);
        if (warning.isEmpty())
            QCOMPARE(widget.memoryWarning(), QString());
        else
            QVERIFY2(widget.memoryWarning().contains(warning), qPrintable(widget.memoryWarning()));
    }

    void probesTypedJavaAndAcceptsItOnceValid()
    {
        SettingsPagesFixture f;
        FakeJava java(FakeJava::printing("os.arch=amd64\njava.version=17.0.8\njava.vendor=Test\n"));
        JavaWizardWidget widget(f.settings(), nullptr);
        widget.initialize();
        widget.findChild<QCheckBox*>("autodownloadCheckBox")->setChecked(false);
        auto* path = widget.findChild<QLineEdit*>("javaPathTextBox");
        path->setText(java.path());
        // setText does not emit textEdited, so the edit handler is called by hand to start the
        // look.
        widget.javaPathEdited(java.path());
        // The handler returns before the look has been made. Until the result is in, the form must
        // refuse to go on.
        QCOMPARE(widget.javaStatus(), Status::Pending);
        QCOMPARE(widget.validate(), Result::Refuse);
        // Waits for any final state instead of Good, so a wrong result fails at once on the next
        // line, with its actual status, and not after the full 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(widget.javaStatus() != Status::Pending, 20000);
        QCOMPARE(widget.javaStatus(), Status::Good);
        QCOMPARE(widget.validate(), Result::Accept);
    }

    void pathsThatDoNotLookLikeJavaAreNotProbed()
    {
        SettingsPagesFixture f;
        JavaWizardWidget widget(f.settings(), nullptr);
        // This file exists and can be run, but its name is not that of a Java, so the edit ends in
        // NotSet without a probe.
        widget.javaPathEdited("/bin/sh");
        QTRY_COMPARE_WITH_TIMEOUT(widget.javaStatus(), Status::NotSet, 5000);
        // The status button probes the text as it stands: an empty path is no executable.
        widget.javaStatusBtnClicked();
        // javaPathEdited got its text as an argument and left the box empty, so the button probes
        // an empty path and reports DoesNotExist.
        QTRY_COMPARE_WITH_TIMEOUT(widget.javaStatus(), Status::DoesNotExist, 5000);
        // The name fits but there is no such file. An edit then ends in NotSet, not in the
        // DoesNotExist that the button gave, which also proves that the state changed again.
        widget.javaPathEdited("/no/such/java");
        QTRY_COMPARE_WITH_TIMEOUT(widget.javaStatus(), Status::NotSet, 5000);
    }

    // Typed key by key, the path is looked at on the pool once typing pauses; until then the page does not
    // go on with the answer it had for an older text.
    void aJavaTypedKeyByKeyIsLookedAtOffTheGuiThread()
    {
        SettingsPagesFixture f;
        FakeJava java(FakeJava::printing("os.arch=amd64\njava.version=17.0.8\njava.vendor=Test\n"));
        JavaWizardWidget widget(f.settings(), nullptr);
        widget.initialize();
        widget.findChild<QCheckBox*>("autodownloadCheckBox")->setChecked(false);
        auto* path = widget.findChild<QLineEdit*>("javaPathTextBox");
        // Real key events make the line edit emit its own edit signals, so no handler is called by
        // hand here.
        QTest::keyClicks(path, java.path());
        QCOMPARE(widget.javaStatus(), Status::Pending);
        QCOMPARE(widget.validate(), Result::Refuse);
        QTRY_COMPARE_WITH_TIMEOUT(widget.javaStatus(), Status::Good, 20000);
        QCOMPARE(widget.validate(), Result::Accept);

        // An edit after a good answer takes it back until its own look lands.
        QTest::keyClick(path, Qt::Key_Backspace);
        QCOMPARE(widget.javaStatus(), Status::Pending);
        QCOMPARE(widget.validate(), Result::Refuse);
        // The text without its last character no longer names the fake Java, so the look ends
        // without a probe.
        QTRY_COMPARE_WITH_TIMEOUT(widget.javaStatus(), Status::NotSet, 5000);
    }

    // A Java typed and then replaced before its look landed is never probed.
    void anOvertakenPathIsNotProbed()
    {
        SettingsPagesFixture f;
        FakeJava java(FakeJava::printing("os.arch=amd64\njava.version=17.0.8\njava.vendor=Test\n"));
        JavaWizardWidget widget(f.settings(), nullptr);
        widget.javaPathEdited(java.path());
        // Follows the first edit with no event processing in between, so the first look cannot
        // have landed yet.
        widget.javaPathEdited("/bin/sh");
        QTRY_COMPARE_WITH_TIMEOUT(widget.javaStatus(), Status::NotSet, 5000);
        // Gives a late look at the first path time to show itself: three times the typing pause.
        // The log file checked below would be the trace of a started script.
        QTest::qWait(PathFieldCheck::pauseMs * 3);
        QCOMPARE(widget.javaStatus(), Status::NotSet);
        QVERIFY(!QFile::exists(java.logPath()));
    }

    // A probe still running when the text changes to something else does not answer for the new text.
    void aProbeOfAnOlderTextIsNotShown()
    {
        SettingsPagesFixture f;
        // The script writes its log before it sleeps, so the log's appearance means the probe is
        // running, with about a second left to change the text before it prints.
        FakeJava java("printf started > \"$LOG\"; sleep 1; printf 'os.arch=amd64\\njava.version=17.0.8\\n'");
        JavaWizardWidget widget(f.settings(), nullptr);
        widget.javaPathEdited(java.path());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(java.logPath()), 10000);
        widget.javaPathEdited("/bin/sh");
        QTRY_COMPARE_WITH_TIMEOUT(widget.javaStatus(), Status::NotSet, 5000);
        // Longer than the script's sleep of one second, so the old probe has had time to answer
        // before the status is checked again.
        QTest::qWait(1500);
        QCOMPARE(widget.javaStatus(), Status::NotSet);
    }

    // The stored Java is looked at on the pool when the page opens: one that went offers the download.
    void aStoredJavaThatWentOffersTheDownload_data()
    {
        QTest::addColumn<bool>("present");
        QTest::newRow("present: stays the answer") << true;
        QTest::newRow("gone: the download is offered") << false;
    }
    void aStoredJavaThatWentOffersTheDownload()
    {
        QFETCH(bool, present);
        SettingsPagesFixture f;
        FakeJava java(FakeJava::printing("os.arch=amd64\njava.version=17.0.8\njava.vendor=Test\n"));
        f.settings()->set("AutomaticJavaDownload", false);
        // The added ending turns the path into one where no file exists.
        f.settings()->set("JavaPath", present ? java.path() : java.path() + "-gone");
        JavaWizardWidget widget(f.settings(), nullptr);
        widget.initialize();
        // Right after opening, the stored choice still stands in both rows; only the result of the
        // look may turn the download on.
        QVERIFY(!widget.autoDownloadJava());
        QTRY_COMPARE_WITH_TIMEOUT(widget.javaStatus() != Status::Pending, true, 20000);
        QCOMPARE(widget.autoDownloadJava(), !present);
        QCOMPARE(widget.javaStatus(), present ? Status::Good : Status::NotSet);
    }

    void leavingWithAutomaticDownloadStoresMemoryButNoPath()
    {
        SettingsPagesFixture f;
        // Differs from the path put in the box below, so the later check shows that the typed path
        // was not stored while automatic download was on.
        f.settings()->set("JavaPath", "/kept/java");
        f.settings()->set("PermGen", 256);
        JavaWizardPage page(f.settings(), nullptr);
        page.initializePage();
        QVERIFY(page.form()->autoDownloadJava());
        page.form()->findChild<QLineEdit*>("javaPathTextBox")->setText("/other/java");
        // Entered in reverse, 3072 as minimum and 1024 as maximum; leaving the page must store
        // 1024 and 3072.
        page.form()->findChild<QSpinBox*>("minMemSpinBox")->setValue(3072);
        page.form()->findChild<QSpinBox*>("maxMemSpinBox")->setValue(1024);
        QVERIFY(page.validatePage());
        QCOMPARE(f.settings()->get("JavaPath").toString(), QString("/kept/java"));
        QCOMPARE(f.settings()->get("MinMemAlloc").toInt(), 1024);
        QCOMPARE(f.settings()->get("MaxMemAlloc").toInt(), 3072);
        // PermGen is written along with the memory values: the 256 stored above gives way to 128
        // although the test touched no control for it.
        QCOMPARE(f.settings()->get("PermGen").toInt(), 128);
        QCOMPARE(f.settings()->get("AutomaticJavaDownload").toBool(), true);
        QCOMPARE(f.settings()->get("UserAskedAboutAutomaticJavaDownload").toBool(), true);
    }

    void refusingKeepsThePageButStoresTheAutomaticChoice()
    {
        SettingsPagesFixture f;
        f.settings()->set("AutomaticJavaSwitch", true);
        JavaWizardPage page(f.settings(), nullptr);
        page.initializePage();
        page.form()->findChild<QCheckBox*>("autodetectJavaCheckBox")->setChecked(false);
        // Must be in place before validatePage, which asks the question and needs its answer. No
        // means staying on the page.
        MessageBoxAnswerer answerer({QMessageBox::No});
        QVERIFY(!page.validatePage());
        QCOMPARE(answerer.titles(), QStringList{"No Java version selected"});
        // The refusal holds back the page, not the checkbox choice, so the setting has already
        // gone from true to false.
        QCOMPARE(f.settings()->get("AutomaticJavaSwitch").toBool(), false);
        QCOMPARE(f.settings()->get("UserAskedAboutAutomaticJavaDownload").toBool(), true);
    }

    void automaticJavaQuestion_data()
    {
        QTest::addColumn<bool>("disable");
        QTest::addColumn<bool>("automatic");
        // No radio button is touched in this row, so it also fixes enabling as the choice the page
        // starts with.
        QTest::newRow("enable") << false << true;
        QTest::newRow("disable keeps earlier values") << true << false;
    }
    void automaticJavaQuestion()
    {
        QFETCH(bool, disable);
        QFETCH(bool, automatic);
        SettingsPagesFixture f;
        // Both keys start as false, so the enabling row passes only if the page writes true to
        // each of them.
        f.settings()->set("AutomaticJavaSwitch", false);
        f.settings()->set("AutomaticJavaDownload", false);
        AutoJavaWizardPage page(f.settings());
        QVERIFY(!page.wantsRefreshButton());
        if (disable)
            page.findChild<QRadioButton*>("previousSettingsRadioButton")->setChecked(true);
        QVERIFY(page.validatePage());
        QCOMPARE(f.settings()->get("AutomaticJavaSwitch").toBool(), automatic);
        QCOMPARE(f.settings()->get("AutomaticJavaDownload").toBool(), automatic);
        // Either answer marks the question as asked.
        QCOMPARE(f.settings()->get("UserAskedAboutAutomaticJavaDownload").toBool(), true);
    }

    // The player turns automatic download off and picks a Java; the next start must not ask again, and a
    // page shown anyway must not tick the download back on.
    void handPickedJavaStaysTheAnswerAfterARestart()
    {
        SettingsPagesFixture f;
        f.settings()->set("AutomaticJavaSwitch", false);
        f.settings()->set("AutomaticJavaDownload", false);
        const SetupQuestions::Build build{false, true};
        // Accepts every theme name, so the theme cannot raise a question of its own and spoil the
        // later check that none is open.
        const auto validTheme = [](const QString&) { return true; };
        const QString host = QHostInfo::localHostName();
        QVERIFY(SetupQuestions::ask(build, f.settings(), validTheme, resolvesHere, host).java);

        FakeJava java(FakeJava::printing("os.arch=amd64\njava.version=17.0.8\njava.vendor=Test\n"));
        {
            // The inner block ends the first page's life before the settings are loaded again.
            JavaWizardPage page(f.settings(), nullptr);
            page.initializePage();
            // The download is ticked although false is stored, because the question has not been
            // answered yet. After the restart the same stored value must leave it unticked.
            QVERIFY(page.form()->autoDownloadJava());
            page.form()->findChild<QCheckBox*>("autodownloadCheckBox")->setChecked(false);
            page.form()->findChild<QLineEdit*>("javaPathTextBox")->setText(java.path());
            page.form()->javaPathEdited(java.path());
            QTRY_COMPARE_WITH_TIMEOUT(page.form()->javaStatus(), Status::Good, 20000);
            QVERIFY(page.validatePage());
        }

        // A second settings object plays the next start, so the checks below depend on what the
        // first page stored and not on its widgets.
        const std::unique_ptr<LauncherSettingsObject> restarted = f.reload();
        const SetupQuestions open = SetupQuestions::ask(build, restarted.get(), validTheme, resolvesHere, host);
        QVERIFY(!open.java);
        QVERIFY(!open.automaticJava);
        QVERIFY(!open.any());
        QCOMPARE(restarted->get("JavaPath").toString(), java.path());
        QCOMPARE(restarted->get("AutomaticJavaDownload").toBool(), false);

        JavaWizardPage again(restarted.get(), nullptr);
        again.initializePage();
        QVERIFY(!again.form()->autoDownloadJava());
        QCOMPARE(again.form()->javaPath(), java.path());
        QTRY_COMPARE_WITH_TIMEOUT(again.form()->javaStatus(), Status::Good, 20000);
        // Going through the page a second time must leave both the path and the download choice as
        // they were.
        QVERIFY(again.validatePage());
        QCOMPARE(restarted->get("JavaPath").toString(), java.path());
        QCOMPARE(restarted->get("AutomaticJavaDownload").toBool(), false);
    }
};

// As the class is defined in this source file, the moc output is included after it; without that,
// the code Q_OBJECT declares would have no definition.
QUILL_TEST(JavaWizardTest)
#include "JavaWizardTest.moc"
