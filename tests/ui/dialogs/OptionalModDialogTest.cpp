/*
 * Clicks the buttons of an OptionalModDialog and activates its list items, comparing getResult()
 * after each step. All steps share one dialog, so each starts from the choice the previous one
 * left.
 */
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "TestRegistry.h"
#include "ui/dialogs/OptionalModDialog.h"

// The choice of a pack's optional files: what the buttons and item activation leave checked.
class OptionalModDialogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void choicesComeBackInListOrder()
    {
        // The repeated path has to keep a row of its own and be returned twice.
        OptionalModDialog dialog(nullptr, {"config/a.txt", "mods/b.jar", "mods/b.jar"});
        QCOMPARE(dialog.getResult(), QStringList());
        dialog.findChild<QPushButton*>("selectAllButton")->click();
        QCOMPARE(dialog.getResult(), (QStringList{"config/a.txt", "mods/b.jar", "mods/b.jar"}));
        dialog.findChild<QPushButton*>("clearAllButton")->click();
        QCOMPARE(dialog.getResult(), QStringList());

        auto* list = dialog.findChild<QListWidget*>("list");
        emit list->itemActivated(list->item(1));
        QCOMPARE(dialog.getResult(), QStringList{"mods/b.jar"});
        // Activating the same row again undoes the choice.
        emit list->itemActivated(list->item(1));
        QCOMPARE(dialog.getResult(), QStringList());
    }
};

QUILL_TEST(OptionalModDialogTest)
#include "OptionalModDialogTest.moc"
