/*
 * Runs the Java settings form in three places: on the global settings alone, on an instance's
 * settings, and inside the Java page. A test prepares settings in a fresh fixture, builds the
 * form, drives its child widgets by object name and reads back stored keys, widget state or
 * message boxes. Order matters: a value written before the form is built tests loading, one
 * written afterwards tests live updates, and many edits are judged only after saveSettings or
 * apply. Probes, questions and folder removal finish later, so those tests wait with time limits,
 * and they skip when the probe jar or the JDK is absent.
 */
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "DiskQueuesSettled.h"
#include "GameSettingsFixture.h"
#include "MessageBoxAnswerer.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "java/JavaUtils.h"
#include "settings/SettingsObject.h"
#include "ui/instance/settings/JavaPage.h"
#include "ui/instance/settings/JavaSettingsWidget.h"
#include "ui/widgets/VersionSelectWidget.h"
#include "util/MainThreadCheck.h"

namespace {
// The test's own look for the probe jar beside the test program.
bool probeJarBuilt()
{
    // Held under a name so that it lives until the return expression has been evaluated; an
    // unnamed temporary would end with its own statement.
    const MainThreadCheck::AllowedHere fixture;
    return !JavaUtils::getJavaCheckPath().isEmpty();
}
}  // namespace

namespace {
// Searches the whole tree below the widget, so both the object name and the type W must match the
// form. On a miss it returns null after a warning that names the child; callers use the pointer
// directly, so that warning tells which name was renamed.
template <typename W>
W* child(QWidget* widget, const QString& name)
{
    auto* found = widget->findChild<W*>(name);
    if (!found)
        qWarning() << "no child" << name;
    return found;
}

// The path is that of the amd64 package, so a machine with another architecture or JDK skips the
// test that uses it.
const QString debianJava = "/usr/lib/jvm/java-17-openjdk-amd64/bin/java";
}  // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data supplies rows to the
// slot with the same name without that ending, which then runs once per row, so both halves of a
// pair must be renamed together.
class JavaSettingsWidgetTest : public QObject
{
    Q_OBJECT
private slots:
    void memoryIsShownAndStoredInOrder_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("storedMin");
        QTest::addColumn<int>("storedMax");
        // The smaller number must be stored as the minimum whichever box it was typed in: 4096 and
        // 1024 come back as 1024 and 4096.
        QTest::newRow("swapped") << 4096 << 1024 << 1024 << 4096;
        QTest::newRow("in order") << 512 << 2048 << 512 << 2048;
        QTest::newRow("equal") << 1024 << 1024 << 1024 << 1024;
    }
    void memoryIsShownAndStoredInOrder()
    {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, storedMin);
        QFETCH(int, storedMax);
        GameSettingsFixture f;
        // Stored the wrong way round on purpose, 2048 as minimum and 1024 as maximum, so the
        // checks on the boxes below prove that loading puts them in order too.
        f.global.settings()->set("MinMemAlloc", 2048);
        f.global.settings()->set("MaxMemAlloc", 1024);
        JavaSettingsWidget widget(nullptr, f.global.settings(), nullptr);
        auto* minBox = child<QSpinBox>(&widget, "minMemSpinBox");
        auto* maxBox = child<QSpinBox>(&widget, "maxMemSpinBox");
        QCOMPARE(minBox->value(), 1024);
        QCOMPARE(maxBox->value(), 2048);

        minBox->setValue(minimum);
        maxBox->setValue(maximum);
        widget.saveSettings();
        QCOMPARE(f.global.settings()->get("MinMemAlloc").toInt(), storedMin);
        QCOMPARE(f.global.settings()->get("MaxMemAlloc").toInt(), storedMax);
    }

    void memoryNoticeAgainstTotalMemory_data()
    {
        QTest::addColumn<quint64>("total");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("text");
        // A maximum equal to the total already counts as exceeding it.
        QTest::newRow("equal to total") << quint64(16384) << 512 << 16384 << "red"
                                        << "exceeds your system memory";
        // 90% of 16384 is 14745.6, so 14746 is the first whole number above the limit and 14745 in
        // the next row the last one below it.
        QTest::newRow("just over 90%") << quint64(16384) << 512 << 14746 << "#f5c211"
                                       << "close to your system memory";
        QTest::newRow("just under 90%") << quint64(16384) << 512 << 14745 << ""
                                        << "";
        // 1024 is far below the 90% limit, so only the minimum of 2048 can bring up this notice.
        QTest::newRow("below minimum") << quint64(16384) << 2048 << 1024 << "#f5c211"
                                       << "below the minimum";
        // With a total of 0, even a maximum of 1024 lies above it and gets the red notice.
        QTest::newRow("total unknown") << quint64(0) << 512 << 1024 << "red"
                                       << "exceeds your system memory";
    }
    void memoryNoticeAgainstTotalMemory()
    {
        QFETCH(quint64, total);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(QString, colour);
        QFETCH(QString, text);
        GameSettingsFixture f;
        JavaSettingsWidget widget(nullptr, f.global.settings(), nullptr);
        // A fixed total keeps the limits the same whatever memory the machine running the test
        // has.
        widget.setTotalMemoryMiB(total);
        child<QSpinBox>(&widget, "minMemSpinBox")->setValue(minimum);
        child<QSpinBox>(&widget, "maxMemSpinBox")->setValue(maximum);
        auto* notice = child<QLabel>(&widget, "labelMaxMemNotice");
        if (text.isEmpty()) {
            // The form is never shown, so isVisible would be false for the label in every row;
            // isHidden tells whether the label itself was hidden.
            QVERIFY(notice->isHidden());
            return;
        }
        QVERIFY(!notice->isHidden());
        // The closing quote ties the match to the end of the colour value, so "red" cannot match
        // the start of a longer value.
        QVERIFY2(notice->text().contains("color:" + colour + "'"), qPrintable(notice->text()));
        QVERIFY2(notice->text().contains(text), qPrintable(notice->text()));
    }

    void argumentLinesAreJoinedWithSpaces()
    {
        GameSettingsFixture f;
        JavaSettingsWidget widget(nullptr, f.global.settings(), nullptr);
        child<QPlainTextEdit>(&widget, "jvmArgsTextBox")->setPlainText("-Da=1\n-Db=2\n-Dc=3");
        widget.saveSettings();
        QCOMPARE(f.global.settings()->get("JvmArgs").toString(), QString("-Da=1 -Db=2 -Dc=3"));
    }

    // Both keys start as true and only the detection box is changed, yet both must end up stored
    // as false, because download depends on detection.
    void globalAutodetectGovernsAutodownload()
    {
        GameSettingsFixture f;
        f.global.settings()->set("AutomaticJavaSwitch", true);
        f.global.settings()->set("AutomaticJavaDownload", true);
        JavaSettingsWidget widget(nullptr, f.global.settings(), nullptr);
        auto* detect = child<QCheckBox>(&widget, "autodetectJavaCheckBox");
        auto* download = child<QCheckBox>(&widget, "autodownloadJavaCheckBox");
        QVERIFY(download->isEnabled());
        QVERIFY(download->isChecked());
        QVERIFY(child<QPushButton>(&widget, "javaDownloadBtn")->isHidden());
        detect->setChecked(false);
        QVERIFY(!download->isEnabled());
        QVERIFY(!download->isChecked());
        widget.saveSettings();
        QCOMPARE(f.global.settings()->get("AutomaticJavaDownload").toBool(), false);
        QCOMPARE(f.global.settings()->get("AutomaticJavaSwitch").toBool(), false);
    }

    // The instance setting changes at the edit itself, without a call to saveSettings. Filling the
    // box from the stored path must not count as such an edit.
    void typingAPathTurnsAutomaticJavaOffButLoadingDoesNot()
    {
        GameSettingsFixture f({{"AutomaticJava", true}, {"OverrideJavaLocation", true}, {"JavaPath", "/opt/java"}});
        JavaSettingsWidget widget(f.instance.get(), f.global.settings(), nullptr);
        QCOMPARE(f.instance->settings()->get("AutomaticJava").toBool(), true);
        auto* path = child<QLineEdit>(&widget, "javaPathTextBox");
        QCOMPARE(path->text(), QString("/opt/java"));
        // QLineEdit reports insert as an edit, as it does for typed keys, whereas setText would
        // only report changed text.
        path->insert("x");
        QCOMPARE(f.instance->settings()->get("AutomaticJava").toBool(), false);
    }

    void instanceFormFollowsSettingsWrittenElsewhere()
    {
        GameSettingsFixture f;
        JavaSettingsWidget widget(f.instance.get(), f.global.settings(), nullptr);
        auto* group = child<QGroupBox>(&widget, "javaInstallationGroupBox");
        QVERIFY(group->isCheckable());
        QVERIFY(!group->isChecked());
        // Written after the form was built and checked without any reload, so the form has to
        // react to the settings' own change signals.
        f.instance->settings()->set("OverrideJavaLocation", true);
        f.instance->settings()->set("JavaPath", "/managed/jdk/bin/java");
        QVERIFY(group->isChecked());
        QCOMPARE(child<QLineEdit>(&widget, "javaPathTextBox")->text(), QString("/managed/jdk/bin/java"));
    }

    void uncheckedInstanceGroupsResetTheirKeys()
    {
        GameSettingsFixture f({{"OverrideJavaLocation", true},
                               {"JavaPath", "/opt/java"},
                               {"OverrideMemory", true},
                               {"MaxMemAlloc", 3000},
                               {"OverrideJavaArgs", true},
                               {"JvmArgs", "-Dx=1"}});
        JavaSettingsWidget widget(f.instance.get(), f.global.settings(), nullptr);
        // Gives the box a value that differs from the stored one, so the test also shows that
        // saving an unchecked group drops what its boxes hold.
        child<QLineEdit>(&widget, "javaPathTextBox")->setText("/typed/java");
        for (const char* group : {"javaInstallationGroupBox", "memoryGroupBox", "javaArgumentsGroupBox"})
            child<QGroupBox>(&widget, group)->setChecked(false);
        widget.saveSettings();
        const QStringList keys = f.cfgKeys();
        // The list also names keys the fixture never set, such as PermGen: saving an unchecked
        // group must not add them either.
        for (const char* key : {"JavaPath", "IgnoreJavaCompatibility", "MinMemAlloc", "MaxMemAlloc", "PermGen",
                                "LowMemWarning", "JvmArgs"})
            QVERIFY2(!keys.contains(key), key);
        QCOMPARE(f.instance->settings()->get("OverrideMemory").toBool(), false);
    }

    void testWithDebiansJdkReportsItsVersion()
    {
        if (!QFileInfo(debianJava).isExecutable())
            QSKIP("Debian's JDK 17 is not installed");
        if (!probeJarBuilt())
            QSKIP("the probe jar was not built");
        GameSettingsFixture f;
        f.global.settings()->set("JavaPath", debianJava);
        f.global.settings()->set("MinMemAlloc", 64);
        f.global.settings()->set("MaxMemAlloc", 128);
        JavaSettingsWidget widget(nullptr, f.global.settings(), nullptr);
        widget.onJavaTest();
        QMessageBox* box = nullptr;
        // The probe answers later, so the search is repeated while events are processed. It finds
        // the box only if the box is a child of the form.
        QTRY_VERIFY_WITH_TIMEOUT((box = widget.findChild<QMessageBox*>()) != nullptr, 30000);
        QCOMPARE(box->windowTitle(), QString("Java test success"));
        QVERIFY2(box->text().contains("Java version reported: 17"), qPrintable(box->text()));
    }

    void memoryArgumentOnTheJavaPageWarnsOnceAndIsKept()
    {
        GameSettingsFixture f;
        GameSettingsServices services = f.services();
        JavaPage page(services);
        // -Xmx sets the heap limit, which the memory boxes also control, hence the warning.
        // Answering Ok keeps the argument as typed.
        child<QPlainTextEdit>(&page, "jvmArgsTextBox")->setPlainText("-Xmx4G");
        // Has to exist before apply, which opens the box and needs an answer to return.
        MessageBoxAnswerer answerer({QMessageBox::Ok});
        QVERIFY(page.apply());
        QCOMPARE(answerer.titles(), QStringList{"JVM arguments warning"});
        // An answered box is gone, not kept until the page goes.
        QCOMPARE(page.findChildren<QMessageBox*>().size(), 0);
        QCOMPARE(f.global.settings()->get("JvmArgs").toString(), QString("-Xmx4G"));
        QCOMPARE(page.id(), QString("java-settings"));
    }

    void removingAManagedJavaAsksThenRemovesOnlyItsFolder()
    {
        if (!probeJarBuilt())
            QSKIP("the probe jar was not built");
        GameSettingsFixture f;
        QTemporaryDir managed;
        const QString java = managed.filePath("java-17/bin/java");
        // A shell script plays the managed Java: it ignores its arguments and prints the three
        // properties, so the probe reads version 17.0.8. It needs the execute permission set next.
        writeFile(java, "#!/bin/sh\nprintf 'os.arch=amd64\\njava.version=17.0.8\\njava.vendor=Test\\n'\n");
        QVERIFY(QFile::setPermissions(java, QFile::permissions(java) | QFile::ExeOwner));
        // This folder has no java program in it, so the list must settle at one row. It also
        // serves as the neighbour that has to survive the removal.
        QVERIFY(QDir().mkpath(managed.filePath("java-21/bin")));
        // Must come before the page is built, so that its list looks in the temporary folder.
        f.global.settings()->set("JavaDir", managed.path());
        JavaPage page(f.services());
        auto* view = page.managedJavaList()->findChild<QTreeView*>();
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(view->model()->rowCount() == 1, 20000);
        view->setCurrentIndex(view->model()->index(0, 0));
        QVERIFY(page.managedJavaList()->selectedVersion());

        MessageBoxAnswerer answerer({QMessageBox::Yes});
        child<QPushButton>(&page, "removeJavaButton")->click();
        QTRY_COMPARE_WITH_TIMEOUT(answerer.titles(), QStringList{"Confirm Deletion"}, 10000);
        QVERIFY(diskQueuesSettled());
        // Waits for the folder to vanish, since removal goes on after the question has been
        // answered.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(managed.filePath("java-17")), 10000);
        QVERIFY(QFileInfo(managed.filePath("java-21/bin")).isDir());
    }
};

// The class with Q_OBJECT is defined in a source file, so the moc output has to be included here,
// after the definition.
QUILL_TEST(JavaSettingsWidgetTest)
#include "JavaSettingsWidgetTest.moc"
