/*
 * Runs the page's two choices against a fresh settings file and checks which paste service the
 * three settings name afterwards. Each data row gives the choice, the old address and the expected
 * type and custom base. The settings must be registered and the old address stored before the page
 * is built, and validatePage() is what writes the result.
 */
#include <QLabel>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "FixtureSettings.h"
#include "TestRegistry.h"
#include "settings/INISettingsObject.h"
#include "sharing/PasteUpload.h"
#include "ui/settings/PasteWizardPage.h"

// The first-run page that moves users of the older paste address to the new default or keeps the file host.
class PasteWizardPageTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void choiceDecidesTheService_data()
    {
        // Taken from the table the code under test uses, so the rows keep matching if that address
        // changes.
        const QString fileHostBase = PasteUpload::PasteTypes[PasteUpload::FileHost].defaultBase;
        QTest::addColumn<bool>("keepPrevious");
        QTest::addColumn<QString>("previousUrl");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("customBase");
        QTest::newRow("new default keeps the type") << false << fileHostBase << 3 << "";
        // Same old address as the row above but with the other choice: the type becomes 0, and the
        // custom base stays empty because the address is already that service's default.
        QTest::newRow("keep, at the file host's default base") << true << fileHostBase << 0 << "";
        QTest::newRow("keep, at an address of its own")
            << true << "https://paste.example.org" << 0 << "https://paste.example.org";
    }
    void choiceDecidesTheService()
    {
        QFETCH(bool, keepPrevious);
        QFETCH(QString, previousUrl);
        QFETCH(int, type);
        QFETCH(QString, customBase);
        QTemporaryDir dir;
        INISettingsObject settings(dir.filePath("settings.cfg"), readFixtureSettings(dir.filePath("settings.cfg")));
        settings.registerSetting("PastebinURL", QString());
        // The registered default equals the type expected in the first row, so choosing the new
        // default may leave this setting alone.
        settings.registerSetting("PastebinType", 3);
        settings.registerSetting("PastebinCustomAPIBase", QString());
        settings.set("PastebinURL", previousUrl);

        PasteWizardPage page(&settings);
        auto* keep = page.findChild<QRadioButton*>("previousSettingsRadioButton");
        auto* useDefault = page.findChild<QRadioButton*>("defaultSettingsRadioButton");
        QVERIFY(keep && useDefault);
        // The new default is preselected, so a user who just clicks on is moved to it.
        QVERIFY(useDefault->isChecked());
        QCOMPARE(page.findChild<QLabel*>("label")->text(),
                 "The default paste service has changed to " + PasteUpload::PasteTypes[PasteUpload::LogShare].name +
                     ", please choose what you want to do with your settings.");
        if (keepPrevious)
            keep->click();
        QVERIFY(keep->isChecked() == keepPrevious && useDefault->isChecked() != keepPrevious);

        QVERIFY(page.validatePage());
        // The old address ends up empty whichever button was chosen; an address worth keeping has
        // moved to PastebinCustomAPIBase.
        QCOMPARE(settings.get("PastebinURL").toString(), QString());
        QCOMPARE(settings.get("PastebinType").toInt(), type);
        QCOMPARE(settings.get("PastebinCustomAPIBase").toString(), customBase);
    }
};

QUILL_TEST(PasteWizardPageTest)
#include "PasteWizardPageTest.moc"
