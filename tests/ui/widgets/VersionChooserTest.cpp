/*
 * Drives the version picking widgets against a fake metadata server that is set up anew for each
 * test run. Some tests fill a bare list view by hand and judge its empty message by the accessible
 * text or by counting painted pixels. The others bind a chooser, or the dialog around it, to a
 * metadata list, let the event loop run until the asynchronous load has ended, and then read the
 * selection. Small helpers turn selection, message boxes and paint into plain values to compare.
 * Current version, filters and error text are set before the list is bound, so that the first load
 * already meets them.
 */
#include <QApplication>
#include <QDialogButtonBox>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>

#include "FakeMetaFixture.h"
#include "SettingsPagesFixture.h"
#include "TestRegistry.h"
#include "VersionChooserRows.h"
#include "meta/Index.h"
#include "ui/dialogs/VersionSelectDialog.h"
#include "ui/widgets/VersionListView.h"
#include "ui/widgets/VersionSelectWidget.h"

namespace {
// A null selection becomes the word "none", so tests can compare one string for both cases and
// wait on it with the QTRY macros without touching a null pointer.
QString selected(const VersionSelectWidget& chooser)
{
    const BaseVersion::Ptr version = chooser.selectedVersion();
    return version ? version->descriptor() : QString("none");
}

// The warning boxes the chooser left open, as "title: text"; the boxes are closed.
QStringList takeBoxes(QWidget& parent)
{
    QStringList texts;
    for (QMessageBox* box : parent.findChildren<QMessageBox*>()) {
        // A message box is a window of its own, so it can be visible although the chooser itself
        // was never shown. Boxes that are not visible are left out of the result but are still
        // closed and deleted.
        if (box->isVisible())
            texts.append(box->windowTitle() + ": " + box->text());
        box->close();
        // Deletion waits for the event loop, which keeps the pointers in the list being walked
        // valid.
        box->deleteLater();
    }
    return texts;
}

// Lines of the view's viewport that hold a pixel of the empty label's box colour.
int boxRows(VersionListView& view)
{
    // Grabbing the viewport renders it at once, so no wait for a paint event is needed before the
    // pixels are read.
    const QImage image = view.viewport()->grab().toImage();
    const QRgb box = QApplication::palette().color(QPalette::WindowText).rgb();
    int rows = 0;
    for (int y = 0; y < image.height(); ++y) {
        bool found = false;
        // The scan of a line stops at its first match, since a line counts once however many
        // pixels of the box it holds.
        for (int x = 0; x < image.width() && !found; ++x)
            found = image.pixel(x, y) == box;
        rows += found ? 1 : 0;
    }
    return rows;
}

// Pixels of the view's viewport painted in the colour of the empty label's box.
int boxPixels(VersionListView& view)
{
    const QImage image = view.viewport()->grab().toImage();
    const QRgb box = QApplication::palette().color(QPalette::WindowText).rgb();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == box ? 1 : 0;
    return count;
}
}  // namespace

// The version list view with its empty texts, the version chooser over metadata lists, and its dialog.
class VersionChooserTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeMetaFixture> m_fake;

    // The result is a plain pointer that owns nothing; it must not be used after the fixture,
    // whose index hands it out, has been reset.
    Meta::VersionList* list(const QString& uid) const { return m_fake->env()->index()->get(uid).get(); }
    static bool loaded(VersionSelectWidget& chooser)
    {
        // Waits up to ten seconds for both signs of a finished load: the list reports itself
        // loaded and the chooser has put its progress bar away. The bar is asked with isHidden()
        // because isVisible() would be false anyway in a chooser that was never shown.
        return QTest::qWaitFor(
            [&] {
                return chooser.list() && chooser.list()->isLoaded() &&
                       chooser.findChild<QProgressBar*>("sneakyProgressBar")->isHidden();
            },
            10000);
    }

private Q_SLOTS:
    void init()
    {
        // The packages are added before publish(), and restart() comes last, so the tests start
        // with the finished metadata. Three packages cover three cases: one with a recommended
        // version, one without, and one whose versions differ in what they require.
        m_fake = std::make_unique<FakeMetaFixture>();
        QVERIFY(m_fake->startServer());
        FakeMetaServer* meta = m_fake->meta();
        meta->addPackage("org.example.game", "Game");
        // The last value marks this version as recommended. It is the only one marked in the three
        // packages, and the preselection tests rely on that.
        meta->addVersion("org.example.game", {"1.20.1", "release", "2023-06-12T00:00:00+00:00", true});
        meta->addVersion("org.example.game", {"1.20", "release", "2023-06-07T00:00:00+00:00"});
        meta->addVersion("org.example.game", {"1.19", "release", "2022-06-07T00:00:00+00:00"});
        meta->addPackage("org.example.unflagged", "Nothing recommended");
        meta->addVersion("org.example.unflagged", {"2.0", "release", "2023-02-01T00:00:00+00:00"});
        meta->addVersion("org.example.unflagged", {"1.0", "release", "2023-01-01T00:00:00+00:00"});
        meta->addPackage("org.example.loader", "Loader");
        // The requirement on "net.minecraft" is what the parent version filters match: 3.0 asks
        // for 1.20.1, 1.0 asks for 1.19, and 2.0 in between asks for nothing.
        const QJsonArray pinned{QJsonObject{{"uid", "net.minecraft"}, {"equals", "1.20.1"}}};
        meta->addVersion("org.example.loader", {"3.0", "release", "2023-03-01T00:00:00+00:00", false, pinned});
        meta->addVersion("org.example.loader", {"2.0", "release", "2023-02-01T00:00:00+00:00"});
        meta->addVersion("org.example.loader", {"1.0", "release", "2023-01-01T00:00:00+00:00", false,
                                                QJsonArray{QJsonObject{{"uid", "net.minecraft"}, {"equals", "1.19"}}}});
        meta->publish();
        m_fake->restart();
    }
    // Dropping the fixture here means the next init() builds its own only after the old one is
    // gone. The choosers are locals of the tests and have been destroyed by then.
    void cleanup() { m_fake.reset(); }

    void emptyViewShowsTheTextOfItsMode_data()
    {
        // The mode travels as an int and is cast back in the test, so the enum needs no
        // registration as a metatype.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("shown");
        QTest::newRow("unset") << int(VersionListView::Unset) << "No versions are currently available.";
        QTest::newRow("empty text") << int(VersionListView::EmptyText) << "No versions are currently available.";
        QTest::newRow("error text") << int(VersionListView::ErrorText) << "Could not load.";
    }
    void emptyViewShowsTheTextOfItsMode()
    {
        QFETCH(int, mode);
        QFETCH(QString, shown);
        VersionListView view;
        QCOMPARE(view.accessibleDescription(), QString("No versions are currently available."));
        // The error text alone changes nothing.
        view.setEmptyErrorString("Could not load.");
        // Setting the error text only stores it; it comes into use once the mode is ErrorText, as
        // the third data row shows.
        QCOMPARE(view.currentEmptyString(), QString("No versions are currently available."));
        view.setEmptyMode(VersionListView::EmptyMode(mode));
        QCOMPARE(view.currentEmptyString(), shown);
        QCOMPARE(view.accessibleDescription(), shown);
        // Rows do not change which text would be shown.
        QStandardItemModel model;
        model.appendRow(new QStandardItem("1.0"));
        // The model is declared after the view and therefore dies first, which Qt's item views
        // cope with by falling back to an empty model.
        view.setModel(&model);
        QCOMPARE(view.accessibleDescription(), shown);
    }

    void viewFollowsTheRowCountOfItsModel()
    {
        VersionListView view;
        view.resize(400, 300);
        view.show();
        QCOMPARE(view.itemCount(), 0);
        QStandardItemModel model;
        view.setModel(&model);
        // This count is the yardstick for the rest of the test: it must fall once there are rows
        // and come back exactly when they are gone.
        const int emptyBox = boxPixels(view);
        // The label's box is painted in the middle, the corners stay clear.
        QVERIFY2(emptyBox > 1000, qPrintable(QString::number(emptyBox)));
        QVERIFY(view.viewport()->grab().toImage().pixel(2, 2) !=
                QApplication::palette().color(QPalette::WindowText).rgb());

        model.appendRow({new QStandardItem("1.0")});
        model.appendRow({new QStandardItem("2.0")});
        QCOMPARE(view.itemCount(), 2);
        // Row text may be painted in the same colour as the box, so the test asks for less than
        // half the pixels and not for none.
        QVERIFY(boxPixels(view) < emptyBox / 2);

        model.removeRows(0, 2);
        QCOMPARE(view.itemCount(), 0);
        QCOMPARE(boxPixels(view), emptyBox);

        // clear() resets the model, whereas removeRows() above announces removed rows. The count
        // has to follow both kinds of signal.
        model.appendRow({new QStandardItem("3.0")});
        model.clear();
        QCOMPARE(view.itemCount(), 0);
    }

    void longTextWrapsAndTheBoxGrows()
    {
        VersionListView view;
        view.resize(200, 300);
        view.show();
        QStandardItemModel model;
        view.setModel(&model);
        // The default text is measured first at the same width of 200, so any growth comes from
        // the longer text alone.
        const int shortRows = boxRows(view);
        view.setEmptyString("A text far longer than the view is wide, so that it wraps over several lines.");
        const int longRows = boxRows(view);
        QVERIFY2(shortRows > 0 && longRows > shortRows, qPrintable(QString("%1 %2").arg(shortRows).arg(longRows)));
        // Still in the middle: the rows above and below the box are clear.
        const QImage image = view.viewport()->grab().toImage();
        const QRgb box = QApplication::palette().color(QPalette::WindowText).rgb();
        // The box is centred, so the middle column is the one where a box that grew too far would
        // reach the probes near the top and bottom edges.
        const int middle = image.width() / 2;
        QVERIFY(image.pixel(middle, 2) != box);
        QVERIFY(image.pixel(middle, image.height() - 3) != box);
    }

    void chooserPreselectsCurrentElseRecommended_data()
    {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("preselected");
        // The rows go through the order of choice: "1.20" is listed and wins over the recommended
        // 1.20.1; "9.9" is not listed, so 1.20.1 is taken; without any recommendation the top row
        // is taken, here 2.0 as the newer of two.
        QTest::newRow("current is listed") << "org.example.game"
                                           << "1.20"
                                           << "1.20";
        QTest::newRow("current is not listed") << "org.example.game"
                                               << "9.9"
                                               << "1.20.1";
        QTest::newRow("no current") << "org.example.game" << QString() << "1.20.1";
        QTest::newRow("nothing recommended: the first row") << "org.example.unflagged" << QString() << "2.0";
    }
    void chooserPreselectsCurrentElseRecommended()
    {
        QFETCH(QString, uid);
        QFETCH(QString, current);
        QFETCH(QString, preselected);
        VersionSelectWidget chooser;
        chooser.setCurrentVersion(current);
        // The spy is attached before the list is bound, so it also records a change of selection
        // made during initialize().
        QSignalSpy changed(&chooser, &VersionSelectWidget::selectedVersionChanged);
        chooser.initialize(list(uid));
        // Binding starts the load but does not wait for it: the bar is already out when
        // initialize() returns.
        QVERIFY(!chooser.findChild<QProgressBar*>("sneakyProgressBar")->isHidden());
        QTRY_COMPARE_WITH_TIMEOUT(selected(chooser), preselected, 10000);
        QVERIFY(chooser.findChild<QProgressBar*>("sneakyProgressBar")->isHidden());
        QVERIFY(!changed.isEmpty());
        // More than one change may be reported on the way, so only the last one has to carry the
        // final version.
        QCOMPARE(changed.last().first().value<BaseVersion::Ptr>()->descriptor(), preselected);
        if (uid == "org.example.game")
            QCOMPARE(VersionChooserRows::shown(&chooser), (QStringList{"1.20.1", "1.20", "1.19"}));
    }

    void laterLoadsKeepTheUsersChoice()
    {
        VersionSelectWidget chooser;
        chooser.initialize(list("org.example.game"));
        QTRY_COMPARE_WITH_TIMEOUT(selected(chooser), QString("1.20.1"), 10000);
        // From here the selection differs from the recommendation, so a reload that preselected
        // again would be noticed: it would bring back 1.20.1.
        QVERIFY(VersionChooserRows::choose(&chooser, "1.19"));
        chooser.loadList(true);
        QTRY_VERIFY_WITH_TIMEOUT(chooser.findChild<QProgressBar*>("sneakyProgressBar")->isHidden(), 10000);
        QCOMPARE(selected(chooser), QString("1.19"));
        // Binding the loaded list again only preselects what was never preselected.
        chooser.initialize(list("org.example.game"));
        // The chooser made its one preselection during the first load. Binding again drops the
        // selection and makes no new one, so the caller has to ask for it with selectRecommended()
        // or selectCurrent().
        QCOMPARE(selected(chooser), QString("none"));
        chooser.selectRecommended();
        QCOMPARE(selected(chooser), QString("1.20.1"));
        chooser.setCurrentVersion("1.20");
        chooser.selectCurrent();
        QCOMPARE(selected(chooser), QString("1.20"));
    }

    void failedLoadSaysSoInTheEmptyList_data()
    {
        QTest::addColumn<QString>("ownText");
        QTest::addColumn<QString>("shown");
        QTest::newRow("the owner's words") << "Couldn't load the loader versions."
                                           << "Couldn't load the loader versions.";
        QTest::newRow("the chooser's own words")
            << QString() << "Couldn't load the list of versions. Check the connection and refresh to try again.";
    }
    // One message, where the versions would be: no box with the raw transfer error over it.
    void failedLoadSaysSoInTheEmptyList()
    {
        QFETCH(QString, ownText);
        QFETCH(QString, shown);
        VersionSelectWidget chooser;
        // Without a call the chooser keeps its built-in message, which the second data row
        // expects.
        if (!ownText.isEmpty())
            chooser.setEmptyErrorString(ownText);
        // No package of this name was published, so the load fails with nothing to show from
        // before.
        chooser.initialize(list("org.example.missing"));
        QTRY_VERIFY_WITH_TIMEOUT(chooser.findChild<QProgressBar*>("sneakyProgressBar")->isHidden(), 10000);
        // Checked once the bar is hidden, when the failure has been handled; a box opened for it
        // would be found here.
        QCOMPARE(takeBoxes(chooser), QStringList());
        QVERIFY(chooser.isEmptyShown());
        QCOMPARE(chooser.view()->accessibleDescription(), shown);
        QCOMPARE(selected(chooser), QString("none"));

        // The next load starts without the old failure's text.
        chooser.initialize(list("org.example.game"));
        QVERIFY(!chooser.findChild<QProgressBar*>("sneakyProgressBar")->isHidden());
        // Read while the new load is still running: the error text must be gone at the start of a
        // load, not only after it succeeds.
        QCOMPARE(chooser.view()->accessibleDescription(), QString("No versions are currently available."));
        QVERIFY(loaded(chooser));
    }

    // With versions from before on screen, a failed refresh is told in a box that goes away once closed.
    void failedRefreshOverShownVersionsIsToldOnceAndFreed()
    {
        VersionSelectWidget chooser;
        chooser.initialize(list("org.example.game"));
        QVERIFY(loaded(chooser));
        // The route is changed only after the first load succeeded, so the versions are on screen
        // when the forced reload gets its 404.
        m_fake->http()->route("GET", m_fake->meta()->baseUrl().path() + "org.example.game/index.json",
                              LoopbackHttpServer::Response::withStatus(404));
        chooser.loadList(true);
        QTRY_VERIFY_WITH_TIMEOUT(!chooser.findChildren<QMessageBox*>().isEmpty(), 10000);
        const QList<QMessageBox*> boxes = chooser.findChildren<QMessageBox*>();
        QCOMPARE(boxes.size(), 1);
        // The guarded pointer turns null when the box is destroyed. Closing alone would only hide
        // a box that does not delete itself, and the wait below would run out.
        QPointer<QMessageBox> box = boxes.first();
        QCOMPARE(box->text(), QString("The version list could not be updated. The versions shown may be out of date."));
        QVERIFY(!box->detailedText().isEmpty());
        QVERIFY(!chooser.isEmptyShown());
        box->close();
        QTRY_VERIFY_WITH_TIMEOUT(box.isNull(), 2000);
    }

    void roleFilters_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("shown");
        // Traced over the loader list: exact "1.20.1" keeps only 3.0, and exact with an empty
        // value keeps 2.0, which requires nothing. "Present" lets both through. Fuzzy "1." is
        // found in 1.20.1 and in 1.19 but not in a missing requirement, so 2.0 drops out.
        QTest::newRow("exact") << "exact"
                               << "1.20.1" << QStringList{"3.0"};
        QTest::newRow("exact empty value") << "exact" << QString() << QStringList{"2.0"};
        QTest::newRow("exact if present") << "present"
                                          << "1.20.1" << QStringList{"3.0", "2.0"};
        QTest::newRow("fuzzy") << "fuzzy"
                               << "1." << QStringList{"3.0", "1.0"};
        QTest::newRow("no version carries it") << "exact"
                                               << "AAA" << QStringList{};
    }
    void roleFilters()
    {
        QFETCH(QString, kind);
        QFETCH(QString, value);
        QFETCH(QStringList, shown);
        VersionSelectWidget chooser;
        if (kind == "exact")
            chooser.setExactFilter(BaseVersionList::ParentVersionRole, value);
        else if (kind == "present")
            chooser.setExactIfPresentFilter(BaseVersionList::ParentVersionRole, value);
        else
            chooser.setFuzzyFilter(BaseVersionList::ParentVersionRole, value);
        chooser.initialize(list("org.example.loader"));
        QVERIFY(loaded(chooser));
        QTRY_COMPARE_WITH_TIMEOUT(VersionChooserRows::shown(&chooser), shown, 5000);
        QCOMPARE(chooser.isEmptyShown(), shown.isEmpty());
        // The preselection works on the filtered rows: nothing in this list is recommended, so the
        // first row left is selected, or none if the filter leaves no row.
        QTRY_COMPARE_WITH_TIMEOUT(selected(chooser), shown.isEmpty() ? QString("none") : shown.first(), 5000);
    }

    void searchSelectsTheFirstMatchAndArrowsMoveThroughTheList()
    {
        VersionSelectWidget chooser;
        chooser.show();
        chooser.initialize(list("org.example.game"));
        QTRY_COMPARE_WITH_TIMEOUT(selected(chooser), QString("1.20.1"), 10000);
        // 1.19 is chosen on purpose, as the search below hides it and forces the selection to move
        // to the first match.
        QVERIFY(VersionChooserRows::choose(&chooser, "1.19"));
        QLineEdit* search = chooser.searchField();

        QTest::keyClicks(search, "1.20");
        QCOMPARE(VersionChooserRows::shown(&chooser), (QStringList{"1.20.1", "1.20"}));
        QCOMPARE(selected(chooser), QString("1.20.1"));
        QTest::keyClick(search, Qt::Key_Down);
        QCOMPARE(selected(chooser), QString("1.20"));
        // At the end of the list the key goes on to the field.
        QTest::keyClick(search, Qt::Key_Down);
        QCOMPARE(selected(chooser), QString("1.20"));
        // The first Up goes from 1.20 to 1.20.1; the second finds no row above and changes
        // nothing. The search text stays as typed, so the arrows never edit the field.
        QTest::keyClick(search, Qt::Key_Up);
        QTest::keyClick(search, Qt::Key_Up);
        QCOMPARE(selected(chooser), QString("1.20.1"));
        QCOMPARE(search->text(), QString("1.20"));

        // Clearing the search keeps the selection.
        search->selectAll();
        QTest::keyClick(search, Qt::Key_Delete);
        QCOMPARE(VersionChooserRows::shown(&chooser).size(), 3);
        QCOMPARE(selected(chooser), QString("1.20.1"));
    }

    void dialogBindsOnRunAndReturnsTheChoice_data()
    {
        QTest::addColumn<bool>("cancelable");
        QTest::newRow("cancelable") << true;
        QTest::newRow("not cancelable") << false;
    }
    void dialogBindsOnRunAndReturnsTheChoice()
    {
        QFETCH(bool, cancelable);
        VersionSelectDialog dialog(list("org.example.game"), "Choose Game Version", nullptr, cancelable);
        dialog.setCurrentVersion("1.20");
        QCOMPARE(dialog.windowTitle(), QString("Choose Game Version"));
        auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox");
        // The Cancel button exists in both cases and is merely disabled when the dialog may not be
        // cancelled.
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->isEnabled(), cancelable);
        QCOMPARE(buttons->button(QDialogButtonBox::Ok)->text(), QString("OK"));
        // Nothing is bound before the dialog runs.
        QVERIFY(!dialog.versionWidget()->list());

        bool boundWhenShown = false;
        ModalAnswerer answerer;
        // exec() blocks in its own event loop, so the answer has to be registered before it. The
        // callback declines with false until the dialog is the modal window and its load has
        // produced a selection; only then does it press OK.
        answerer.then([&](QWidget* modal) {
            if (modal != &dialog || selected(*dialog.versionWidget()) == "none")
                return false;
            // The result is kept in a flag and verified after exec(), because QVERIFY returns
            // without a value and does not fit a lambda that returns bool.
            boundWhenShown = dialog.versionWidget()->list() == list("org.example.game");
            dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
            return true;
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY(boundWhenShown);
        // The version set as current before the run is preselected ahead of the recommended
        // 1.20.1, so OK alone returns 1.20.
        QCOMPARE(dialog.selectedVersion()->descriptor(), QString("1.20"));
    }
};

// The test class is declared in a source file, so the moc output has to be included below it to
// give its Q_OBJECT code a home.
QUILL_TEST(VersionChooserTest)
#include "VersionChooserTest.moc"
