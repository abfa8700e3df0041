/*
 * Drives the review dialog as a user would and reads the outcome back from its widgets. The tests
 * fill dialogs with entries built by reviewEntry, find the tree, buttons and labels by object
 * name, and compare check states, texts, the dialog result or the clipboard. Entries are addressed
 * by position, so the order of the appendResource calls fixes which row a later topLevelItem index
 * means. The copy tests also show the dialog and wait for its window to become active before they
 * send keys.
 */
#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "TestRegistry.h"
#include "ui/resourcedownload/ReviewMessageBox.h"

namespace {
// Fields are filled by position, so the order here must match the declaration of res_info. The
// file name is derived from the name: "A" gives "a.jar". An empty requiredBy makes an entry the
// user chose, a filled one a dependency.
ReviewMessageBox::res_info reviewEntry(const QString& name, const QStringList& requiredBy = {}, bool enabled = true)
{
    return {name, name.toLower() + ".jar", "modrinth", requiredBy, "release", enabled};
}

// Reads direct children only; the names beneath a "Required by:" line need a second call on that
// line.
QStringList childTexts(const QTreeWidgetItem* item)
{
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i)
        texts.append(item->child(i)->text(0));
    return texts;
}
}  // namespace

class ReviewMessageBoxTest : public QObject
{
    Q_OBJECT
private:
    // The string has to match the object name set on the widget, otherwise findChild returns null.
    static QTreeWidget* tree(ReviewMessageBox& box) { return box.findChild<QTreeWidget*>("modTreeWidget"); }
    static QPushButton* toggle(ReviewMessageBox& box) { return box.findChild<QPushButton*>("toggleDepsButton"); }

private Q_SLOTS:
    void entriesShowTheirDetails_data()
    {
        QTest::addColumn<QStringList>("requiredBy");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("requiredByChildren");
        QTest::newRow("chosen by the user")
            << QStringList() << QStringList{"Filename: a.jar", "Provider: modrinth", "Version Type: release"}
            << QStringList();
        QTest::newRow("required by one") << QStringList{"B"}
                                         << QStringList{"Filename: a.jar", "Provider: modrinth", "Required by: B",
                                                        "Version Type: release"}
                                         << QStringList();
        // With several names the line keeps only its label and the names become its children. C,
        // B, D is deliberately unsorted input, so the row also pins that the given order is kept.
        QTest::newRow("required by three")
            << QStringList{"C", "B", "D"}
            << QStringList{"Filename: a.jar", "Provider: modrinth", "Required by:", "Version Type: release"}
            << QStringList{"C", "B", "D"};
    }
    void entriesShowTheirDetails()
    {
        QFETCH(QStringList, requiredBy);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, requiredByChildren);
        ReviewMessageBox box(nullptr, "Title", "");
        box.appendResource(reviewEntry("A", requiredBy));
        const QTreeWidgetItem* entry = tree(box)->topLevelItem(0);
        QCOMPARE(entry->text(0), QString("A"));
        QCOMPARE(entry->checkState(0), Qt::Checked);
        QVERIFY(!entry->isExpanded());
        QCOMPARE(childTexts(entry), lines);
        // Index 2 is the "Required by:" line, after the file name and the provider.
        if (!requiredByChildren.isEmpty())
            QCOMPARE(childTexts(entry->child(2)), requiredByChildren);
        // isHidden reads the button's own flag. The dialog is not shown in this test, so isVisible
        // would be false in each row and prove nothing.
        QCOMPARE(toggle(box)->isHidden(), requiredBy.isEmpty());
    }

    void disabledEntryStartsUncheckedAndIsReported()
    {
        ReviewMessageBox box(nullptr, "Title", "");
        box.appendResource(reviewEntry("Alpha"));
        box.appendResource(reviewEntry("Beta", {"Alpha"}, false));
        box.appendResource(reviewEntry("Gamma"));
        const QTreeWidgetItem* beta = tree(box)->topLevelItem(1);
        QCOMPARE(beta->checkState(0), Qt::Unchecked);
        QCOMPARE(beta->toolTip(0), QString("Mod was disabled as it may be already installed."));
        QCOMPARE(box.deselectedResources(), QStringList{"Beta"});

        tree(box)->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
        // Only Unchecked counts as deselected: the partly checked Alpha must stay out of the list
        // below.
        tree(box)->topLevelItem(0)->setCheckState(0, Qt::PartiallyChecked);
        QCOMPARE(box.deselectedResources(), (QStringList{"Beta", "Gamma"}));
    }

    // The first click unchecks both dependencies and the second checks both, so DepB ends up
    // selected although it was appended as disabled. Own has no requiredBy and keeps its check.
    void toggleOverwritesEveryDependency()
    {
        ReviewMessageBox box(nullptr, "Title", "");
        box.appendResource(reviewEntry("Own"));
        box.appendResource(reviewEntry("DepA", {"Own"}));
        box.appendResource(reviewEntry("DepB", {"Own"}, false));
        QVERIFY(box.deselectedResources() == QStringList{"DepB"});

        toggle(box)->click();
        QCOMPARE(box.deselectedResources(), (QStringList{"DepA", "DepB"}));
        toggle(box)->click();
        QCOMPARE(box.deselectedResources(), QStringList());
        QCOMPARE(tree(box)->topLevelItem(0)->checkState(0), Qt::Checked);
    }

    void textsNameTheKindOfResource()
    {
        ReviewMessageBox* box = ReviewMessageBox::create(nullptr, "Confirm mods to download");
        QCOMPARE(box->windowTitle(), QString("Confirm mods to download"));
        // Replaces the title passed to create as well as the label texts, putting "mods" into each
        // of them.
        box->retranslateUi("mods");
        QCOMPARE(box->windowTitle(), QString("Confirm mods selection"));
        QCOMPARE(box->findChild<QLabel*>("explainLabel")->text(),
                 QString("You're about to download the following mods:"));
        QCOMPARE(box->findChild<QLabel*>("onlyCheckedLabel")->text(),
                 QString("Only mods with a check will be downloaded!"));
        auto* buttons = box->findChild<QDialogButtonBox*>("buttonBox");
        QCOMPARE(buttons->button(QDialogButtonBox::Ok)->text(), QString("OK"));
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QString("Cancel"));
        QVERIFY(box->isModal());
        // The dialog was created with a null parent, so no parent widget will delete it.
        delete box;
    }

    void okAcceptsAndCancelRejects()
    {
        // Each button gets a fresh dialog, because a click closes the dialog and leaves its result
        // behind.
        for (const auto button : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel}) {
            ReviewMessageBox box(nullptr, "Title", "");
            box.show();
            box.findChild<QDialogButtonBox*>("buttonBox")->button(button)->click();
            QCOMPARE(box.result(), button == QDialogButtonBox::Ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
        }
    }

    void copyTakesTheBareValue_data()
    {
        QTest::addColumn<QList<int>>("path");
        QTest::addColumn<QString>("copied");
        QTest::newRow("entry") << QList<int>{0} << "A";
        QTest::newRow("file name line") << QList<int>{0, 0} << "a.jar";
        QTest::newRow("multi-name label") << QList<int>{0, 2} << "Required by:";
        QTest::newRow("name beneath it") << QList<int>{0, 2, 1} << "C";
    }
    void copyTakesTheBareValue()
    {
        QFETCH(QList<int>, path);
        QFETCH(QString, copied);
        ReviewMessageBox box(nullptr, "Title", "");
        // Two requirers are needed for the label at path {0, 2} to have children; a single one
        // would be written on the line itself.
        box.appendResource(reviewEntry("A", {"B", "C"}));
        box.show();
        QVERIFY(QTest::qWaitForWindowActive(&box));
        // takeFirst removes the row index, so the loop walks only the child levels: {0, 2, 1}
        // leads to entry A, its third line, then the second name, C.
        QTreeWidgetItem* item = tree(box)->topLevelItem(path.takeFirst());
        for (int child : path)
            item = item->child(child);
        tree(box)->setCurrentItem(item, 0);
        // A known text beforehand shows that the key press made the change, not a value left over
        // from an earlier row.
        QGuiApplication::clipboard()->setText("before");
        QTest::keySequence(&box, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    }

    void copyWithoutCurrentItemKeepsTheClipboard()
    {
        ReviewMessageBox box(nullptr, "Title", "");
        box.appendResource(reviewEntry("A"));
        box.show();
        QVERIFY(QTest::qWaitForWindowActive(&box));
        // Clears the current item explicitly, since showing or focusing a tree may have given it
        // one.
        tree(box)->setCurrentItem(nullptr);
        QGuiApplication::clipboard()->setText("before");
        QTest::keySequence(&box, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("before"));
    }
};

QUILL_TEST(ReviewMessageBoxTest)
#include "ReviewMessageBoxTest.moc"
