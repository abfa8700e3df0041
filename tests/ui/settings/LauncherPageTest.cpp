#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include "SettingsPagesFixture.h"
#include "TestRegistry.h"
#include "platform/WorkPool.h"
#include "settings/SettingsObject.h"
#include "ui/settings/LauncherPage.h"
#include "updater/ExternalUpdater.h"

namespace {
// Keeps what the page writes in public fields, so a test can seed a value before building the page
// and read it back after apply(). The beta option is fixed at false and writes to it are dropped.
class FakeUpdater final : public ExternalUpdater
{
public:
    void checkForUpdates() override {}
    bool getAutomaticallyChecksForUpdates() override { return automatic; }
    void setAutomaticallyChecksForUpdates(bool check) override { automatic = check; }
    double getUpdateCheckInterval() override { return interval; }
    void setUpdateCheckInterval(double seconds) override { interval = seconds; }
    bool getBetaAllowed() override { return false; }
    void setBetaAllowed(bool) override {}

    bool automatic = true;
    // In seconds, so the starting value is 24 hours.
    double interval = 86400;
};
}  // namespace

class LauncherPageTest : public QObject
{
    Q_OBJECT

    template <typename W>
    static W* child(QWidget* page, const char* name)
    {
        // Both the object name and the widget type have to match, or findChild() gives null.
        // Callers use the result directly, so renaming a widget in the page needs the same change
        // here.
        return page->findChild<W*>(name);
    }

private slots:
    void unknownWordsLoadAsDefaults()
    {
        SettingsPagesFixture fixture;
        // Differs from the known word "LastLaunch" only in case, which shows that the match is
        // case-sensitive.
        fixture.settings()->set("InstSortMode", "lastlaunch");
        fixture.settings()->set("InstRenamingMode", "Sometimes");
        LauncherPage page(fixture.settings(), nullptr);
        QVERIFY(child<QRadioButton>(&page, "sortByNameBtn")->isChecked());
        // An unknown renaming word checks none of the three buttons, unlike the sort mode, which
        // falls back to sorting by name.
        for (const char* name : {"askToRenameDirBtn", "alwaysRenameDirBtn", "neverRenameDirBtn"})
            QVERIFY(!child<QRadioButton>(&page, name)->isChecked());
        QVERIFY(page.apply());
        QCOMPARE(fixture.settings()->get("InstSortMode").toString(), QString("Name"));
        // With no renaming button checked there is no choice to write, so the unknown word
        // survives apply(), while the sort mode above has been rewritten to "Name".
        QCOMPARE(fixture.settings()->get("InstRenamingMode").toString(), QString("Sometimes"));
    }

    void fieldsRoundTrip()
    {
        SettingsPagesFixture fixture;
        fixture.settings()->set("ModMetadataDisabled", true);
        fixture.settings()->set("NumberOfConcurrentDownloads", 3);
        LauncherPage page(fixture.settings(), nullptr);
        // The setting is stored negated: ModMetadataDisabled true means the enable box is
        // unchecked.
        QVERIFY(!child<QCheckBox>(&page, "metadataEnableBtn")->isChecked());
        // isHidden() is used because the page is never shown; isVisible() would be false for every
        // child and prove nothing.
        QVERIFY(!child<QLabel>(&page, "metadataWarningLabel")->isHidden());
        QTest::mouseClick(child<QCheckBox>(&page, "metadataEnableBtn"), Qt::LeftButton);
        QVERIFY(child<QLabel>(&page, "metadataWarningLabel")->isHidden());
        QCOMPARE(child<QSpinBox>(&page, "numberOfConcurrentDownloadsSpinBox")->value(), 3);
        QCOMPARE(child<QSpinBox>(&page, "numberOfConcurrentTasksSpinBox")->minimum(), 1);

        child<QRadioButton>(&page, "sortLastLaunchedBtn")->setChecked(true);
        child<QRadioButton>(&page, "neverRenameDirBtn")->setChecked(true);
        child<QLineEdit>(&page, "skinsDirTextBox")->setText("");
        child<QCheckBox>(&page, "modpackUpdatePromptBtn")->setChecked(false);
        QVERIFY(page.apply());
        QCOMPARE(fixture.settings()->get("InstSortMode").toString(), QString("LastLaunch"));
        QCOMPARE(fixture.settings()->get("InstRenamingMode").toString(), QString("MetadataOnly"));
        QCOMPARE(fixture.settings()->get("ModMetadataDisabled").toBool(), false);
        // QString() compares equal to any empty string, so this holds whether the empty folder is
        // stored as null or as "".
        QCOMPARE(fixture.settings()->get("SkinsDir").toString(), QString());
        // Also stored negated: unchecking the prompt box gives skip = true.
        QCOMPARE(fixture.settings()->get("SkipModpackUpdatePrompt").toBool(), true);
    }

    void updaterOptionsInHours()
    {
        SettingsPagesFixture fixture;
        {
            // Without an updater the whole update box is hidden. The inner scope ends this page
            // before a second one is built on the same settings.
            LauncherPage page(fixture.settings(), nullptr);
            QVERIFY(child<QWidget>(&page, "updateSettingsBox")->isHidden());
        }
        FakeUpdater updater;
        // 5400 s is 1.5 hours. The spin box holds whole hours and shows 1, so the fraction is cut
        // off, not rounded up.
        updater.interval = 5400;
        LauncherPage page(fixture.settings(), &updater);
        QVERIFY(!child<QWidget>(&page, "updateSettingsBox")->isHidden());
        QCOMPARE(child<QSpinBox>(&page, "updateIntervalSpinBox")->value(), 1);
        // setValue() clamps to the range of the box, so getting 0.0 seconds back also shows that
        // zero hours is allowed.
        child<QSpinBox>(&page, "updateIntervalSpinBox")->setValue(0);
        child<QCheckBox>(&page, "autoUpdateCheckBox")->setChecked(false);
        QVERIFY(page.apply());
        QCOMPARE(updater.interval, 0.0);
        QVERIFY(!updater.automatic);
    }

    void updateButtonFollowsRunningGames()
    {
        SettingsPagesFixture fixture;
        FakeUpdater updater;
        // Has to be stored before the page is built, since the button text is read without any
        // later language change.
        fixture.settings()->set("Language", "fr_FR");
        LauncherPage page(fixture.settings(), &updater);
        auto* button = child<QPushButton>(&page, "checkLauncherUpdateButton");
        QCOMPARE(button->text(), QString("Vérifier les mises à jour du launcher"));
        // A spy records only what is emitted after it was created, so it must exist before the
        // click.
        QSignalSpy requests(&page, &LauncherPage::updateCheckRequested);
        button->click();
        QCOMPARE(requests.size(), 1);
        page.setUpdatesAllowed(false);
        QVERIFY(!button->isEnabled());
        page.setUpdatesAllowed(true);
        QVERIFY(button->isEnabled());
    }

    void chosenFoldersAreNormalisedAndChecked()
    {
        QTemporaryDir data;
        // The working directory belongs to the whole process, so it is remembered here and put
        // back at the end for the tests that follow.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(data.path()));
        QVERIFY(QDir().mkpath("inside"));
        QVERIFY(QDir().mkpath("bang!folder"));
        // Lies outside the working directory, so its path stays absolute in the field, while
        // "inside" is shortened to a relative one.
        QTemporaryDir elsewhere;

        SettingsPagesFixture fixture;
        LauncherPage page(fixture.settings(), nullptr);
        auto* instances = child<QLineEdit>(&page, "instDirTextBox");
        auto* mods = child<QLineEdit>(&page, "modsDirTextBox");
        // The folder is looked at on the pool; the field changes when the answer lands.
        const QString before = mods->text();
        page.useChosenFolder(mods, data.filePath("inside"), false);
        // No event loop has run since the call, so an answer from the pool cannot have reached the
        // field yet.
        QCOMPARE(mods->text(), before);
        QTRY_COMPARE_WITH_TIMEOUT(mods->text(), QString("inside"), 5000);
        page.useChosenFolder(mods, elsewhere.path(), false);
        QTRY_COMPARE_WITH_TIMEOUT(mods->text(), elsewhere.path(), 5000);
        page.useChosenFolder(mods, data.filePath("missing"), false);
        // A missing folder changes nothing that could be waited for. The pool is drained and the
        // queued answer delivered first; only then does an unchanged field mean the folder was
        // refused.
        Platform::workPool()->waitForDone(5000);
        QCoreApplication::processEvents();
        QCOMPARE(mods->text(), elsewhere.path());

        instances->setText("instances");
        {
            ModalAnswerer answerer;
            answerer.thenAnswer(QMessageBox::No);
            page.useChosenFolder(instances, data.filePath("bang!folder"), true);
            // After No the text stays the same, so the used-up answer is the only sign that the
            // question was asked.
            QTRY_COMPARE_WITH_TIMEOUT(answerer.remaining(), 0, 5000);
        }
        QCOMPARE(instances->text(), QString("instances"));
        {
            ModalAnswerer answerer;
            answerer.thenAnswer(QMessageBox::Yes);
            page.useChosenFolder(instances, data.filePath("bang!folder"), true);
            QTRY_COMPARE_WITH_TIMEOUT(instances->text(), QString("bang!folder"), 5000);
        }
        QVERIFY(QDir::setCurrent(previous));
    }
};

QUILL_TEST(LauncherPageTest)
#include "LauncherPageTest.moc"
