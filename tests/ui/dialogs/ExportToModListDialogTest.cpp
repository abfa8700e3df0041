/*
 * Drives the mod list export dialog through its widgets and checks the text it produces and the
 * file it saves. A fixture supplies three mods and replaces the save-path question with a canned
 * answer, so no file chooser opens and what was asked can be read back. The widgets are looked up
 * by object name, changed as a user would change them, and the final text is compared. Saving is
 * started with done(Accepted) and finishes later, so those tests poll for the outcome.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>

#include "FixtureRecord.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "resources/Mod.h"
#include "ui/dialogs/ExportToModListDialog.h"

namespace {
struct ModListFixture
{
    QList<Resource::Ptr> mods;
    // Grows by two entries per chooser call, the caption and then the proposed path, so value(0)
    // and value(1) belong to the first question.
    QStringList asked;

    ModListFixture()
    {
        for (const char* name : {"Alpha", "Beta & Co", "Gamma"}) {
            auto mod = sharedFixtureRecord<Mod>(QString("/mods/%1.jar").arg(name));
            ModDetails details;
            details.name = name;
            details.version = "1.0";
            details.homepage = "https://mods.test/" + QString(name).left(4);
            mod->setDetails(details);
            mods.append(mod);
        }
    }
    std::unique_ptr<ExportToModListDialog> dialog(const QString& answer, const QString& name = "Inst")
    {
        auto made = std::make_unique<ExportToModListDialog>(name, mods);
        // The chooser keeps a pointer to this fixture, so the fixture must outlive the dialog. The
        // tests declare it first for that reason. An empty answer stands for a cancelled choice.
        made->setSavePathChooser(
            [this, answer](QWidget*, const QString& caption, const QString& proposal, const QString&) {
                asked << caption << proposal;
                return answer;
            });
        return made;
    }
};

// Yields null when no child has both this type and this object name. Callers use the result
// directly, so the names must match those set in the dialog.
template <typename W>
W* part(QDialog& dialog, const char* name)
{
    return dialog.findChild<W*>(name);
}
}  // namespace

class ExportToModListDialogTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void opensOnTheHtmlList()
    {
        ModListFixture fixture;
        auto dialog = fixture.dialog({});
        QCOMPARE(part<QComboBox>(*dialog, "formatComboBox")->currentIndex(), 0);
        // The dialog is not shown here, so isVisible() would be false for every child.
        // isVisibleTo() tells whether the child would appear if the dialog were shown.
        QVERIFY(!part<QPushButton>(*dialog, "urlButton")->isVisibleTo(dialog.get()));
        QVERIFY(part<QTextBrowser>(*dialog, "resultText")->isVisibleTo(dialog.get()));
        QCOMPARE(
            part<QPlainTextEdit>(*dialog, "finalText")->toPlainText(),
            QString(
                "<html><body><ul>\n\t<li>Alpha</li>\n\t<li>Beta &amp; Co</li>\n\t<li>Gamma</li>\n</ul></body></html>"));
        QCOMPARE(part<QTextEdit>(*dialog, "templateText")->toPlainText(),
                 ExportToModListDialog::exampleLines.value(ExportToModList::HTML));

        part<QCheckBox>(*dialog, "versionCheckBox")->setChecked(true);
        QVERIFY(part<QPlainTextEdit>(*dialog, "finalText")->toPlainText().contains("<li>Alpha [1.0]</li>"));
        part<QComboBox>(*dialog, "formatComboBox")->setCurrentIndex(ExportToModList::CSV);
        QVERIFY(!part<QTextBrowser>(*dialog, "resultText")->isVisibleTo(dialog.get()));
        QCOMPARE(part<QTextEdit>(*dialog, "templateText")->toPlainText(),
                 ExportToModListDialog::exampleLines.value(ExportToModList::CSV));
    }

    // Editing the template switches to Custom, and from then on the template is the user's.
    void editedTemplateBecomesCustom()
    {
        ModListFixture fixture;
        auto dialog = fixture.dialog({});
        auto* templateText = part<QTextEdit>(*dialog, "templateText");
        templateText->setPlainText("{name}");
        QCOMPARE(part<QComboBox>(*dialog, "formatComboBox")->currentIndex(), int(ExportToModList::Custom));
        QVERIFY(part<QPushButton>(*dialog, "urlButton")->isVisibleTo(dialog.get()));
        QVERIFY(!part<QCheckBox>(*dialog, "urlCheckBox")->isVisibleTo(dialog.get()));
        QCOMPARE(part<QPlainTextEdit>(*dialog, "finalText")->toPlainText(), QString("Alpha\nBeta & Co\nGamma"));

        // setPlainText leaves the cursor at the start. Without this move the button would insert
        // {url} before {name}, because it writes at the cursor.
        templateText->moveCursor(QTextCursor::End);
        part<QPushButton>(*dialog, "urlButton")->click();
        QCOMPARE(templateText->toPlainText(), QString("{name}{url}"));
        QVERIFY(part<QPlainTextEdit>(*dialog, "finalText")->toPlainText().startsWith("Alphahttps://mods.test/Alph"));

        // Choosing a built-in format must not overwrite the user's template with that format's
        // example line, unlike in the test above where the template was never edited.
        part<QComboBox>(*dialog, "formatComboBox")->setCurrentIndex(ExportToModList::HTML);
        QCOMPARE(templateText->toPlainText(), QString("{name}{url}"));
        templateText->clear();
        part<QComboBox>(*dialog, "formatComboBox")->setCurrentIndex(ExportToModList::Custom);
        // An empty template still gives one line per mod: three empty lines joined by two line
        // breaks.
        QCOMPARE(part<QPlainTextEdit>(*dialog, "finalText")->toPlainText(), QString("\n\n"));
    }

    void savesWhatIsShown()
    {
        ModListFixture fixture;
        QTemporaryDir dir;
        const QString output = dir.filePath("list.md");
        // The slash and the colon cannot stay in a proposed file name. The caption keeps
        // "My/Inst:1" while the proposal becomes "My-Inst-1.md".
        auto dialog = fixture.dialog(output, "My/Inst:1");
        part<QComboBox>(*dialog, "formatComboBox")->setCurrentIndex(ExportToModList::Markdown);
        dialog->done(QDialog::Accepted);
        // The dialog closes once the list landed.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), 10000);
        QCOMPARE(fixture.asked.value(0), QString("Export My/Inst:1"));
        QCOMPARE(fixture.asked.value(1), QDir::homePath() + "/My-Inst-1.md");
        QCOMPARE(readFile(output), part<QPlainTextEdit>(*dialog, "finalText")->toPlainText().toUtf8());
    }

    void failedSaveKeepsTheDialogOpen()
    {
        ModListFixture fixture;
        QTemporaryDir dir;
        // A file where the folder should be: no write gets through, whoever runs the test.
        writeFile(dir.filePath("taken"), "x");
        auto dialog = fixture.dialog(dir.filePath("taken/list.html"));
        dialog->show();
        dialog->done(QDialog::Accepted);
        // Searches afresh on each poll and gives null until the message box exists, since the
        // failure is reported some time after done() returns.
        const auto error = [&dialog]() -> QMessageBox* {
            for (QMessageBox* box : dialog->findChildren<QMessageBox*>())
                if (box->windowTitle() == "Error")
                    return box;
            return nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(error(), 10000);
        // This means something only because the dialog was shown first; an unshown dialog would
        // never be visible.
        QVERIFY(dialog->isVisible());

        // Cancelling the file choice keeps the dialog open too.
        auto cancelled = fixture.dialog(QString());
        cancelled->show();
        cancelled->done(QDialog::Accepted);
        QVERIFY(cancelled->isVisible());
    }
};

// The class with Q_OBJECT lives in this .cpp, so its moc output has to be included after it or the
// meta-object code is missing at link time.
QUILL_TEST(ExportToModListDialogTest)
#include "ExportToModListDialogTest.moc"
