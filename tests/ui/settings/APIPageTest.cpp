/*
 * Puts text into the widgets of an APIPage and checks what apply() stores from them. Each test
 * builds a SettingsPagesFixture first and the page second, because the page works on the fixture's
 * settings. Widgets are found by object name, so those names are part of what is tested. Slots
 * ending in _data supply the rows, and the slot of the same name without that ending runs once per
 * row.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "FakePlatform.h"
#include "SettingsPagesFixture.h"
#include "TestRegistry.h"
#include "app/LauncherSettingsObject.h"
#include "modplatform/PlatformRegistry.h"
#include "sharing/PasteUpload.h"
#include "ui/settings/APIPage.h"

class APIPageTest : public QObject
{
    Q_OBJECT

    template <typename W>
    static W* child(QWidget* page, const char* name)
    {
        // findChild searches the whole tree below the page and gives null when no W has that name.
        // Callers use the result unchecked, so a widget renamed in the page must be renamed here
        // too.
        return page->findChild<W*>(name);
    }

private slots:
    void serverAddressesAreFixedUp_data()
    {
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("stored");
        // Both changes at once: the scheme is raised to https and a slash is added at the end. The
        // loopback rows below keep http and gain only the slash, whatever their port or path.
        QTest::newRow("http host gains https and slash") << "http://example.org/meta"
                                                         << "https://example.org/meta/";
        QTest::newRow("localhost keeps http") << "http://localhost:8080"
                                              << "http://localhost:8080/";
        QTest::newRow("loopback address keeps http") << "http://127.0.0.1/x"
                                                     << "http://127.0.0.1/x/";
        QTest::newRow("ipv6 loopback keeps http") << "http://[::1]:81"
                                                  << "http://[::1]:81/";
        QTest::newRow("slash already there") << "https://example.org/v1/"
                                             << "https://example.org/v1/";
        // An empty field must not turn into a lone slash.
        QTest::newRow("empty stays empty") << ""
                                           << "";
    }

    void serverAddressesAreFixedUp()
    {
        QFETCH(QString, entered);
        QFETCH(QString, stored);
        SettingsPagesFixture fixture;
        APIPage page(fixture.settings());
        // One text goes into all three fields, so a single apply() shows that they share the same
        // rule.
        for (const char* field : {"metaURL", "resourceURL", "legacyFMLLibsURL"})
            child<QLineEdit>(&page, field)->setText(entered);
        QVERIFY(page.apply());
        QCOMPARE(fixture.settings()->get("MetaURLOverride").toString(), stored);
        QCOMPARE(fixture.settings()->get("ResourceURLOverride").toString(), stored);
        QCOMPARE(fixture.settings()->get("LegacyFMLLibsURLOverride").toString(), stored);
    }

    void clientIdFieldTakesOnlyLowerCaseVersion4Ids()
    {
        SettingsPagesFixture fixture;
        APIPage page(fixture.settings());
        auto* field = child<QLineEdit>(&page, "msaClientID");
        int pos = 0;
        // The 4 that starts the third group is the version, and the 8 that starts the fourth is
        // the variant. The rejected ids below differ from this one in a single respect each.
        // validate() takes its text by non-const reference, hence the named strings.
        QString good = "0123abcd-0123-4abc-8def-0123456789ab";
        QCOMPARE(field->validator()->validate(good, pos), QValidator::Acceptable);
        QString upper = "0123ABCD-0123-4abc-8def-0123456789ab";
        QCOMPARE(field->validator()->validate(upper, pos), QValidator::Invalid);
        QString wrongVariant = "0123abcd-0123-4abc-cdef-0123456789ab";
        QCOMPARE(field->validator()->validate(wrongVariant, pos), QValidator::Invalid);
        // A correct beginning has to be Intermediate: a line edit refuses input its validator
        // calls Invalid, so the id could not be typed digit by digit.
        QString partial = "0123abcd-01";
        QCOMPARE(field->validator()->validate(partial, pos), QValidator::Intermediate);
    }

    void secretsAreSealedAndClearingRemovesThem()
    {
        SettingsPagesFixture fixture;
        {
            // This page is gone before the second one is built, so the second can get the values
            // only from the settings.
            APIPage page(fixture.settings());
            child<QLineEdit>(&page, "ModrinthToken")->setText("mrp_token_1234");
            child<QLineEdit>(&page, "FlameKeyOverride")->setText("cf-key-5678");
            QCOMPARE(child<QLineEdit>(&page, "ModrinthToken")->echoMode(), QLineEdit::Password);
            QVERIFY(page.apply());
        }
        QVERIFY(!fixture.cfgText().contains("mrp_token_1234"));
        QVERIFY(!fixture.cfgText().contains("cf-key-5678"));
        // Keeps the two checks above from passing merely because nothing was written.
        QVERIFY(fixture.cfgText().contains("ModrinthToken"));
        QCOMPARE(fixture.reload()->get("ModrinthToken").toString(), QString("mrp_token_1234"));

        APIPage page(fixture.settings());
        QCOMPARE(child<QLineEdit>(&page, "FlameKeyOverride")->text(), QString("cf-key-5678"));
        child<QLineEdit>(&page, "ModrinthToken")->clear();
        child<QLineEdit>(&page, "FlameKeyOverride")->clear();
        QVERIFY(page.apply());
        // Clearing removes the setting's name from the text too, not just its value.
        QVERIFY(!fixture.cfgText().contains("ModrinthToken"));
        QVERIFY(!fixture.cfgText().contains("FlameKeyOverride"));
        QVERIFY(fixture.reload()->get("FlameKeyOverride").toString().isEmpty());
    }

    // Each offered platform with a key or token gets its field, worded by the platform, in the platforms' order.
    void eachPlatformWithASecretGetsItsField_data()
    {
        QTest::addColumn<bool>("secret");
        QTest::newRow("a registered platform with a token") << true;
        QTest::newRow("a registered platform without one") << false;
    }
    void eachPlatformWithASecretGetsItsField()
    {
        QFETCH(bool, secret);
        SettingsPagesFixture fixture;
        // Declared before the page, which gets its address, so the registry outlives it.
        ModPlatform::PlatformRegistry platforms = ModPlatform::PlatformRegistry::builtIn();
        auto fake = std::make_shared<FakePlatform>("http://127.0.0.1:1/fake");
        if (secret)
            fake->setSecretSetting({"FakeToken"});
        QVERIFY(platforms.add(fake));
        // Registered for both rows, so in the second one only the platform's lack of a secret can
        // keep the field away.
        fixture.settings()->registerSetting("FakeToken", QString("kept"));
        APIPage page(fixture.settings(), &platforms);
        QStringList fields;
        // Fields are gathered by echo mode and not by name, so an unexpected password field would
        // fail the comparison as well.
        for (const QLineEdit* edit : page.findChildren<QLineEdit*>()) {
            if (edit->echoMode() == QLineEdit::Password)
                fields.append(edit->objectName());
        }
        QStringList expected{"ModrinthToken", "FlameKeyOverride"};
        if (secret)
            expected.append("FakeToken");
        QCOMPARE(fields, expected);
        if (!secret)
            return;
        auto* field = child<QLineEdit>(&page, "FakeToken");
        QCOMPARE(field->text(), QString("kept"));
        // The buddy link ties a label to its field. Without a match this stays null and the
        // QVERIFY below stops the test.
        QLabel* label = nullptr;
        for (QLabel* candidate : page.findChildren<QLabel*>()) {
            if (candidate->buddy() == field)
                label = candidate;
        }
        QVERIFY(label);
        QCOMPARE(label->text(), QString("Fake Platform"));
        field->setText("fake-token");
        QVERIFY(page.apply());
        QCOMPARE(fixture.settings()->get("FakeToken").toString(), QString("fake-token"));
    }

    void unknownPasteTypeFallsBackToLogSharing()
    {
        SettingsPagesFixture fixture;
        // 7 plays the unknown type. The custom address stored with it must be dropped too, leaving
        // the entry empty with the default as placeholder.
        fixture.settings()->set("PastebinType", 7);
        fixture.settings()->set("PastebinCustomAPIBase", "https://paste.example/");
        APIPage page(fixture.settings());
        auto* combo = child<QComboBox>(&page, "pasteTypeComboBox");
        QCOMPARE(combo->currentData().toInt(), int(PasteUpload::LogShare));
        QVERIFY(child<QLineEdit>(&page, "baseURLEntry")->text().isEmpty());
        QCOMPARE(child<QLineEdit>(&page, "baseURLEntry")->placeholderText(),
                 PasteUpload::PasteTypes[PasteUpload::LogShare].defaultBase);
        QVERIFY(page.apply());
        QCOMPARE(fixture.settings()->get("PastebinType").toInt(), int(PasteUpload::LogShare));
    }

    void baseAddressNoteFollowsTypeChanges()
    {
        SettingsPagesFixture fixture;
        APIPage page(fixture.settings());
        page.show();
        auto* combo = child<QComboBox>(&page, "pasteTypeComboBox");
        auto* entry = child<QLineEdit>(&page, "baseURLEntry");
        auto* note = child<QLabel>(&page, "baseURLNote");
        // Indexes 1 and 2 used below must differ from this one, as setting the current index again
        // signals no change.
        const int first = combo->currentIndex();

        combo->setCurrentIndex(1);
        QVERIFY(note->isHidden());
        QCOMPARE(entry->placeholderText(), PasteUpload::PasteTypes[combo->currentData().toInt()].defaultBase);

        combo->setCurrentIndex(first);
        // Key events make the line edit report an edit by the user, which setText() would not.
        QTest::keyClicks(entry, "https://x.example");
        QVERIFY(note->isHidden());
        combo->setCurrentIndex(2);
        QVERIFY(!note->isHidden());
        combo->setCurrentIndex(first);
        QVERIFY(note->isHidden());

        combo->setCurrentIndex(2);
        // One edit ties the address to the type at index 2, so the note now appears on going back
        // to the first type.
        QTest::keyClick(entry, Qt::Key_Backspace);
        QVERIFY(note->isHidden());
        combo->setCurrentIndex(first);
        QVERIFY(!note->isHidden());
    }
};

QUILL_TEST(APIPageTest)
#include "APIPageTest.moc"
