/*
 * Checks what the new-instance dialog shows and what task it gives out, using fake source pages in
 * place of the real platforms. A test builds its dialog with makeDialog(), hands it a suggestion
 * as a source page would, then reads the name, group, icon key or OK button and takes the task
 * with extractTask(). init() sets up fresh settings, two grouped instances and an icon list before
 * each test, and cleanup() drops them once queued work has finished. Tests that write icons must
 * wait for the worker pool before they look at the disk.
 */
#include <QComboBox>
#include <QDialogButtonBox>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

#include "InstanceFixture.h"
#include "InstancesLoadedHere.h"
#include "TestRegistry.h"
#include "instances/IconList.h"
#include "instances/InstanceList.h"
#include "instances/InstanceTask.h"
#include "platform/WorkPool.h"
#include "settings/SettingsObject.h"
#include "tasks/SerialPoolQueue.h"
#include "ui/creationpages/ModpackProviderBasePage.h"
#include "ui/dialogs/IconPickerDialog.h"
#include "ui/framework/BasePage.h"
#include "ui/framework/PageContainer.h"
#include "ui/newinstance/NewInstanceDialog.h"

namespace {
// Succeeds at once if run. Nothing here starts it: the tests read the name, group and icon key
// that the dialog puts on it.
class SuggestedTask final : public InstanceTask
{
protected:
    void executeTask() override { emitSucceeded(); }
};

// A creation-source page as the platforms make them: searches, and can import an address.
class FakeSourcePage final : public QWidget,
                             public BasePage,
                             public ModpackProviderBasePage,
                             public NewInstanceImportPage
{
public:
    explicit FakeSourcePage(QString id) : m_id(std::move(id)) {}
    QString id() const override { return m_id; }
    QString displayName() const override { return m_id; }
    QIcon icon() const override { return {}; }
    // Kept in a public field, so a test can plant a term as if it had been typed, or read what the
    // dialog passed on.
    void setSearchTerm(QString term) override { searchTerm = std::move(term); }
    QString getSerachTerm() const override { return searchTerm; }
    // Records the address without fetching it, so the import test needs no network.
    void setUrl(const QString& address) override { url = address; }
    void setExtraInfo(const QMap<QString, QString>& info) override { extraInfo = info; }

    QString searchTerm;
    QString url;
    QMap<QString, QString> extraInfo;

private:
    QString m_id;
};

// A page that is not a modpack platform.
class FakePlainPage final : public QWidget, public BasePage
{
public:
    // Not being a ModpackProviderBasePage, this page has no search term. That makes it the gap a
    // term has to survive when the user passes through it.
    QString id() const override { return "vanilla"; }
    QString displayName() const override { return "Custom"; }
    QIcon icon() const override { return {}; }
};

// The id is captured by value, so the maker does not depend on the caller's string still being
// alive when it runs.
NewInstancePageMaker fakeSourceMaker(const QString& id)
{
    return [id](NewInstanceSuggestions*) { return new FakeSourcePage(id); };
}
}  // namespace

class NewInstanceDialogTest : public QObject
{
    Q_OBJECT
private:
    // Owns the settings and the instance folder that m_instances is built on, so it has to outlive
    // that list.
    std::unique_ptr<InstanceFixture> m_fixture;
    std::unique_ptr<InstanceList> m_instances;
    std::unique_ptr<IconList> m_icons;
    // Not recreated by init(), so files written by one test are still there for the next. Source
    // images go directly in this folder and installed ones in its "icons" subfolder.
    QTemporaryDir m_iconsDir;

    // These are plain pointers that stay owned by the fixture, so a dialog must be gone before
    // cleanup() runs. Each test keeps its dialogs in local variables for that reason.
    InstanceDialogServices services() const { return {m_instances.get(), m_icons.get(), m_fixture->globalSettings()}; }

    // Offers four pages with "vanilla" first, which makes it the page shown when no address is
    // given. Without arguments the dialog has no group, address or extra info.
    std::unique_ptr<NewInstanceDialog> makeDialog(const QString& group = {},
                                                  const QString& url = {},
                                                  const QMap<QString, QString>& extra = {})
    {
        return std::make_unique<NewInstanceDialog>(
            services(),
            QList<NewInstancePageMaker>{[](NewInstanceSuggestions*) { return new FakePlainPage; },
                                        fakeSourceMaker("import"), fakeSourceMaker("modrinth"),
                                        fakeSourceMaker("technic")},
            group, url, extra);
    }

    // Looks for the button by its standard role, going through the dialog's button boxes until one
    // has an OK button. Gives null if none has.
    static QPushButton* okButton(NewInstanceDialog& dialog)
    {
        for (auto* box : dialog.findChildren<QDialogButtonBox*>()) {
            if (QPushButton* ok = box->button(QDialogButtonBox::Ok))
                return ok;
        }
        return nullptr;
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<InstanceFixture>();
        // The dialog stores its geometry under this key. The empty default is what makes the first
        // dialog of a test count as first use.
        m_fixture->globalSettings()->registerSetting("NewInstanceGeometry", "");
        m_fixture->makeInstance("a");
        m_fixture->makeInstance("b");
        m_instances = std::make_unique<InstanceList>(m_fixture->globalSettings(), m_fixture->instancesPath());
        // The instance folders are made before the list is loaded, and the groups are set after
        // it. groups() expects exactly these two groups in its box.
        loadInstancesHere(*m_instances);
        m_instances->setInstanceGroup("a", "Modded");
        m_instances->setInstanceGroup("b", "Vanilla");
        m_icons = std::make_unique<IconList>(IconList::builtInFolders(), m_iconsDir.filePath("icons"));
    }

    void cleanup()
    {
        m_icons.reset();
        // Queued work gets ten seconds to finish before the instance list and the folders under it
        // are destroyed.
        QVERIFY(SerialPoolQueue::waitForAll(10000));
        m_instances.reset();
        m_fixture.reset();
    }

    void suggestedNameVersionAndTypedName()
    {
        auto dialog = makeDialog();
        QPushButton* ok = okButton(*dialog);
        QVERIFY(ok);
        // Without a suggestion there is nothing to create, so OK is off and no task can be taken.
        QVERIFY(!ok->isEnabled());
        QVERIFY(dialog->extractTask() == nullptr);

        dialog->setSuggestedPack("Pack", "1.2", new SuggestedTask);
        QVERIFY(ok->isEnabled());
        QCOMPARE(dialog->instName(), QString("Pack"));
        // extractTask() gives the task away, so the caller must own it. The second call below
        // returns null because the dialog no longer has one.
        std::unique_ptr<InstanceTask> task(dialog->extractTask());
        QVERIFY(task);
        QCOMPARE(task->name(), QString("Pack 1.2"));
        QCOMPARE(task->iconKey(), QString("default"));
        QVERIFY(dialog->extractTask() == nullptr);

        // The earlier task was taken, so a new one is suggested. A typed name is trimmed and
        // replaces name and version together: "  Mine  " gives "Mine", not "Mine 1.2".
        dialog->setSuggestedPack("Pack", "1.2", new SuggestedTask);
        dialog->findChild<QLineEdit*>("instNameTextBox")->setText("  Mine  ");
        QCOMPARE(dialog->instName(), QString("Mine"));
        task.reset(dialog->extractTask());
        QCOMPARE(task->name(), QString("Mine"));

        // This form has no version, so the task is named "Plain" alone. Clearing the box, which
        // still held "Mine", brings the suggested name back.
        dialog->setSuggestedPack("Plain", new SuggestedTask);
        dialog->findChild<QLineEdit*>("instNameTextBox")->clear();
        task.reset(dialog->extractTask());
        QCOMPARE(task->name(), QString("Plain"));
    }

    // OK needs both a task and a name that is not blank. A null task withdraws the suggestion,
    // while a name of only spaces keeps OK off until the user types one.
    void withdrawnOrNamelessSuggestionDisablesOk()
    {
        auto dialog = makeDialog();
        QPushButton* ok = okButton(*dialog);
        dialog->setSuggestedPack("Pack", new SuggestedTask);
        QVERIFY(ok->isEnabled());
        dialog->setSuggestedPack("Pack", nullptr);
        QVERIFY(!ok->isEnabled());

        dialog->setSuggestedPack("   ", new SuggestedTask);
        QVERIFY(!ok->isEnabled());
        dialog->findChild<QLineEdit*>("instNameTextBox")->setText("Named");
        QVERIFY(ok->isEnabled());
    }

    void replacedTaskIsDeleted()
    {
        auto dialog = makeDialog();
        // The pointer turns null when the task is destroyed. It is checked with no event loop in
        // between, so the dialog must delete a replaced task at once; a deferred delete would fail
        // here.
        QPointer<SuggestedTask> first = new SuggestedTask;
        dialog->setSuggestedPack("One", first);
        dialog->setSuggestedPack("Two", new SuggestedTask);
        QVERIFY(first.isNull());
    }

    void groups_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("current");
        // The empty entry comes first, then an unknown group, then the existing groups. Matching
        // is case-sensitive, so "modded" is added next to "Modded" instead of selecting it.
        QTest::newRow("no group") << "" << QStringList{"", "Modded", "Vanilla"} << "";
        QTest::newRow("known group") << "Vanilla" << QStringList{"", "Modded", "Vanilla"} << "Vanilla";
        QTest::newRow("new group goes second") << "Fresh" << QStringList{"", "Fresh", "Modded", "Vanilla"} << "Fresh";
        QTest::newRow("case matters") << "modded" << QStringList{"", "modded", "Modded", "Vanilla"} << "modded";
    }
    void groups()
    {
        QFETCH(QString, group);
        QFETCH(QStringList, entries);
        QFETCH(QString, current);
        auto dialog = makeDialog(group);
        auto* box = dialog->findChild<QComboBox*>("groupBox");
        QStringList shown;
        for (int i = 0; i < box->count(); ++i)
            shown << box->itemText(i);
        QCOMPARE(shown, entries);
        QCOMPARE(dialog->instGroup(), current);
        QCOMPARE(box->lineEdit()->placeholderText(), QString("No group"));

        // The chosen group must also reach the task, not just show in the box.
        dialog->setSuggestedPack("Pack", new SuggestedTask);
        std::unique_ptr<InstanceTask> task(dialog->extractTask());
        QCOMPARE(task->group(), current);
    }

    void importAddressOpensTheImportPage()
    {
        // An address makes the dialog open the import page instead of the first one, and the page
        // gets the extra info along with it.
        auto dialog = makeDialog({}, "https://example.org/pack.zip", {{"pack_id", "42"}});
        BasePage* shown = dialog->container()->selectedPage();
        QVERIFY(shown);
        QCOMPARE(shown->id(), QString("import"));
        auto* import = dynamic_cast<FakeSourcePage*>(shown);
        QCOMPARE(import->url, QString("https://example.org/pack.zip"));
        QCOMPARE(import->extraInfo.value("pack_id"), QString("42"));

        auto plain = makeDialog();
        QCOMPARE(plain->container()->selectedPage()->id(), QString("vanilla"));
        QCOMPARE(plain->container()->getPages().size(), 4);
    }

    void searchTextFollowsAcrossModpackPages()
    {
        auto dialog = makeDialog();
        PageContainer* container = dialog->container();
        container->selectPage("modrinth");
        // The cast holds because each page except "vanilla" is a FakeSourcePage. The term is
        // written straight into the field, so the dialog has to ask the page for it.
        static_cast<FakeSourcePage*>(container->getPage("modrinth"))->searchTerm = "skyblock";
        container->selectPage("vanilla");
        container->selectPage("technic");
        QCOMPARE(static_cast<FakeSourcePage*>(container->getPage("technic"))->searchTerm, QString("skyblock"));
    }

    void suggestedIconFileInstallsOnlyOnAccept()
    {
        // Saved beside the "icons" folder, not in it, so a file found in there later can only be a
        // copy.
        const QString iconFile = m_iconsDir.filePath("logo.png");
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(iconFile));

        auto cancelled = makeDialog();
        cancelled->setSuggestedPack("Pack", new SuggestedTask);
        cancelled->setSuggestedIconFromFile(iconFile, "pack.logo.png");
        cancelled->reject();
        QVERIFY(!QFile::exists(m_iconsDir.filePath("icons/pack.logo.png")));
        QCOMPARE(cancelled->iconKey(), QString("default"));

        auto accepted = makeDialog();
        accepted->setSuggestedPack("Pack", new SuggestedTask);
        accepted->setSuggestedIconFromFile(iconFile, "pack.logo.png");
        accepted->accept();
        // The key is the file name without its last suffix, so "pack.logo.png" gives "pack.logo".
        // It is known as soon as accept() returns, before the copy has to exist.
        QCOMPARE(accepted->iconKey(), QString("pack.logo"));
        std::unique_ptr<InstanceTask> task(accepted->extractTask());
        QCOMPARE(task->iconKey(), QString("pack.logo"));
        // Copied on the pool, and shown from the copy.
        QTRY_VERIFY(m_icons->iconFileExists("pack.logo"));
        QVERIFY(QFile::exists(m_iconsDir.filePath("icons/pack.logo.png")));

        // A refused copy does not leave the instance with a key that names no file.
        auto refused = makeDialog();
        refused->setSuggestedPack("Pack", new SuggestedTask);
        // Joined to the icon folder, this name would land one level up, in m_iconsDir itself,
        // which is where the last check looks.
        refused->setSuggestedIconFromFile(iconFile, "../escape.png");
        refused->accept();
        QCOMPARE(refused->iconKey(), QString("default"));
        // Without this wait, a missing file could just mean that the copy had not run yet.
        QVERIFY(SerialPoolQueue::waitForAll(10000));
        QVERIFY(!QFile::exists(m_iconsDir.filePath("escape.png")));
    }

    // A suggested icon file is decoded on the pool at the button's size; a picture shown after it wins
    // even when the file's decode lands later.
    void suggestedIconFilesShowAtTheButtonsSize()
    {
        const QString iconFile = m_iconsDir.filePath("large.png");
        QImage image(400, 200, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(iconFile));
        auto dialog = makeDialog();
        auto* button = dialog->findChild<QToolButton*>("iconButton");
        dialog->setSuggestedPack("Pack", new SuggestedTask);
        dialog->setSuggestedIconFromFile(iconFile, "large.png");
        // The 400x200 image is scaled to fit a width of 80 with its proportions kept: both sides
        // divided by 5 give 80x40. Until the decode lands, value(0) gives some other size or an
        // invalid one, so the check is repeated.
        QTRY_COMPARE_WITH_TIMEOUT(button->icon().availableSizes().value(0), QSize(80, 40), 10000);

        QImage picture(8, 8, QImage::Format_ARGB32);
        picture.fill(Qt::blue);
        // Starts another decode, then shows a picture straight away, so the two compete for the
        // button.
        dialog->setSuggestedIconFromFile(iconFile, "large.png");
        dialog->setSuggestedIconImage(picture, "picture.png");
        // The decode has to finish, and its result has to be delivered to this thread, before the
        // comparison proves that the late result was ignored. The 8x8 picture is not enlarged.
        QVERIFY(Platform::workPool()->waitForDone(10000));
        QCoreApplication::processEvents();
        QCOMPARE(button->icon().availableSizes().value(0), QSize(8, 8));
    }

    void suggestedIconKeyAndPickerPreselection()
    {
        auto dialog = makeDialog();
        dialog->setSuggestedIcon("default");
        QCOMPARE(dialog->iconKey(), QString("default"));
        dialog->setSuggestedIcon("grass");
        QCOMPARE(dialog->iconKey(), QString("grass"));

        QString pickerSelection;
        // Set up before the click because click() does not return until the picker closes. The
        // timer fires inside the picker's own event loop, where it waits for the picker to appear,
        // sets a key and accepts.
        QTimer::singleShot(0, dialog.get(), [&] {
            QTRY_VERIFY(dialog->findChild<IconPickerDialog*>());
            auto* picker = dialog->findChild<IconPickerDialog*>();
            QTRY_VERIFY(picker->isVisible());
            picker->chosenIconKey = "flame";
            picker->accept();
        });
        dialog->findChild<QToolButton*>("iconButton")->click();
        QCOMPARE(dialog->iconKey(), QString("flame"));
    }

    void geometryFirstUseAndRemembered()
    {
        auto first = makeDialog();
        const int available = first->screen()->availableGeometry().height();
        // First use takes the available screen height, capped at 760, less 50. A height of 1080
        // gives 710, and 700 gives 650.
        QCOMPARE(first->height(), std::min(available, 760) - 50);
        // Cancelling must save the size as well, so the second dialog opens 300 high instead of at
        // the first-use height.
        first->resize(first->width(), 300);
        first->reject();
        QVERIFY(!m_fixture->globalSettings()->get("NewInstanceGeometry").toString().isEmpty());

        auto second = makeDialog();
        QCOMPARE(second->height(), 300);
    }
};

QUILL_TEST(NewInstanceDialogTest)
#include "NewInstanceDialogTest.moc"
