#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

#include "InstanceFixture.h"
#include "LogCapture.h"
#include "MessageBoxAnswerer.h"
#include "TestGameInstance.h"
#include "TestRegistry.h"
#include "WorldFixture.h"
#include "launch/MinecraftTarget.h"
#include "tools/MCEditTool.h"
#include "ui/instance/pages/WorldListPage.h"
#include "ui/resourcepages/DataPackPage.h"
#include "ui/widgets/WideBar.h"
#include "util/MainThreadCheck.h"
#include "worlds/WorldList.h"

using namespace WorldFixture;

namespace {
// Types the text into the next world name dialog and confirms it.
void answerNameDialog(const QString& text)
{
    auto* timer = new QTimer();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, text] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QInputDialog*>(widget); dialog && dialog->isVisible()) {
                dialog->setTextValue(text);
                dialog->accept();
                timer->deleteLater();
                return;
            }
        }
    });
    timer->start(20);
    QTimer::singleShot(5000, timer, &QObject::deleteLater);
}
// Confirms the next world name dialog as it is proposed and tells what it proposed.
std::shared_ptr<QString> acceptProposedName()
{
    auto proposed = std::make_shared<QString>();
    auto* timer = new QTimer();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, proposed] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QInputDialog*>(widget); dialog && dialog->isVisible()) {
                *proposed = dialog->textValue();
                dialog->accept();
                timer->deleteLater();
                return;
            }
        }
    });
    timer->start(20);
    QTimer::singleShot(5000, timer, &QObject::deleteLater);
    return proposed;
}
// The tool bar's own entry for an action, or null when the bar does not show the action.
QAction* barEntryOf(WideBar* bar, const QString& text)
{
    for (QAction* entry : bar->actions()) {
        if (auto* button = qobject_cast<QAbstractButton*>(bar->widgetForAction(entry));
            button && button->text() == text)
            return entry;
    }
    return nullptr;
}
}  // namespace

namespace {
// A world icon of one colour, as the game writes it.
bool writeIcon(const QString& path, QColor color)
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(color);
    return image.save(path, "PNG");
}

// The colour in the middle of the icon the view paints for the world of that level name.
QColor shownIconColor(const QAbstractItemModel* model, const QString& name)
{
    const QModelIndexList rows =
        model->match(model->index(0, WorldList::NameColumn), Qt::DisplayRole, name, 1, Qt::MatchExactly);
    if (rows.isEmpty())
        return {};
    const QIcon icon = rows.first().data(Qt::DecorationRole).value<QIcon>();
    const QImage painted = icon.pixmap(QSize(16, 16)).toImage();
    return painted.isNull() ? QColor() : painted.pixelColor(8, 8);
}

// The name a world's level.dat holds now, read by the test itself.
QString worldNameOnDisk(const QString& folder)
{
    const MainThreadCheck::AllowedHere testsOwnRead;
    return World(QFileInfo(folder)).name();
}
}  // namespace

class WorldListPageTest : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        explicit Fixture(bool quickPlay = true)
        {
            const QString root = instances.makeInstance("inst");
            QSet<QString> traits;
            if (quickPlay)
                traits.insert("feature:is_quick_play_singleplayer");
            instance = std::make_unique<TestGameInstance>(instances.globalSettings(), root, traits);
            saves = instance->gameRoot() + "/saves";
            writeWorld(saves + "/folder-a", "Alpha");
            writeWorld(saves + "/folder-b", "Beta");
            writeFile(saves + "/folder-b/icon.png", "png");
            worlds = std::make_unique<WorldList>(saves, root);
            GameSettingsServices services;
            services.globalSettings = instances.globalSettings();
            services.mcedit = &mcedit;
            services.launchWithTarget = [this](BaseInstance*, std::shared_ptr<MinecraftTarget> target) {
                targets.append(target);
            };
            page = std::make_unique<WorldListPage>(instance.get(), worlds.get(), services);
            page->opened();
            view = page->findChild<QTreeView*>("worldTreeView");
            // The page shows the worlds once the pool has read them.
            if (!QTest::qWaitFor([this] { return view->model()->rowCount() == 2; }, 10000))
                QFAIL("The page never showed the two worlds");
        }
        // Reads the folder again and waits for the rows; false when they did not come.
        bool rebuild() const
        {
            QSignalSpy rebuilt(worlds.get(), &WorldList::rebuilt);
            worlds->update();
            return rebuilt.wait(10000);
        }
        QAction* action(const char* name) const { return page->findChild<QAction*>(name); }
        // Selects the row showing that level name.
        void select(const QString& name) const
        {
            for (int row = 0; row < view->model()->rowCount(); ++row) {
                const QModelIndex index = view->model()->index(row, 0);
                if (index.data().toString() == name)
                    view->selectionModel()->setCurrentIndex(
                        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            }
        }
        QStringList folders() const { return QDir(saves).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name); }

        InstanceFixture instances;
        MCEditTool mcedit{instances.globalSettings()};
        std::unique_ptr<TestGameInstance> instance;
        QString saves;
        std::unique_ptr<WorldList> worlds;
        std::unique_ptr<WorldListPage> page;
        QTreeView* view = nullptr;
        QList<std::shared_ptr<MinecraftTarget>> targets;
    };

private slots:
    // A world that comes into the folder is read on the pool and joins the rows around the chosen one,
    // which stays chosen.
    void aNewWorldKeepsTheChosenOne()
    {
        Fixture f;
        f.select("Beta");
        LogCapture log;
        // Made beside and moved in whole, so the folder's one change finds it complete.
        writeWorld(f.saves + "/../folder-0", "Aardvark");
        QVERIFY(QDir().rename(f.saves + "/../folder-0", f.saves + "/folder-0"));
        QTRY_COMPARE_WITH_TIMEOUT(f.view->model()->rowCount(), 3, 10000);
        QCOMPARE(f.view->selectionModel()->currentIndex().data().toString(), QString("Beta"));
        QVERIFY(f.action("actionReset_Icon")->isEnabled());
        QVERIFY2(!log.contains(MainThreadCheck::warning), qPrintable(log.text()));
    }

    void joinOpensTheFolderName()
    {
        Fixture f;
        QVERIFY(barEntryOf(f.page->findChild<WideBar*>("toolBar"), "Join"));
        QVERIFY(!f.action("actionJoin")->isEnabled());
        f.select("Alpha");
        QVERIFY(f.action("actionJoin")->isEnabled());
        f.action("actionJoin")->trigger();
        QCOMPARE(f.targets.size(), 1);
        QCOMPARE(f.targets.at(0)->world, QStringLiteral("folder-a"));
    }

    void noJoinWithoutQuickPlay()
    {
        Fixture f(false);
        f.select("Alpha");
        QVERIFY(!barEntryOf(f.page->findChild<WideBar*>("toolBar"), "Join"));
        QVERIFY(!f.action("actionJoin")->isEnabled());
    }

    void safetyQuestionWhileRunning_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("title");
        QTest::newRow("rename") << "actionRename"
                                << "Rename World";
        QTest::newRow("copy") << "actionCopy"
                              << "Copy World";
        QTest::newRow("mcedit") << "actionMCEdit"
                                << "Open World in MCEdit";
        QTest::newRow("data packs") << "actionData_Packs"
                                    << "Manage Data Packs";
    }
    void safetyQuestionWhileRunning()
    {
        QFETCH(QString, action);
        QFETCH(QString, title);
        Fixture f;
        f.instance->setRunning(true);
        f.select("Alpha");
        MessageBoxAnswerer answerer({QMessageBox::No});
        f.action(qPrintable(action))->trigger();
        QCOMPARE(answerer.titles(), QStringList{title});
        QCOMPARE(
            answerer.texts(),
            QStringList{"Changing a world while Minecraft is running is potentially unsafe.\nDo you wish to proceed?"});
        QCOMPARE(f.folders(), (QStringList{"folder-a", "folder-b"}));
    }

    // The instance goes while the safety question is open and its window ends the question without an answer:
    // that is no go-ahead, so no name question follows and no world changes.
    void aSafetyQuestionEndedOverAGoneInstanceIsNoGoAhead_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("rename") << "actionRename";
        QTest::newRow("copy") << "actionCopy";
        QTest::newRow("data packs") << "actionData_Packs";
    }
    void aSafetyQuestionEndedOverAGoneInstanceIsNoGoAhead()
    {
        QFETCH(QString, action);
        Fixture f;
        f.instance->setRunning(true);
        f.select("Alpha");
        QStringList seen;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* dialog = qobject_cast<QDialog*>(modal);
            if (!dialog)
                return;
            seen << QString::fromLatin1(dialog->metaObject()->className());
            if (qobject_cast<QMessageBox*>(dialog))
                f.instance->invalidate();
            dialog->QDialog::done(QDialog::Rejected);
        });
        poll.start(10);
        f.action(qPrintable(action))->trigger();
        QTest::qWait(100);
        QCOMPARE(seen, QStringList{"QMessageBox"});
        QVERIFY(!f.page->findChild<DataPackPage*>());
        QCOMPARE(f.folders(), (QStringList{"folder-a", "folder-b"}));
    }

    // The world's data packs open in a window-modal dialog over its own "datapacks" folder, made when missing;
    // the dialog's size is kept for the next one.
    void dataPacksOpenInTheirOwnDialog()
    {
        Fixture f;
        f.instances.globalSettings()->registerSetting("DataPackDownloadGeometry", QString());
        QVERIFY(!f.action("actionData_Packs")->isEnabled());
        f.select("Alpha");
        QVERIFY(f.action("actionData_Packs")->isEnabled());
        f.action("actionData_Packs")->trigger();
        auto* dialog = f.page->findChild<QDialog*>();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QString("Data packs for Alpha"));
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        // Made on the folder's queue, not by the click.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(f.saves + "/folder-a/datapacks").isDir(), 10000);
        auto* page = dialog->findChild<DataPackPage*>();
        QVERIFY(page);
        QCOMPARE(page->id(), QString("datapacks"));
        dialog->reject();
        QVERIFY(!f.instances.globalSettings()->get("DataPackDownloadGeometry").toString().isEmpty());

        // A second world gets a dialog of its own.
        QTRY_VERIFY(!f.page->findChild<QDialog*>());
        f.select("Beta");
        f.action("actionData_Packs")->trigger();
        QVERIFY(f.page->findChild<QDialog*>());
        QCOMPARE(f.page->findChild<QDialog*>()->windowTitle(), QString("Data packs for Beta"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(f.saves + "/folder-b/datapacks").isDir(), 10000);
    }

    void deleteAsksNoSafetyQuestion()
    {
        Fixture f;
        f.instance->setRunning(true);
        f.select("Alpha");
        MessageBoxAnswerer answerer({QMessageBox::No});
        QTest::keyClick(f.view, Qt::Key_Delete);
        QCOMPARE(answerer.titles(), QStringList{"Confirm Deletion"});
        QCOMPARE(f.folders(), (QStringList{"folder-a", "folder-b"}));
    }

    void renameAndCopy()
    {
        Fixture f;
        f.select("Alpha");
        answerNameDialog("Renamed");
        f.action("actionRename")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(f.folders(), (QStringList{"Renamed", "folder-b"}), 5000);

        // A copy under the current name still copies, into a folder of its own, and is not renamed.
        f.select("Beta");
        answerNameDialog("Beta");
        f.action("actionCopy")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(f.folders(), (QStringList{"Beta", "Renamed", "folder-b"}), 5000);
        // The folder shows up before the copy has filled it.
        QTRY_COMPARE_WITH_TIMEOUT(worldNameOnDisk(f.saves + "/Beta"), QStringLiteral("Beta"), 5000);
    }

    // A refused rename tells why in one box, also when a second refusal arrives while it is open; the list
    // shows the problem of the world beforehand.
    void aRefusedRenameShowsOneBoxWithTheReason()
    {
        Fixture f;
        const qint32 items = 60'000'000;
        writeFile(f.saves + "/folder-c/level.dat",
                  levelDat(dataMembers("Gamma") + NbtBytes::named(9, "huge") + QByteArray(1, 1) + NbtBytes::i32(items) +
                           QByteArray(items, '\0')));
        QVERIFY(f.rebuild());
        QCOMPARE(f.worlds->data(f.worlds->index(2, WorldList::InfoColumn)).toString(),
                 QString("This world's level.dat is too large for the launcher to rename it."));
        f.select("Gamma");
        answerNameDialog("Delta");
        f.action("actionRename")->trigger();
        f.worlds->renameWorld(f.saves + "/folder-gone", "Nothing");
        QMessageBox* box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (box = f.page->findChild<QMessageBox*>()) && box->isVisible() && box->text().contains("could not be read"),
            30000);
        QCOMPARE(f.page->findChildren<QMessageBox*>().size(), 1);
        QCOMPARE(box->text(), QString("Gamma could not be renamed. Its level.dat is too large for the launcher to "
                                      "change.\n\nThe world in folder-gone could not be read."));
        box->accept();
        QCOMPARE(f.folders(), (QStringList{"folder-a", "folder-b", "folder-c"}));
        // A rename that lands says nothing.
        f.select("Alpha");
        answerNameDialog("Renamed");
        f.action("actionRename")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(f.folders(), (QStringList{"Renamed", "folder-b", "folder-c"}), 5000);
        QTest::qWait(100);
        const auto boxes = f.page->findChildren<QMessageBox*>();
        QVERIFY(std::none_of(boxes.begin(), boxes.end(), [](QMessageBox* open) { return open->isVisible(); }));
    }

    // The copy gets a name no world has yet, and takes its place in the sorted list.
    void copyProposesAFreeNameAndStaysSorted()
    {
        Fixture f;
        writeWorld(f.saves + "/folder-c", "Alpha (copy)");
        f.worlds->loadWorldsAsync();
        QTRY_COMPARE_WITH_TIMEOUT(f.view->model()->rowCount(), 3, 5000);
        // As the page opens: the header shows the names sorted, and the rows follow it.
        QCOMPARE(f.view->header()->sortIndicatorSection(), int(WorldList::NameColumn));
        const Qt::SortOrder order = f.view->header()->sortIndicatorOrder();
        f.select("Alpha");
        const auto proposed = acceptProposedName();
        f.action("actionCopy")->trigger();
        QCOMPARE(*proposed, QStringLiteral("Alpha (copy 2)"));
        const auto shownNames = [&f] {
            QStringList names;
            for (int row = 0; row < f.view->model()->rowCount(); ++row)
                names << f.view->model()->index(row, WorldList::NameColumn).data().toString();
            return names;
        };
        QStringList sorted{"Alpha", "Alpha (copy 2)", "Alpha (copy)", "Beta"};
        if (order == Qt::DescendingOrder)
            std::reverse(sorted.begin(), sorted.end());
        QTRY_COMPARE_WITH_TIMEOUT(shownNames(), sorted, 5000);
    }

    // The list may be rebuilt while the safety question is open: the answer goes to the world chosen before.
    void theQuestionKeepsTheChosenWorld()
    {
        Fixture f;
        f.instance->setRunning(true);
        f.select("Alpha");
        QTimer whileAsked;
        QObject::connect(&whileAsked, &QTimer::timeout, &whileAsked, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            whileAsked.stop();
            // A world that sorts first now takes the chosen world's row.
            writeWorld(f.saves + "/folder-0", "Aardvark");
            f.worlds->update(box, [box] { box->button(QMessageBox::Yes)->click(); });
        });
        whileAsked.start(20);
        answerNameDialog("Renamed");
        f.action("actionRename")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(f.folders(), (QStringList{"Renamed", "folder-0", "folder-b"}), 5000);
        QCOMPARE(worldNameOnDisk(f.saves + "/folder-0"), QStringLiteral("Aardvark"));
    }

    void resetIconFollowsTheIcon()
    {
        Fixture f;
        f.select("Alpha");
        QVERIFY(!f.action("actionReset_Icon")->isEnabled());
        f.select("Beta");
        QVERIFY(f.action("actionReset_Icon")->isEnabled());
        f.action("actionReset_Icon")->trigger();
        QVERIFY(!f.action("actionReset_Icon")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(f.saves + "/folder-b/icon.png"), 5000);
    }

    // The icons come with the rows: painting the page shows them without reading a file, so an icon changed on
    // disk shows once the folder is read again, never at a repaint.
    void iconsFollowARereadNotAPaint()
    {
        Fixture f;
        QVERIFY(writeIcon(f.saves + "/folder-a/icon.png", Qt::red));
        QVERIFY(f.rebuild());
        f.view->resize(400, 300);
        f.view->grab();
        const QString alpha = "Alpha";
        QCOMPARE(shownIconColor(f.view->model(), alpha), QColor(Qt::red));

        QVERIFY(writeIcon(f.saves + "/folder-a/icon.png", Qt::blue));
        f.view->grab();
        QCOMPARE(shownIconColor(f.view->model(), alpha), QColor(Qt::red));

        QVERIFY(f.rebuild());
        f.view->grab();
        QCOMPARE(shownIconColor(f.view->model(), alpha), QColor(Qt::blue));

        // A reset icon leaves the row at once.
        f.select("Alpha");
        f.action("actionReset_Icon")->trigger();
        QVERIFY(shownIconColor(f.view->model(), alpha) != QColor(Qt::blue));
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(f.saves + "/folder-a/icon.png"), 5000);
    }

    void copiesTheSeed()
    {
        Fixture f;
        f.select("Alpha");
        f.action("actionCopy_Seed")->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("42"));
    }

    void mceditProblemsAreTold_data()
    {
        QTest::addColumn<QString>("toolFile");
        QTest::addColumn<QString>("title");
        QTest::newRow("not set up") << QString() << "No MCEdit found or set up!";
        QTest::newRow("no program in the folder") << "readme.txt"
                                                  << "No MCEdit found or set up!";
        // Not executable: found, but the start fails.
        QTest::newRow("program does not start") << "mcedit.sh"
                                                << "MCEdit failed to start!";
    }
    // The program is looked for and started on the pool; the answer comes back as a question.
    void mceditProblemsAreTold()
    {
        QFETCH(QString, toolFile);
        QFETCH(QString, title);
        Fixture f;
        QTemporaryDir tool;
        if (!toolFile.isEmpty()) {
            writeFile(tool.filePath(toolFile), "#!/bin/sh\n");
            f.mcedit.setPath(tool.path());
        }
        f.select("Alpha");
        MessageBoxAnswerer answerer({QMessageBox::Ok, QMessageBox::Ok});
        f.action("actionMCEdit")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(answerer.titles(), QStringList{title}, 10000);
    }
};

QUILL_TEST(WorldListPageTest)
#include "WorldListPageTest.moc"
