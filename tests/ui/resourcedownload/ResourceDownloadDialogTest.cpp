/*
 * Drives a resource download dialog through its real widgets, with search, project and version
 * answers served by a local HTTP fixture. Each test builds its own PlainDialogSetup, registers the
 * answers it needs, constructs the dialog on top of it and opens it, so tests share no state.
 * Control then goes through clicks, keys or direct calls, and results are read back from the
 * widgets, from the request log of the fixture and from getTasks(). Network answers arrive through
 * the event loop, so checks that depend on them wait with a time limit. Modal boxes block the
 * caller, so whatever answers them has to be set up beforehand.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>

#include "BrowserCatcher.h"
#include "FakePlatform.h"
#include "LogCapture.h"
#include "MessageBoxAnswerer.h"
#include "PlainDownloadDialog.h"
#include "TestRegistry.h"
#include "modplatform/packwiz/Packwiz.h"
#include "ui/framework/PageView.h"
#include "ui/resourcedownload/ReviewMessageBox.h"

using Response = LoopbackHttpServer::Response;
using ResourceDownload::ResourcePage;

namespace {
// The slug is built from the id, so id "b" gives "slug-b"; the link test relies on that form. The
// icon address is blanked, so a hit names no image.
QJsonObject namedHit(const QString& id, const QString& name)
{
    QJsonObject project = ModrinthFixtures::project(id, "slug-" + id, name);
    project["icon_url"] = QString();
    return project;
}

// Finds a descendant by object name and type. findChild gives null if either does not match, so
// the names used here have to stay equal to the object names of the page's widgets.
template <typename T>
T* child(QWidget* parent, const char* name)
{
    return parent->findChild<T*>(name);
}

// Waits (bounded) until the page's model ended its search.
bool pageSearchEnds(ResourcePage* page)
{
    // Returns true at once if no search is running, so call it only after the search in question
    // has started.
    return QTest::qWaitFor([&] { return !page->model()->runningSearchJob(); }, 5000);
}

// Closes the next review box with OK after unticking the named entries, and records the entries it showed.
struct ReviewAnswer
{
    // Compared with the entry's first column as exact, case-sensitive text.
    QStringList untick;
    bool accept = true;
    // Filled in the order of the tree, so a test can check the sorting of the box with it.
    QStringList shown;
    // Runs parallel to shown: the provider line at an index belongs to the entry at the same
    // index.
    QStringList providers;

    // Has to be called before the code that opens the box, because that code blocks until the box
    // closes; the timer then fires inside the box's own event loop. The lambda holds this object's
    // address, so the object must live until the box has been answered.
    void arm()
    {
        QTimer::singleShot(0, [this] { answer(); });
    }
    void answer()
    {
        auto* box = qobject_cast<ReviewMessageBox*>(QApplication::activeModalWidget());
        // The timer may fire before the box is up, or while another modal window is active. Trying
        // again every 20 ms spares the tests from knowing how long the box takes to appear.
        if (!box) {
            QTimer::singleShot(20, [this] { answer(); });
            return;
        }
        auto* tree = box->findChild<QTreeWidget*>("modTreeWidget");
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            auto* item = tree->topLevelItem(i);
            shown.append(item->text(0));
            // The provider is read from the second child row, so the order of the detail rows
            // under an entry matters here.
            providers.append(item->child(1)->text(0));
            if (untick.contains(item->text(0)))
                item->setCheckState(0, Qt::Unchecked);
        }
        // Comes last because closing the box lets the blocked caller go on, and that caller reads
        // the check states set above.
        accept ? box->accept() : box->reject();
    }
};
}  // namespace

// Qt Test runs the private slots as tests and feeds a slot from the function of the same name
// ending in _data, if there is one. In each test the setup is declared before the dialogs, so it
// is destroyed after them and the services they were given stay alive.
class ResourceDownloadDialogTest : public QObject
{
    Q_OBJECT
private:
    // Opens the dialog on its first page and waits for the first search.
    static ResourcePage* openOn(PlainDownloadDialog& dialog)
    {
        dialog.show();
        // Shortcuts such as Ctrl+Return reach only the active window.
        dialog.activateWindow();
        if (!QTest::qWaitForWindowActive(&dialog))
            return nullptr;
        auto* page = dialog.selectedPage();
        // Without a selected page the wait is skipped and the null page is returned, so callers
        // test one pointer for every way of failing.
        if (page && !pageSearchEnds(page))
            return nullptr;
        return page;
    }
    // Chooses the first version of the row by a double click once its versions are there.
    static bool chooseRow(ResourcePage* page, int row)
    {
        // Emitting the signal directly avoids depending on where the row is drawn or whether it is
        // scrolled into view. The double click is a toggle, so the row must not be chosen yet;
        // otherwise this would drop the choice and the wait would run out.
        auto* view = child<QListView>(page, "packView");
        const QModelIndex index = page->model()->index(row);
        emit view->doubleClicked(index);
        // The check state turns to Checked only when the choice is made, which may be after the
        // version list has arrived, so it is polled rather than read once.
        return QTest::qWaitFor([&] { return page->model()->data(index, Qt::CheckStateRole).toInt() == Qt::Checked; },
                               5000);
    }
    // Serves the hits as the search result and each as its project.
    static void serveHits(ResourceDownloadFixture& fixture, const QJsonArray& hits)
    {
        fixture.modrinth.serveSearch(hits);
        for (const auto& hit : hits)
            fixture.modrinth.serveProject(hit.toObject());
    }
    // Gives each project a single version whose id follows from its own: project "a" gets "v-a".
    static void serveVersions(ResourceDownloadFixture& fixture, const QStringList& ids)
    {
        for (const QString& id : ids)
            fixture.modrinth.serveProjectVersions(id, {ModrinthFixtures::version("v-" + id, id, "2024-01-10")});
    }

private Q_SLOTS:
    // The first size is at least half the parent's width and three quarters of its height, and large enough
    // that the list, the description and the version box are not squeezed.
    void firstSizeShowsThePanes_data()
    {
        QTest::addColumn<QSize>("parent");
        QTest::addColumn<QSize>("least");
        // Half of 1000 is 500 and three quarters of 600 is 450, so here the parent's size decides.
        QTest::newRow("large parent") << QSize(1000, 600) << QSize(500, 450);
        // The shares of the parent would be just 300 by 300, so the expected 400 by 400 tests the
        // lower bound instead.
        QTest::newRow("small parent") << QSize(600, 400) << QSize(400, 400);
    }
    void firstSizeShowsThePanes()
    {
        QFETCH(QSize, parent);
        QFETCH(QSize, least);
        PlainDialogSetup setup;
        QVERIFY(setup.fixture.started());
        setup.parent.resize(parent);
        PlainDownloadDialog download(&setup.parent, setup.fixture.folder(), *setup.instance, setup.services,
                                     {"modrinth"});
        // Checked before the dialog is shown, so this is the size set during construction and not
        // one the window system chose.
        QVERIFY(download.width() >= least.width() && download.height() >= least.height());
        QCOMPARE(download.windowTitle(), QString("Download things"));
        QVERIFY(!download.okButton()->isEnabled());
        QCOMPARE(download.okButton()->text(), QString("Review and confirm"));
        QCOMPARE(download.windowModality(), Qt::WindowModal);

        // Pane widths mean something only once the dialog has been shown and laid out, hence the
        // opening before the loop.
        auto* page = openOn(download);
        QVERIFY(page);
        for (const char* pane : {"packView", "packDescription", "versionSelectionBox"}) {
            auto* widget = child<QWidget>(page, pane);
            // The splitter's handles take a few pixels of what each pane asks for.
            QVERIFY2(widget->width() >= widget->sizeHint().width() * 9 / 10,
                     qPrintable(QString("%1 is %2 wide").arg(pane).arg(widget->width())));
        }
    }

    void typingSearchesAfterAPause()
    {
        PlainDialogSetup setup;
        QVERIFY(setup.fixture.started());
        serveHits(setup.fixture, {namedHit("a", "Alpha")});
        PlainDownloadDialog dialog(&setup.parent, setup.fixture.folder(), *setup.instance, setup.services,
                                   {"modrinth"});
        auto* page = openOn(dialog);
        QVERIFY(page);
        // Opening the page searches once by itself, so the later counts start from one.
        QCOMPARE(setup.fixture.requestsTo("/v2/search").size(), 1);
        auto* edit = child<QLineEdit>(page, "searchEdit");
        QCOMPARE(edit->placeholderText(), QString("Search for resources..."));

        // The three keys arrive in quick succession. After 200 ms there is still no new request,
        // then exactly one follows that carries the whole text "abc", so each key restarts the
        // delay instead of searching for "a" and "ab".
        QTest::keyClicks(edit, "abc");
        QTest::qWait(200);
        QCOMPARE(setup.fixture.requestsTo("/v2/search").size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(setup.fixture.requestsTo("/v2/search").size(), 2, 2000);
        QCOMPARE(FakeModrinthApi::queryValue(setup.fixture.requestsTo("/v2/search").last(), "query"), QString("abc"));

        QTest::keyClick(edit, Qt::Key_D);
        // Enter on the keypad does not skip the delay: 100 ms later the count is still 2. Return,
        // pressed below while the delay for "d" is still pending, brings the third search.
        QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::qWait(100);
        QCOMPARE(setup.fixture.requestsTo("/v2/search").size(), 2);
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(setup.fixture.requestsTo("/v2/search").size(), 3, 1000);
        QVERIFY(pageSearchEnds(page));
        // The delay's later timeout finds the text unchanged and searches no more.
        QTest::qWait(500);
        QCOMPARE(setup.fixture.requestsTo("/v2/search").size(), 3);
    }

    void versionBoxListsWhatPassesTheFilter()
    {
        PlainDialogSetup setup;
        QVERIFY(setup.fixture.started());
        serveHits(setup.fixture, {namedHit("a", "Alpha")});
        QJsonArray versions;
        for (const char* id : {"v6", "v5", "v4", "v3", "v2", "v1"}) {
            QJsonObject version = ModrinthFixtures::version(id, "a", "2024-01-10");
            version["name"] = QString("Alpha ") + id;
            versions.append(version);
        }
        setup.fixture.modrinth.serveProjectVersions("a", versions);
        PlainDownloadDialog dialog(&setup.parent, setup.fixture.folder(), *setup.instance, setup.services,
                                   {"modrinth"});
        auto* page = openOn(dialog);
        QVERIFY(page);
        auto* model = static_cast<PlainResourcePage*>(page)->plainModel();
        // Hides three of the six versions, which leaves v5, v2 and v1 in that order. Both this and
        // the installed id are set before the row is selected, because the box is filled from them
        // when the versions arrive.
        model->hiddenFileIds = {"v6", "v4", "v3"};
        model->installedFileId = QString("v2");
        auto* box = child<QComboBox>(page, "versionSelectionBox");
        auto* button = child<QPushButton>(page, "resourceSelectionButton");
        child<QListView>(page, "packView")->setCurrentIndex(model->index(0));
        QTRY_COMPARE_WITH_TIMEOUT(box->count(), 3, 5000);
        QVERIFY(box->itemText(0).startsWith("Alpha v5"));
        QVERIFY(box->itemText(1).endsWith(" [installed]"));
        // The item data is the index in the unfiltered version list, not the position in the box:
        // v1 is third in the box but has index 5. Mixing the two up would pick the wrong version
        // as soon as something is hidden.
        QCOMPARE(box->itemData(2).toInt(), 5);
        QTRY_VERIFY(button->isEnabled());
        QCOMPARE(button->text(), QString("Select resource for download"));

        // Picks v1 through its box position; the task's file id below shows that the position was
        // mapped back to the right version.
        box->setCurrentIndex(2);
        button->click();
        QCOMPARE(button->text(), QString("Deselect resource for download"));
        QVERIFY(dialog.okButton()->isEnabled());
        QCOMPARE(dialog.getTasks().size(), 1);
        QCOMPARE(dialog.getTasks().first()->getVersion().fileId.toString(), QString("v1"));
        button->click();
        QVERIFY(!dialog.okButton()->isEnabled());

        // With every version hidden the box holds one placeholder entry instead of being empty, so
        // the count is 1 and not 0, and nothing can be selected for download.
        model->hiddenFileIds = {"v6", "v5", "v4", "v3", "v2", "v1"};
        page->versionListUpdated(model->index(0));
        QCOMPARE(box->count(), 1);
        QCOMPARE(box->itemText(0), QString("No valid version found."));
        QVERIFY(!button->isEnabled());
    }

    void toggleWaitsForTheVersions()
    {
        PlainDialogSetup setup;
        QVERIFY(setup.fixture.started());
        serveHits(setup.fixture, {namedHit("a", "Alpha"), namedHit("b", "Beta")});
        serveVersions(setup.fixture, {"a"});
        // The answer for Beta is held back by 200 ms, so the double click comes before its
        // versions are known and the choice has to be completed later.
        setup.fixture.modrinth.serve(
            "GET", "/project/b/version",
            Response::ok(ModrinthFixtures::bytes(QJsonArray{ModrinthFixtures::version("vb", "b", "2024-01-10")}))
                .delayed(200));
        PlainDownloadDialog dialog(&setup.parent, setup.fixture.folder(), *setup.instance, setup.services,
                                   {"modrinth"});
        auto* page = openOn(dialog);
        QVERIFY(page);
        auto* view = child<QListView>(page, "packView");
        // Makes Alpha the current row first, so that the toggle is shown to act on the row that
        // was double-clicked, Beta.
        view->setCurrentIndex(page->model()->index(0));
        QVERIFY(chooseRow(page, 1));
        QCOMPARE(dialog.getTasks().size(), 1);
        QCOMPARE(dialog.getTasks().first()->getPack()->name, QString("Beta"));
        // A second toggle unchooses it on every page.
        emit view->doubleClicked(page->model()->index(1));
        // Dropping a choice needs no answer from the server, so it is checked without waiting.
        QCOMPARE(dialog.getTasks().size(), 0);
        QCOMPARE(page->model()->data(page->model()->index(1), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    }

    void searchTextCarriesToTheNextPage()
    {
        PlainDialogSetup setup;
        QVERIFY(setup.fixture.started());
        serveHits(setup.fixture, {namedHit("a", "Alpha")});
        PlainDownloadDialog dialog(&setup.parent, setup.fixture.folder(), *setup.instance, setup.services,
                                   {"modrinth", "curseforge"});
        auto* first = openOn(dialog);
        QVERIFY(first);
        first->setSearchTerm("sodium");
        QVERIFY(dialog.selectPage("curseforge"));
        QCOMPARE(dialog.selectedPage()->id(), QString("curseforge"));
        QCOMPARE(dialog.selectedPage()->getSearchTerm(), QString("sodium"));
        // An id that no page has still returns true and lands on the first page, so the return
        // value does not tell whether the wanted page was found.
        QVERIFY(dialog.selectPage("missing"));
        QCOMPARE(dialog.selectedPage()->id(), QString("modrinth"));
    }

    void choosingAgainOnAnotherPageReplacesTheChoice()
    {
        PlainDialogSetup setup;
        QVERIFY(setup.fixture.started());
        serveHits(setup.fixture, {namedHit("a", "Alpha")});
        serveVersions(setup.fixture, {"a"});
        PlainDownloadDialog dialog(&setup.parent, setup.fixture.folder(), *setup.instance, setup.services,
                                   {"modrinth", "curseforge"});
        auto* first = openOn(dialog);
        QVERIFY(first);
        QVERIFY(chooseRow(first, 0));
        // Both pages take their hits from the same fixture, so project "a" is row 0 on each of
        // them.
        QVERIFY(dialog.selectPage("curseforge"));
        auto* second = dialog.selectedPage();
        QVERIFY(pageSearchEnds(second));
        QVERIFY(chooseRow(second, 0));
        // A project can be chosen on one page at a time. The first page has to lose its entry, or
        // the same project would be counted and downloaded twice.
        QCOMPARE(first->selectedPacks().size(), 0);
        QCOMPARE(second->selectedPacks().size(), 1);
        QCOMPARE(dialog.getTasks().size(), 1);
    }

    void cancelAsksWhileResourcesAreChosen()
    {
        PlainDialogSetup setup;
        QVERIFY(setup.fixture.started());
        serveHits(setup.fixture, {namedHit("a", "Alpha"), namedHit("b", "Beta"), namedHit("c", "Gamma")});
        serveVersions(setup.fixture, {"a", "b", "c"});
        PlainDownloadDialog dialog(&setup.parent, setup.fixture.folder(), *setup.instance, setup.services,
                                   {"modrinth", "curseforge"});
        auto* first = openOn(dialog);
        QVERIFY(first);
        QVERIFY(chooseRow(first, 0));
        QVERIFY(chooseRow(first, 1));
        QVERIFY(dialog.selectPage("curseforge"));
        QVERIFY(pageSearchEnds(dialog.selectedPage()));
        // Two choices on the first page and one here make the 3 in the question, which shows that
        // the count covers all pages.
        QVERIFY(chooseRow(dialog.selectedPage(), 2));

        {
            // The inner block ends this answerer before the next one is created, so the two do not
            // compete for a box. Answering No must leave the dialog open.
            MessageBoxAnswerer answerer({QMessageBox::No});
            dialog.reject();
            QCOMPARE(answerer.texts(),
                     QStringList{"You have 3 selected resources.\nAre you sure you want to close this dialog?"});
            QCOMPARE(answerer.titles(), QStringList{"Confirmation Needed"});
            QVERIFY(dialog.isVisible());
        }
        MessageBoxAnswerer answerer({QMessageBox::Yes});
        dialog.reject();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void cancelClosesAtOnceWithoutChoices()
    {
        PlainDialogSetup setup;
        QVERIFY(setup.fixture.started());
        serveHits(setup.fixture, {});
        PlainDownloadDialog dialog(&setup.parent, setup.fixture.folder(), *setup.instance, setup.services, {"modrinth"},
                                   "ModDownloadGeometry");
        QVERIFY(openOn(dialog));
        // Has no answers prepared, since no box is expected; the empty list of texts below
        // confirms that none appeared.
        MessageBoxAnswerer answerer({});
        dialog.reject();
        QCOMPARE(answerer.texts(), QStringList());
        QVERIFY(!dialog.isVisible());
        // The geometry is kept on cancel as well, not just on accept.
        QVERIFY(!setup.fixture.settings().get("ModDownloadGeometry").toString().isEmpty());
    }

    void geometryComesBackPerKey()
    {
        PlainDialogSetup setup;
        QVERIFY(setup.fixture.started());
        serveHits(setup.fixture, {});
        {
            PlainDownloadDialog dialog(&setup.parent, setup.fixture.folder(), *setup.instance, setup.services,
                                       {"modrinth"}, "RPDownloadGeometry");
            QVERIFY(openOn(dialog));
            dialog.resize(700, 520);
            // Closing stores the size under the key, so this has to happen before the next dialog
            // with that key is constructed.
            dialog.accept();
        }
        PlainDownloadDialog again(&setup.parent, setup.fixture.folder(), *setup.instance, setup.services, {"modrinth"},
                                  "RPDownloadGeometry");
        // The dialog has not been shown yet, so the stored size is restored during construction.
        QCOMPARE(again.size(), QSize(700, 520));
        PlainDownloadDialog other(&setup.parent, setup.fixture.folder(), *setup.instance, setup.services, {"modrinth"},
                                  "TPDownloadGeometry");
        // Without a key the dialog neither reads nor writes a geometry, which makes it the measure
        // for the first size.
        PlainDownloadDialog unsaved(&setup.parent, setup.fixture.folder(), *setup.instance, setup.services,
                                    {"modrinth"});
        // Another key starts from the first size, not from what the first key kept.
        QCOMPARE(other.size(), unsaved.size());
        QVERIFY(other.size() != QSize(700, 520));
        QVERIFY(openOn(unsaved));
        unsaved.accept();
        // No dialog used the first key, and the one with the second was never closed, so a value
        // under either would mean that closing the dialog without a key had written to the wrong
        // place.
        for (const char* key : {"ModDownloadGeometry", "TPDownloadGeometry"})
            QVERIFY(setup.fixture.settings().get(key).toString().isEmpty());
    }

    void reviewListsByNameAndDropsUnticked()
    {
        PlainDialogSetup setup;
        QVERIFY(setup.fixture.started());
        // The order and the letter case are chosen for the sorting check: the box has to show
        // alpha, Beta, gamma, while a case-sensitive sort would put Beta first.
        serveHits(setup.fixture, {namedHit("g", "gamma"), namedHit("a", "alpha"), namedHit("b", "Beta")});
        serveVersions(setup.fixture, {"a", "b", "g"});
        PlainDownloadDialog dialog(&setup.parent, setup.fixture.folder(), *setup.instance, setup.services,
                                   {"modrinth"});
        auto* page = openOn(dialog);
        QVERIFY(page);
        for (int row : {0, 1, 2})
            QVERIFY(chooseRow(page, row));

        ReviewAnswer cancel;
        cancel.accept = false;
        cancel.arm();
        // Returns only after the armed answer has closed the box, so what it recorded can be read
        // directly afterwards.
        dialog.confirm();
        QCOMPARE(cancel.shown, (QStringList{"alpha", "Beta", "gamma"}));
        QCOMPARE(cancel.providers.first(), QString("Provider: modrinth"));
        QVERIFY(dialog.isVisible());
        // Turning the review down keeps the dialog open and all three choices in place.
        QCOMPARE(dialog.getTasks().size(), 3);

        ReviewAnswer untick;
        untick.untick = {"Beta"};
        untick.arm();
        // The review box took the activation, and the shortcut works only in the active window, so
        // the dialog has to become active again first.
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTest::keyClick(&dialog, Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QStringList names;
        for (const auto& task : dialog.getTasks())
            names.append(task->getPack()->name);
        // The tasks keep the order in which the rows were chosen; the sorting by name applies to
        // the review box alone. Beta is gone because it was unticked.
        QCOMPARE(names, (QStringList{"gamma", "alpha"}));
    }

    void descriptionShowsTheProject_data()
    {
        QTest::addColumn<QJsonObject>("project");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // Name and short description are plain text, so tags in them have to appear as typed. In
        // the HTML of the browser that means escaped: "<b>x</b>" becomes "&lt;b&gt;x&lt;/b&gt;".
        QJsonObject tagged = namedHit("a", "<b>x</b>");
        tagged["description"] = "short <i>text</i>";
        tagged["body"] = "";
        QTest::newRow("texts stay texts")
            << tagged << QStringList{"&lt;b&gt;x&lt;/b&gt;", "short &lt;i&gt;text"} << QStringList{"<b>x</b>"};
        QJsonObject archived = namedHit("a", "Alpha");
        archived["status"] = "archived";
        archived["body"] = "# Heading";
        // The quotation marks would end the link's attribute early if the address were inserted as
        // it is, so the raw text must not turn up in the page.
        archived["wiki_url"] = "https://wiki.test/\"onclick=\"x";
        QTest::newRow("archived with a wiki")
            << archived << QStringList{"This project has been archived.", "External links:", "Wiki: ", "Heading"}
            << QStringList{"Issues: ", "\"onclick=\"x"};
        QJsonObject capital = namedHit("a", "Alpha");
        // The status is compared case-sensitively: only lower-case "archived" brings the notice.
        capital["status"] = "Archived";
        capital["body"] = "";
        QTest::newRow("Archived is not archived")
            << capital << QStringList{"About Alpha"} << QStringList{"This project has been archived."};
    }
    void descriptionShowsTheProject()
    {
        QFETCH(QJsonObject, project);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        PlainDialogSetup setup;
        QVERIFY(setup.fixture.started());
        serveHits(setup.fixture, {project});
        setup.fixture.modrinth.serveProject(project);
        serveVersions(setup.fixture, {"a"});
        PlainDownloadDialog dialog(&setup.parent, setup.fixture.folder(), *setup.instance, setup.services,
                                   {"modrinth"});
        auto* page = openOn(dialog);
        QVERIFY(page);
        // The spy is connected before the row is selected, since the selection is what sets off
        // loading the project.
        QSignalSpy info(page->model(), &ResourceDownload::ResourceModel::projectInfoUpdated);
        child<QListView>(page, "packView")->setCurrentIndex(page->model()->index(0));
        QVERIFY(info.wait(5000));
        // Read as HTML because the checks are about escaping, which the plain text would no longer
        // show.
        const QString html = child<QTextBrowser>(page, "packDescription")->toHtml();
        for (const QString& text : present)
            QVERIFY2(html.contains(text), qPrintable(text + " in " + html));
        for (const QString& text : absent)
            QVERIFY2(!html.contains(text), qPrintable(text));
    }

    // The project's platform says whether its body is HTML or Markdown; Markdown is rendered, HTML kept.
    void descriptionBodyFollowsThePlatformsMarkup_data()
    {
        QTest::addColumn<bool>("html");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("notShown");
        // As Markdown, "# Big" becomes a heading, so its text is "Big" and the hash sign
        // disappears.
        QTest::newRow("Markdown") << false << "Big"
                                  << "# Big";
        // As HTML, the hash sign has no meaning and stays, while "<b>" is taken as a tag and does
        // not appear in the plain text.
        QTest::newRow("HTML") << true << "# Big"
                              << "<b>";
    }
    void descriptionBodyFollowsThePlatformsMarkup()
    {
        QFETCH(bool, html);
        QFETCH(QString, shown);
        QFETCH(QString, notShown);
        PlainDialogSetup setup;
        QVERIFY(setup.fixture.started());
        // The one platform under the pages' byte, whose markup is the row's.
        auto platform = std::make_shared<FakePlatform>(setup.fixture.server().url("/fake").toString(),
                                                       ModPlatform::ResourceProvider::MODRINTH, "modrinth");
        platform->setSendsHtml(html);
        ModPlatform::PlatformRegistry platforms;
        QVERIFY(platforms.add(platform));
        // The services hold just a pointer to this registry. It is set before the dialog is
        // constructed, and the registry is declared earlier than the dialog so that it outlives
        // it.
        setup.services.platforms = &platforms;
        QJsonObject project = namedHit("a", "Alpha");
        project["body"] = "# Big\n\n<b>bold</b>";
        serveHits(setup.fixture, {project});
        setup.fixture.modrinth.serveProject(project);
        serveVersions(setup.fixture, {"a"});
        PlainDownloadDialog dialog(&setup.parent, setup.fixture.folder(), *setup.instance, setup.services,
                                   {"modrinth"});
        auto* page = openOn(dialog);
        QVERIFY(page);
        QSignalSpy info(page->model(), &ResourceDownload::ResourceModel::projectInfoUpdated);
        child<QListView>(page, "packView")->setCurrentIndex(page->model()->index(0));
        QVERIFY(info.wait(5000));
        const QString text = child<QTextBrowser>(page, "packDescription")->toPlainText();
        QVERIFY2(text.contains(shown), qPrintable(text));
        QVERIFY2(!text.contains(notShown), qPrintable(text));
    }

    void linksOpenOutsideOrJumpToTheProject()
    {
        PlainDialogSetup setup;
        QVERIFY(setup.fixture.started());
        setup.fixture.server().route("GET", "/v2/search", [](const LoopbackHttpServer::Request& request) {
            const QString query = FakeModrinthApi::queryValue(request, "query");
            QJsonArray hits{namedHit("a", "Alpha")};
            // The wanted project comes second on purpose: selecting simply the first hit would end
            // on Gamma.
            if (query == "slug-b")
                hits = {namedHit("c", "Gamma"), namedHit("b", "Beta")};
            return Response::ok(ModrinthFixtures::bytes(QJsonObject{{"hits", hits}, {"total_hits", hits.size()}}));
        });
        serveVersions(setup.fixture, {"a", "b", "c"});
        for (const char* id : {"a", "b", "c"})
            setup.fixture.modrinth.serveProject(namedHit(id, id));
        PlainDownloadDialog dialog(&setup.parent, setup.fixture.folder(), *setup.instance, setup.services,
                                   {"curseforge", "modrinth"});
        auto* page = openOn(dialog);
        QVERIFY(page);
        auto* view = child<QListView>(page, "packView");
        view->setCurrentIndex(page->model()->index(0));
        BrowserCatcher catcher;
        LogCapture log;

        // A scheme the page does not support is logged and goes no further; the catcher's list
        // below has no entry for it.
        page->openUrl(QUrl("mailto:a@b"));
        QVERIFY(log.contains("Unsupported scheme"));
        page->openUrl(QUrl("https://elsewhere.test/page"));
        // This address has the form of a project link too, but slug-a is the project already
        // selected, and the link ends up in the browser.
        page->openUrl(QUrl("https://modrinth.test/mod/slug-a/"));
        QCOMPARE(catcher.opened,
                 (QList<QUrl>{QUrl("https://elsewhere.test/page"), QUrl("https://modrinth.test/mod/slug-a/")}));

        // Jumping changes to the page of the link's platform, puts the slug into its search and
        // selects the matching hit once the results arrive. Nothing is opened outside, so the
        // catcher still holds two addresses.
        page->openUrl(QUrl("https://modrinth.test/mod/slug-b"));
        auto* target = dialog.selectedPage();
        QCOMPARE(target->id(), QString("modrinth"));
        QCOMPARE(target->getSearchTerm(), QString("slug-b"));
        auto* targetView = child<QListView>(target, "packView");
        QTRY_COMPARE_WITH_TIMEOUT(targetView->currentIndex().row(), 1, 5000);
        QCOMPARE(catcher.opened.size(), 2);
    }

    void changeVersionModeOpensTheProject()
    {
        PlainDialogSetup setup;
        QVERIFY(setup.fixture.started());
        serveHits(setup.fixture, {namedHit("a", "Alpha")});
        // Both answers are delayed so that the button can be seen disabled before the project and
        // its versions have arrived.
        setup.fixture.modrinth.serve("GET", "/project/abc",
                                     Response::ok(ModrinthFixtures::bytes(namedHit("abc", "Abc"))).delayed(100));
        setup.fixture.modrinth.serve(
            "GET", "/project/abc/version",
            Response::ok(ModrinthFixtures::bytes(QJsonArray{ModrinthFixtures::version("v9", "abc", "2024-01-10")}))
                .delayed(200));
        PlainDownloadDialog dialog(&setup.parent, setup.fixture.folder(), *setup.instance, setup.services,
                                   {"modrinth", "curseforge"}, {}, true);
        auto metadata = std::make_shared<Packwiz::V1::Mod>();
        metadata->name = "Abc";
        // The provider decides which page opens: curseforge, although modrinth is first in the
        // list.
        metadata->provider = ModPlatform::ResourceProvider::FLAME;
        metadata->projectId = QString("abc");
        dialog.show();
        dialog.setResourceMetadata(metadata);
        QCOMPARE(dialog.windowTitle(), QString("Change Abc version"));
        auto* page = dialog.selectedPage();
        QCOMPARE(page->id(), QString("curseforge"));
        QVERIFY(!dialog.okButton()->isVisible());
        // In this mode the list of pages and the dialog's own OK button are hidden; the page
        // brings its own buttons instead.
        QVERIFY(dialog.findChild<PageView*>()->isHidden());

        auto* buttons = page->findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        auto* reinstall = buttons->button(QDialogButtonBox::Ok);
        QCOMPARE(reinstall->text(), QString("Reinstall"));
        QVERIFY(!reinstall->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(reinstall->isEnabled(), 5000);
        // The project is loaded directly by its id, so no search may be sent.
        QCOMPARE(setup.fixture.requestsTo("/v2/search").size(), 0);
        QCOMPARE(setup.fixture.requestsTo("/v2/project/abc").size(), 2);

        // Accepts without a review step. No ReviewAnswer is armed here, so a review box would stay
        // open and the dialog would not close.
        QTest::keyClick(page, Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.getTasks().size(), 1);
        QCOMPARE(dialog.getTasks().first()->getVersion().fileId.toString(), QString("v9"));
    }

    void changeVersionOfAMissingProject()
    {
        PlainDialogSetup setup;
        QVERIFY(setup.fixture.started());
        setup.fixture.modrinth.serve("GET", "/project/gone", Response::withStatus(404, "{}"));
        serveHits(setup.fixture, {});
        PlainDownloadDialog dialog(&setup.parent, setup.fixture.folder(), *setup.instance, setup.services, {"modrinth"},
                                   {}, true);
        auto metadata = std::make_shared<Packwiz::V1::Mod>();
        metadata->name = "Gone";
        metadata->projectId = QString("gone");
        dialog.show();
        // Created before the loading starts, so that a box raised by the failed request would be
        // caught. The failure is expected as text in the description instead.
        MessageBoxAnswerer answerer({});
        dialog.setResourceMetadata(metadata);
        auto* description = child<QTextBrowser>(dialog.selectedPage(), "packDescription");
        QTRY_COMPARE_WITH_TIMEOUT(description->toPlainText(), QString("The resource was not found"), 5000);
        QCOMPARE(answerer.texts(), QStringList());
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included after it
// for its meta-object code to be compiled.
QUILL_TEST(ResourceDownloadDialogTest)
#include "ResourceDownloadDialogTest.moc"
