/*
 * Runs the icon picker as a real modal dialog over a list of built-in icons plus one user icon,
 * and checks selection, search, removal and the key it hands back. Because the modal call blocks,
 * each test passes its steps as a function that a timer starts inside the dialog's own event loop.
 * The icon list and the user folder are rebuilt before each test, and background work is waited
 * for after it. Changes to the folder reach the list with a delay, so they are polled.
 */
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "ScopedEnvironment.h"
#include "TestRegistry.h"
#include "instances/IconList.h"
#include "tasks/SerialPoolQueue.h"
#include "ui/dialogs/IconPickerDialog.h"

namespace {
// Creates the folder first, since QImage::save does not. A failed QVERIFY here marks the test as
// failed but returns only from this helper, so the caller carries on.
void writePickerIcon(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QVERIFY(image.save(path, "PNG"));
}

// Reads through the view's own model, so the keys come in displayed order and with the search
// filter applied.
QStringList visibleKeys(const QListView* view)
{
    QStringList keys;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        keys.append(view->model()->index(row, 0).data(Qt::UserRole).toString());
    return keys;
}
}  // namespace

class IconPickerDialogTest : public QObject
{
    Q_OBJECT
private:
    // Declared first so that it is destroyed last, after the icon list that works on a folder
    // inside it.
    QTemporaryDir m_dir;
    ScopedEnvironment m_environment;
    std::unique_ptr<IconList> m_icons;

    QString iconsFolder() const { return m_dir.path() + "/icons"; }

    // Runs `whileOpen` once the dialog shows, then returns what execWithSelection returned.
    int runPicker(IconPickerDialog& dialog, const QString& selection, std::function<void()> whileOpen)
    {
        // Queued before the blocking call below, so it fires once the dialog's event loop runs.
        // With the dialog as context, it is dropped if the dialog goes first.
        QTimer::singleShot(0, &dialog, [&dialog, whileOpen] {
            QTRY_VERIFY(dialog.isVisible());
            whileOpen();
            // A failed check returns early from `whileOpen` and may leave the dialog open.
            // Rejecting it here lets the blocking call return instead of hanging the run.
            if (dialog.isVisible())
                dialog.reject();
        });
        return dialog.execWithSelection(selection);
    }

    static QPushButton* buttonNamed(const IconPickerDialog& dialog, const QString& text)
    {
        for (QPushButton* button : dialog.findChild<QDialogButtonBox*>("buttonBox")->findChildren<QPushButton*>()) {
            if (button->text() == text)
                return button;
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase() { m_environment.set("XDG_DATA_HOME", QFile::encodeName(m_dir.path() + "/data")); }

    void init()
    {
        // Removes what an earlier test added or deleted, such as grassy.png, so each test starts
        // with mine.png as the sole user icon.
        QDir(iconsFolder()).removeRecursively();
        writePickerIcon(iconsFolder() + "/mine.png");
        m_icons = std::make_unique<IconList>(IconList::builtInFolders(), iconsFolder());
        // The user's icons are read on the pool.
        QTRY_VERIFY(m_icons->icon("mine"));
    }

    void cleanup()
    {
        // The list goes before the wait, and the wait ends pool work before the next init()
        // deletes the folder.
        m_icons.reset();
        QVERIFY(SerialPoolQueue::waitForAll(10000));
    }

    void theDefaultKeyPicksGrass()
    {
        IconPickerDialog dialog(m_icons.get());
        QCOMPARE(dialog.windowTitle(), QString("Pick icon"));
        const int result = runPicker(dialog, "default", [&dialog, this] {
            auto* view = dialog.findChild<QListView*>("iconView");
            QCOMPARE(view->currentIndex().data(Qt::UserRole).toString(), QString("grass"));
            QVERIFY(!buttonNamed(dialog, "Remove Icon")->isEnabled());
            dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(dialog.chosenIconKey, QString("grass"));
    }

    void anUnknownKeySelectsNothing()
    {
        IconPickerDialog dialog(m_icons.get());
        const int result = runPicker(dialog, "nope", [&dialog] {
            auto* view = dialog.findChild<QListView*>("iconView");
            QVERIFY(view->selectionModel()->selectedIndexes().isEmpty());
            dialog.accept();
        });
        QCOMPARE(result, int(QDialog::Accepted));
        // With nothing selected, accepting leaves the key that was passed in, even though no icon
        // has it.
        QCOMPARE(dialog.chosenIconKey, QString("nope"));
    }

    void searchNarrowsTheViewAndFollowsTheList()
    {
        IconPickerDialog dialog(m_icons.get());
        runPicker(dialog, "grass", [&dialog, this] {
            auto* view = dialog.findChild<QListView*>("iconView");
            // Upper case on purpose: the search ignores case, and matches "grass_legacy" as well
            // as the exact key.
            dialog.findChild<QLineEdit*>()->setText("GRASS");
            QCOMPARE(visibleKeys(view), (QStringList{"grass", "grass_legacy"}));
            writePickerIcon(iconsFolder() + "/grassy.png");
            QTRY_COMPARE(visibleKeys(view), (QStringList{"grass", "grass_legacy", "grassy"}));
            dialog.findChild<QLineEdit*>()->clear();
            // The total includes the two user icons, mine and grassy, which leaves 58 built-in
            // ones. Adding or removing a built-in icon changes this number.
            QCOMPARE(view->model()->rowCount(), 60);
        });
    }

    void userIconsCanBeRemovedWithTheDeleteKey()
    {
        IconPickerDialog dialog(m_icons.get());
        runPicker(dialog, "mine", [&dialog, this] {
            QVERIFY(buttonNamed(dialog, "Remove Icon")->isEnabled());
            auto* view = dialog.findChild<QListView*>("iconView");
            // Acts on the current icon, which is "mine" because that key was passed as the
            // selection. The file and the list entry are polled separately, as the list may notice
            // the removal later.
            QTest::keyClick(view, Qt::Key_Delete);
            QTRY_VERIFY(!QFileInfo::exists(iconsFolder() + "/mine.png"));
            QTRY_VERIFY(!m_icons->icon("mine"));
        });
    }

    void doubleClickAcceptsThatIcon()
    {
        IconPickerDialog dialog(m_icons.get());
        const int result = runPicker(dialog, "grass", [&dialog, this] {
            auto* view = dialog.findChild<QListView*>("iconView");
            // A row of the icon list is used as a row of the view. That holds only while the
            // search is empty and both share the same order.
            const int row = m_icons->getIconIndex("tnt");
            const QModelIndex index = view->model()->index(row, 0);
            view->scrollTo(index);
            QTRY_VERIFY(view->viewport()->rect().contains(view->visualRect(index).center()));
            // Taken again after scrolling has settled, because the rectangle is relative to the
            // viewport and moves with it.
            const QPoint centre = view->visualRect(index).center();
            // An item view takes a double click only on the item its press went to.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centre);
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(dialog.chosenIconKey, QString("tnt"));
    }
};

QUILL_TEST(IconPickerDialogTest)
#include "IconPickerDialogTest.moc"
