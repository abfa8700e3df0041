/*
 * Drives the provider dialog through its real widgets, then checks the result code and the Choice
 * it hands back. One data table covers a single key press or click per row, and the other tests
 * vary the platform registry and the two constructor flags. The built-in registry gives two radio
 * buttons with Modrinth first, and the expected provider numbers in the table depend on that.
 */
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include "FakePlatform.h"
#include "TestRegistry.h"
#include "ui/dialogs/ChooseProviderDialog.h"

class ChooseProviderDialogTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void answers_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("curseForge");
        QTest::addColumn<bool>("clearTryOthers");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("skipRest");
        QTest::addColumn<bool>("applyToRest");
        QTest::addColumn<bool>("tryOthers");
        QTest::addColumn<int>("provider");
        // An empty button name means that Return is pressed instead of a click. The untouched
        // dialog then accepts Modrinth, provider 0, with tryOthers still on.
        QTest::newRow("enter confirms Modrinth for this one")
            << QString() << false << false << int(QDialog::Accepted) << false << false << true << 0;
        QTest::newRow("skip all") << "skipAllButton" << false << false << int(QDialog::Rejected) << true << false
                                  << false << 0;
        // CurseForge is selected before the skip, yet provider 0 is expected: a skipped dialog
        // does not report the selected radio button. tryOthers is false too, although its box was
        // left checked.
        QTest::newRow("skip this mod") << "skipOneButton" << true << false << int(QDialog::Rejected) << false << false
                                       << false << 0;
        QTest::newRow("confirm CurseForge for all, no other tries")
            << "confirmAllButton" << true << true << int(QDialog::Accepted) << false << true << false << 1;
    }
    void answers()
    {
        QFETCH(QString, button);
        QFETCH(bool, curseForge);
        QFETCH(bool, clearTryOthers);
        QFETCH(int, result);
        QFETCH(bool, skipRest);
        QFETCH(bool, applyToRest);
        QFETCH(bool, tryOthers);
        QFETCH(int, provider);
        ChooseProviderDialog dialog(nullptr, false, true, m_platforms);
        dialog.setDescription("Which one?");
        dialog.show();
        // The window has to be up before a key event is sent to it.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const auto radios = dialog.findChildren<QRadioButton*>();
        QCOMPARE(radios.size(), 2);
        QCOMPARE(radios.at(0)->text(), QString("Modrinth"));
        QVERIFY(radios.at(0)->isChecked());
        if (curseForge)
            radios.at(1)->click();
        if (clearTryOthers)
            dialog.findChild<QCheckBox*>("tryOthersCheckbox")->setChecked(false);
        if (button.isEmpty())
            QTest::keyClick(&dialog, Qt::Key_Return);
        else
            dialog.findChild<QPushButton*>(button)->click();

        // The dialog was opened with show() and not exec(), and clicks and test keys are handled
        // synchronously, so the result can be read at once.
        QCOMPARE(dialog.result(), result);
        const ChooseProviderDialog::Choice choice = dialog.choice();
        QCOMPARE(choice.skipRest, skipRest);
        QCOMPARE(choice.applyToRest, applyToRest);
        QCOMPARE(choice.tryOthers, tryOthers);
        QCOMPARE(int(choice.provider), provider);
    }

    void theFirstRegisteredPlatformIsOfferedAndKeptWhenSkipped()
    {
        ModPlatform::PlatformRegistry platforms;
        // Added ahead of the built-in platforms, so it takes the first radio button and the
        // default selection.
        QVERIFY(platforms.add(std::make_shared<FakePlatform>("http://127.0.0.1:1/fake")));
        for (const auto& platform : m_platforms.all())
            QVERIFY(platforms.add(platform));
        ChooseProviderDialog dialog(nullptr, false, true, platforms);
        const auto radios = dialog.findChildren<QRadioButton*>();
        QCOMPARE(radios.size(), 3);
        QCOMPARE(radios.at(0)->text(), QString("Fake Platform"));
        QVERIFY(radios.at(0)->isChecked());
        QCOMPARE(dialog.getSelectedProvider(), FakePlatform::byte);
        dialog.findChild<QPushButton*>("skipAllButton")->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // The provider kept after a skip is the first registered one, not a fixed Modrinth.
        QCOMPARE(dialog.choice().provider, FakePlatform::byte);
    }

    void buttonsFollowTheOptions()
    {
        // These dialogs are never shown, so isVisible() would be false for every button.
        // isHidden() is true only for those hidden explicitly.
        ChooseProviderDialog single(nullptr, true, false, m_platforms);
        for (const char* hidden : {"skipAllButton", "confirmAllButton", "skipOneButton"})
            QVERIFY(single.findChild<QPushButton*>(hidden)->isHidden());
        QVERIFY(!single.findChild<QPushButton*>("confirmOneButton")->isHidden());

        ChooseProviderDialog dialog(nullptr, false, true, m_platforms);
        dialog.disableInput();
        // Radio buttons and check boxes are abstract buttons too, so the loop covers them along
        // with the push buttons; only the tryOthers box is exempt.
        for (auto* button : dialog.findChildren<QAbstractButton*>()) {
            if (button->objectName() != "tryOthersCheckbox")
                QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
        }
        QVERIFY(dialog.findChild<QCheckBox*>("tryOthersCheckbox")->isEnabled());
    }

private:
    const ModPlatform::PlatformRegistry m_platforms = ModPlatform::PlatformRegistry::builtIn();
};

QUILL_TEST(ChooseProviderDialogTest)
#include "ChooseProviderDialogTest.moc"
