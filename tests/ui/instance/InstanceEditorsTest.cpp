/*
 * Drives the notes page and the two settings editors without showing them: values go in through
 * the page or initialize(), the child widgets are found by object name and operated, and the
 * result is read back through the getters. The notes test also goes through apply() to the config
 * file on disk. Renaming a child widget in the UI breaks these lookups.
 */
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include "InstanceFixture.h"
#include "TestRegistry.h"
#include "instances/BaseInstance.h"
#include "ui/instance/pages/NotesPage.h"
#include "ui/instance/settings/CustomCommands.h"
#include "ui/instance/settings/EnvironmentVariables.h"

namespace {
QTreeWidget* variableTable(EnvironmentVariables& editor)
{
    return editor.findChild<QTreeWidget*>("list");
}

void clickEditorButton(QWidget& editor, const char* name)
{
    // The name has to be that of an existing button, since the lookup result is used directly.
    editor.findChild<QPushButton*>(name)->click();
}
}  // namespace

class InstanceEditorsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void notesAreEditedAsPlainText()
    {
        InstanceFixture fixture;
        fixture.makeInstance("pack", {{"notes", "<b>not bold</b>"}});
        auto instance = fixture.loadInstance("pack");
        NotesPage page(instance.get());
        QCOMPARE(page.id(), QString("notes"));
        QCOMPARE(page.displayName(), QString("Notes"));
        QCOMPARE(page.helpPage(), QString("Notes"));
        auto* editor = page.findChild<QTextEdit*>("noteEditor");
        // The tags must come back as typed characters; read as rich text, the plain text would be
        // just "not bold".
        QCOMPARE(editor->toPlainText(), QString("<b>not bold</b>"));
        QVERIFY(!editor->acceptRichText());
        QVERIFY(editor->tabChangesFocus());

        editor->setPlainText("line one\nline two\n\n");
        QVERIFY(page.apply());
        // The two trailing newlines must survive, both in memory and on disk.
        QCOMPARE(instance->notes(), QString("line one\nline two\n\n"));
        QCOMPARE(fixture.configOnDisk("pack").value("notes").toString(), QString("line one\nline two\n\n"));
    }

    void commandsFollowTheOverrideBox()
    {
        CustomCommands commands;
        auto* box = commands.findChild<QCheckBox*>("overrideCheckBox");
        auto* fields = commands.findChild<QWidget*>("customCommandsWidget");

        // The first argument shows the override box, the second ticks it. The commands are filled
        // in even while the fields are disabled.
        commands.initialize(true, false, "pre", "wrap", "post");
        QVERIFY(!box->isHidden());
        QVERIFY(!commands.checked());
        QVERIFY(!fields->isEnabled());
        QCOMPARE(commands.prelaunchCommand(), QString("pre"));
        QCOMPARE(commands.wrapperCommand(), QString("wrap"));
        QCOMPARE(commands.postexitCommand(), QString("post"));
        box->click();
        QVERIFY(fields->isEnabled());
        commands.findChild<QLineEdit*>("wrapperCmdTextBox")->setText("  optirun  ");
        // Surrounding spaces are kept, not trimmed.
        QCOMPARE(commands.wrapperCommand(), QString("  optirun  "));

        CustomCommands global;
        // Without an override box there is nothing to tick, so checked() is true and the fields
        // are enabled despite the false passed in.
        global.initialize(false, false, "", "", "");
        QVERIFY(global.findChild<QCheckBox*>("overrideCheckBox")->isHidden());
        QVERIFY(global.checked());
        QVERIFY(global.findChild<QWidget*>("customCommandsWidget")->isEnabled());
    }

    void variablesRoundTrip()
    {
        EnvironmentVariables editor;
        // B is given before A and A holds a number: the first row must still be A, and its value
        // comes back as the string "1".
        editor.initialize(true, true, {{"B", "2"}, {"A", 1}});
        QTreeWidget* table = variableTable(editor);
        QCOMPARE(table->topLevelItemCount(), 2);
        QCOMPARE(table->topLevelItem(0)->text(0), QString("A"));
        QCOMPARE(editor.value(), (QMap<QString, QVariant>{{"A", "1"}, {"B", "2"}}));
        QVERIFY(editor.override());

        editor.findChild<QCheckBox*>("overrideCheckBox")->click();
        QVERIFY(!editor.override());
        QVERIFY(!editor.findChild<QWidget*>("settingsWidget")->isEnabled());
        // Unticking the override disables the table but keeps its rows.
        QCOMPARE(table->topLevelItemCount(), 2);

        // A second initialize() replaces the old rows instead of adding to them.
        editor.initialize(false, true, {});
        QVERIFY(editor.findChild<QCheckBox*>("overrideCheckBox")->isHidden());
        QCOMPARE(table->topLevelItemCount(), 0);
    }

    void addingTwiceAndEmptyNames()
    {
        EnvironmentVariables editor;
        editor.initialize(true, true, {});
        clickEditorButton(editor, "add");
        clickEditorButton(editor, "add");
        QTreeWidget* table = variableTable(editor);
        QCOMPARE(table->topLevelItemCount(), 2);
        QCOMPARE(table->selectedItems().size(), 1);
        // Two rows with the same name fall together in the map, so two added rows give one entry.
        QCOMPARE(editor.value(), (QMap<QString, QVariant>{{"ENV_VAR", "value"}}));

        // A row with an empty name is still reported, under an empty key.
        table->topLevelItem(0)->setText(0, "");
        QCOMPARE(editor.value(), (QMap<QString, QVariant>{{"", "value"}, {"ENV_VAR", "value"}}));
    }

    void deleteKeyRemovesTheSelectedRows()
    {
        EnvironmentVariables editor;
        editor.initialize(true, true, {{"A", "1"}, {"B", "2"}, {"C", "3"}, {"D", "4"}});
        QTreeWidget* table = variableTable(editor);
        // Rows 0, 1 and 3 leave a gap, so a removal that loses track of shifting row numbers would
        // not end with just C.
        for (int row : {0, 1, 3})
            table->topLevelItem(row)->setSelected(true);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        // The filter is called directly; true means that it used up the key, and false below
        // leaves other keys to the table.
        QVERIFY(editor.eventFilter(table, &press));
        QCOMPARE(editor.value(), (QMap<QString, QVariant>{{"C", "3"}}));

        QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
        QVERIFY(!editor.eventFilter(table, &other));

        clickEditorButton(editor, "clear");
        QCOMPARE(table->topLevelItemCount(), 0);
    }
};

QUILL_TEST(InstanceEditorsTest)
#include "InstanceEditorsTest.moc"
