/*
 * Checks how the copy dialog turns its check boxes into copy options, and how the boxes enable,
 * disable and check one another. Each test gets a fresh fixture with one grouped and one ungrouped
 * instance, opens a dialog on one of them, clicks boxes by object name and compares box states
 * with getChosenOptions(). Most tests pass in the file system type, so the expected links and
 * clones do not depend on the disk the tests run on. One test leaves the type out and waits for
 * the lookup instead.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "InstanceFixture.h"
#include "InstancesLoadedHere.h"
#include "TestRegistry.h"
#include "instances/BaseInstance.h"
#include "instances/InstanceList.h"
#include "ui/dialogs/CopyInstanceDialog.h"
#include "util/MainThreadCheck.h"

namespace {
struct CopyBoxState
{
    bool enabled;
    bool checked;
};

// The name has to be that of an existing check box, as the lookup result is used without a test.
CopyBoxState copyBox(const CopyInstanceDialog& dialog, const char* name)
{
    const auto* box = dialog.findChild<QCheckBox*>(name);
    return {box->isEnabled(), box->isChecked()};
}

// click() acts like a user: it toggles the box and emits its signals, but does nothing on a
// disabled box. The tests of the disabled state need that, as setChecked() would change the box
// regardless.
void clickCopyBox(CopyInstanceDialog& dialog, const char* name)
{
    dialog.findChild<QCheckBox*>(name)->click();
}

// The boxes that select all governs. The loops below check only the names listed here, so a new
// copy box needs an entry to be covered.
const char* const g_copyBoxNames[] = {"keepPlaytimeCheckbox",    "copyScreenshotsCheckbox", "copySavesCheckbox",
                                      "copyShaderPacksCheckbox", "copyGameOptionsCheckbox", "copyServersCheckbox",
                                      "copyResPacksCheckbox",    "copyModsCheckbox"};
}  // namespace

class CopyInstanceDialogTest : public QObject
{
    Q_OBJECT
private:
    // Declared before the list, which works with the fixture's settings and folder, so that
    // default destruction also releases the list first.
    std::unique_ptr<InstanceFixture> m_fixture;
    std::unique_ptr<InstanceList> m_instances;

    // With the file system given, the dialog has its answer from the start and the tests can check
    // link and clone boxes without waiting.
    std::unique_ptr<CopyInstanceDialog> makeDialog(FS::FilesystemType fs, const QString& id = "source")
    {
        return std::make_unique<CopyInstanceDialog>(m_instances->getInstanceById(id),
                                                    InstanceDialogServices{m_instances.get(), nullptr, nullptr}, fs);
    }

    static QPushButton* ok(CopyInstanceDialog& dialog)
    {
        return dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so clicks and group changes
    // do not carry over. Only "source" gets a group; "loose" stands for an instance without one.
    void init()
    {
        m_fixture = std::make_unique<InstanceFixture>();
        m_fixture->makeInstance("source", {{"name", "Source Pack"}, {"iconKey", "grass"}});
        m_fixture->makeInstance("loose", {{"name", "Loose"}});
        m_instances = std::make_unique<InstanceList>(m_fixture->globalSettings(), m_fixture->instancesPath());
        loadInstancesHere(*m_instances);
        m_instances->setInstanceGroup("source", "Modded");
    }

    void cleanup()
    {
        // The list goes first because it uses settings that belong to the fixture.
        m_instances.reset();
        m_fixture.reset();
    }

    // The source's file system is looked up on the pool; the clone box waits for the answer.
    void theSourceFileSystemArrivesFromThePool()
    {
        // No file system is passed here, which is what starts the lookup. The label is still empty
        // right after construction, and QTRY_VERIFY runs the event loop so that the answer can be
        // delivered.
        CopyInstanceDialog dialog(m_instances->getInstanceById("source"),
                                  InstanceDialogServices{m_instances.get(), nullptr, nullptr});
        auto* label = dialog.findChild<QLabel*>("cloneSupportedLabel");
        QVERIFY(label);
        QCOMPARE(label->text(), QString());
        QTRY_VERIFY(!label->text().isEmpty());
        // The lambda limits the life of the guard object to this one statFS call.
        const FS::FilesystemType type = [this] {
            const MainThreadCheck::AllowedHere fixture;
            return FS::statFS(m_fixture->instancesPath()).fsType;
        }();
        // The expected values come from the real file system of the instances folder, so the test
        // holds whether or not that one can clone.
        QVERIFY(label->text().endsWith(FS::getFilesystemTypeName(type)));
        QCOMPARE(copyBox(dialog, "useCloneCheckbox").enabled, FS::canCloneOnFS(type));
    }

    void startsFromTheSource()
    {
        auto dialog = makeDialog(FS::FilesystemType::EXT_2_3_4);
        QCOMPARE(dialog->instName(), QString("Source Pack"));
        QCOMPARE(dialog->iconKey(), QString("grass"));
        QCOMPARE(dialog->instGroup(), QString("Modded"));
        QVERIFY(ok(*dialog)->isEnabled());
        for (const char* name : g_copyBoxNames)
            QVERIFY2(copyBox(*dialog, name).checked, name);
        QVERIFY(copyBox(*dialog, "selectAllCheckbox").checked);
        const InstanceCopyPrefs& prefs = dialog->getChosenOptions();
        // allTrue() holds although links and clones are off, so it speaks for the copy options
        // alone.
        QVERIFY(prefs.allTrue());
        QVERIFY(!prefs.isUseSymLinksEnabled() && !prefs.isUseHardLinksEnabled() && !prefs.isUseCloneEnabled());

        auto loose = makeDialog(FS::FilesystemType::EXT_2_3_4, "loose");
        QCOMPARE(loose->instGroup(), QString());
        // "No group" is only a placeholder; the field itself stays empty, which is why instGroup()
        // returns an empty string.
        QCOMPARE(loose->findChild<QComboBox*>("groupBox")->lineEdit()->placeholderText(), QString("No group"));
    }

    void nameIsTrimmedAndBlankDisablesOk()
    {
        auto dialog = makeDialog(FS::FilesystemType::EXT_2_3_4);
        auto* name = dialog->findChild<QLineEdit*>("instNameTextBox");
        name->setText("   ");
        QVERIFY(!ok(*dialog)->isEnabled());
        // A blank name is reported as a null string, which is stricter than an empty one.
        QVERIFY(dialog->instName().isNull());
        name->setText("  Copy  ");
        QVERIFY(ok(*dialog)->isEnabled());
        QCOMPARE(dialog->instName(), QString("Copy"));
    }

    void fileSystemDecidesLinksAndClones_data()
    {
        QTest::addColumn<int>("fs");
        QTest::addColumn<bool>("links");
        QTest::addColumn<bool>("clones");
        QTest::addColumn<QString>("cloneLabel");
        QTest::newRow("FAT") << int(FS::FilesystemType::FAT) << false << false << "Reflinks aren't supported on FAT";
        // The middle case: ext4 allows links but no clones, which shows that the two are decided
        // separately.
        QTest::newRow("ext4") << int(FS::FilesystemType::EXT_2_3_4) << true << false
                              << "Reflinks aren't supported on EXT2/3/4";
        QTest::newRow("btrfs") << int(FS::FilesystemType::BTRFS) << true << true << "Reflinks are supported on BTRFS";
    }
    void fileSystemDecidesLinksAndClones()
    {
        QFETCH(int, fs);
        QFETCH(bool, links);
        QFETCH(bool, clones);
        QFETCH(QString, cloneLabel);
        const auto type = FS::FilesystemType(fs);
        auto dialog = makeDialog(type);
        QCOMPARE(dialog->findChild<QLabel*>("cloneSupportedLabel")->text(), cloneLabel);
        QCOMPARE(dialog->findChild<QLabel*>("linkOptionsLabel")->text(),
                 QString("Links are supported on most filesystems except FAT"));
        QCOMPARE(copyBox(*dialog, "symbolicLinksCheckbox").enabled, links);
        QCOMPARE(copyBox(*dialog, "hardLinksCheckbox").enabled, links);
        QCOMPARE(copyBox(*dialog, "useCloneCheckbox").enabled, clones);
        // Both boxes refine a link mode, so they start disabled on every file system, even where
        // links are possible.
        QVERIFY(!copyBox(*dialog, "recursiveLinkCheckbox").enabled);
        QVERIFY(!copyBox(*dialog, "dontLinkSavesCheckbox").enabled);

        if (!links) {
            // Disabled boxes cannot be clicked; the options stay off.
            clickCopyBox(*dialog, "symbolicLinksCheckbox");
            QVERIFY(!dialog->getChosenOptions().isUseSymLinksEnabled());
        }
    }

    void hardLinksForceRecursiveLinking()
    {
        // BTRFS allows links and clones alike, so a box found disabled below was disabled by the
        // click and not by the file system.
        auto dialog = makeDialog(FS::FilesystemType::BTRFS);
        clickCopyBox(*dialog, "hardLinksCheckbox");
        // Directories cannot be hard linked, so the files have to be linked one by one. The
        // recursive box is therefore checked and locked rather than left to the user.
        QCOMPARE(copyBox(*dialog, "recursiveLinkCheckbox").checked, true);
        QCOMPARE(copyBox(*dialog, "recursiveLinkCheckbox").enabled, false);
        QCOMPARE(copyBox(*dialog, "symbolicLinksCheckbox").enabled, false);
        QCOMPARE(copyBox(*dialog, "useCloneCheckbox").enabled, false);
        QVERIFY(dialog->getChosenOptions().isUseHardLinksEnabled());
        QVERIFY(dialog->getChosenOptions().isLinkRecursivelyEnabled());

        // The second click takes back the forced check mark. The recursive box stays disabled
        // because no link mode is chosen any more, while cloning becomes available again.
        clickCopyBox(*dialog, "hardLinksCheckbox");
        QCOMPARE(copyBox(*dialog, "recursiveLinkCheckbox").checked, false);
        QCOMPARE(copyBox(*dialog, "recursiveLinkCheckbox").enabled, false);
        QVERIFY(!dialog->getChosenOptions().isLinkRecursivelyEnabled());
        QCOMPARE(copyBox(*dialog, "useCloneCheckbox").enabled, true);
    }

    void symbolicLinksExcludeTheOthers()
    {
        auto dialog = makeDialog(FS::FilesystemType::BTRFS);
        clickCopyBox(*dialog, "symbolicLinksCheckbox");
        QCOMPARE(copyBox(*dialog, "hardLinksCheckbox").enabled, false);
        QCOMPARE(copyBox(*dialog, "useCloneCheckbox").enabled, false);
        // A symbolic link can point to a whole folder, so recursion is optional here, unlike with
        // hard links.
        QCOMPARE(copyBox(*dialog, "recursiveLinkCheckbox").enabled, true);
        QCOMPARE(copyBox(*dialog, "dontLinkSavesCheckbox").enabled, true);

        // This box reacts only while symbolic links are on, so the order of the clicks matters.
        clickCopyBox(*dialog, "dontLinkSavesCheckbox");
        QVERIFY(dialog->getChosenOptions().isDontLinkSavesEnabled());
        // Without saves there is nothing to copy instead of linking, and it stays off afterwards.
        clickCopyBox(*dialog, "copySavesCheckbox");
        QCOMPARE(copyBox(*dialog, "dontLinkSavesCheckbox").checked, false);
        clickCopyBox(*dialog, "copySavesCheckbox");
        QCOMPARE(copyBox(*dialog, "dontLinkSavesCheckbox").checked, false);
        QVERIFY(!dialog->getChosenOptions().isDontLinkSavesEnabled());

        // Leaving symbolic link mode locks the box that depends on it and frees the clone box.
        clickCopyBox(*dialog, "symbolicLinksCheckbox");
        QCOMPARE(copyBox(*dialog, "dontLinkSavesCheckbox").enabled, false);
        QCOMPARE(copyBox(*dialog, "useCloneCheckbox").enabled, true);
    }

    void cloneExcludesLinks()
    {
        auto dialog = makeDialog(FS::FilesystemType::BTRFS);
        clickCopyBox(*dialog, "useCloneCheckbox");
        QVERIFY(dialog->getChosenOptions().isUseCloneEnabled());
        QCOMPARE(copyBox(*dialog, "symbolicLinksCheckbox").enabled, false);
        QCOMPARE(copyBox(*dialog, "hardLinksCheckbox").enabled, false);
        // The exclusion works in both directions and is undone with the click that caused it.
        clickCopyBox(*dialog, "useCloneCheckbox");
        QVERIFY(!dialog->getChosenOptions().isUseCloneEnabled());
        QCOMPARE(copyBox(*dialog, "symbolicLinksCheckbox").enabled, true);
    }

    void selectAllFollowsTheCopyBoxes()
    {
        auto dialog = makeDialog(FS::FilesystemType::EXT_2_3_4);
        // One cleared box out of eight is enough to clear select all. That change must not run
        // back into the other boxes, which the check of the saves box confirms.
        clickCopyBox(*dialog, "copyModsCheckbox");
        QCOMPARE(copyBox(*dialog, "selectAllCheckbox").checked, false);
        QCOMPARE(copyBox(*dialog, "copySavesCheckbox").checked, true);
        QVERIFY(!dialog->getChosenOptions().isCopyModsEnabled());
        clickCopyBox(*dialog, "copyModsCheckbox");
        QCOMPARE(copyBox(*dialog, "selectAllCheckbox").checked, true);

        // Select all is checked again by now, so this click clears all eight boxes and the next
        // one sets them.
        clickCopyBox(*dialog, "selectAllCheckbox");
        for (const char* name : g_copyBoxNames)
            QVERIFY2(!copyBox(*dialog, name).checked, name);
        // The options have to follow boxes that were changed through select all, not only those
        // clicked directly.
        QVERIFY(!dialog->getChosenOptions().isKeepPlaytimeEnabled());
        QVERIFY(!dialog->getChosenOptions().isCopyScreenshotsEnabled());
        clickCopyBox(*dialog, "selectAllCheckbox");
        QVERIFY(dialog->getChosenOptions().allTrue());
    }
};

QUILL_TEST(CopyInstanceDialogTest)
#include "CopyInstanceDialogTest.moc"
