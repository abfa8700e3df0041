/*
 * Tests the language list in its settings page and in the setup wizard against a local translation
 * service. Most tests start the fixture, lay out two languages, make the model and then a page
 * over it. Picking a row changes the model's selection at once and may start a download, while the
 * stored language changes only on apply or when the wizard page validates. The regional standards
 * box is the exception and stores immediately. Clicks are sent to real views, so those tests first
 * wait for the window to be exposed.
 */
#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

#include "TestRegistry.h"
#include "translations/TranslationsFixture.h"
#include "ui/settings/LanguagePage.h"
#include "ui/settings/LanguageWizardPage.h"
#include "ui/settings/SetupWizard.h"
#include "ui/widgets/LanguageSelectionWidget.h"

namespace {
using Response = LoopbackHttpServer::Response;

// The entries belong to the contexts later tests look at: the main window's "Add", the wizard
// page's title and the wizard's Next button. An empty result means the compiler tool did not run.
QByteArray germanQm()
{
    return TranslationFiles::compiledQm({{"MainWindow", "Add", QString::fromUtf8("Hinzufügen")},
                                         {"LanguageWizardPage", "Language", "Sprache"},
                                         {"SetupWizard", "&Next >", "&Weiter >"}});
}

// Turns a language key into a model row by its distance from the start of the list, so the third
// language gives row 2. This relies on model rows following languages() in order, and the key has
// to be listed.
QModelIndex rowOf(TranslationsModel* model, const QString& key)
{
    return model->index(int(model->findLanguage(key) - model->languages().cbegin()), 0);
}

// Scrolls first because a row outside the visible area has no point that could be clicked. The
// event goes to the viewport, which is the widget that receives mouse input in an item view.
void clickRow(QTreeView* view, const QModelIndex& index)
{
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

// de and fr in the index; fr's file is in the folder, de's waits on the service.
void layOut(TranslationsFixture& fixture)
{
    fixture.service().addLanguage("de", germanQm());
    fixture.service().addLanguage("fr", germanQm());
    // Written after both languages are added, so the index file in the folder lists them both.
    fixture.write("index_v2.json", fixture.service().indexJson());
    fixture.write("ovx_fr.qm", TranslationFiles::compiledQm({{"MainWindow", "Add", "Ajouter"}}));
}

// Shows which translation is installed at the moment: "Add" without one, "Ajouter" for the local
// French file, "Hinzufügen" for the downloaded German one.
QString mainWindowAdd()
{
    return QCoreApplication::translate("MainWindow", "Add");
}
}  // namespace

// The language list of the settings dialog and of the setup wizard: picking takes effect at once, storing
// waits for the page.
class LanguagePagesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before all other tests here and stops them with a clear reason if the compiled
    // translations cannot be made; otherwise they would fail later while waiting for texts that
    // never come.
    void initTestCase() { QVERIFY2(!germanQm().isEmpty(), "lrelease makes the compiled fixtures"); }

    void theWidgetIsBuiltAsDescribed()
    {
        TranslationsFixture fixture;
        QVERIFY(fixture.start());
        layOut(fixture);
        LanguagePage page(fixture.makeModel(), fixture.settings());
        QCOMPARE(page.objectName(), QString("languagePage"));
        QCOMPARE(page.id(), QString("language-settings"));
        QCOMPARE(page.helpPage(), QString("Language-settings"));
        QCOMPARE(page.displayName(), QString("Language"));
        LanguageSelectionWidget* widget = page.selectionWidget();
        QVERIFY(widget->findChild<QVBoxLayout*>("verticalLayout"));
        QCOMPARE(widget->layout()->contentsMargins(), QMargins());
        QCOMPARE(widget->findChild<QTreeView*>("languageView"), widget->languageView());
        QCOMPARE(widget->findChild<QCheckBox*>("formatCheckbox")->text(), QString("Use system regional standards"));
        auto* label = widget->findChild<QLabel*>("helpUsLabel");
        // Its link goes to the desktop opener on the pool, not through Qt on this thread.
        QVERIFY(!label->openExternalLinks());
        QVERIFY(label->text().contains("<a href=\"https://"));
        QVERIFY(label->text().contains("Help us with translations!"));
    }

    void openingThePageShowsTheSelectedRowAndInstallsNothing()
    {
        TranslationsFixture fixture;
        QVERIFY(fixture.start());
        layOut(fixture);
        TranslationsModel* model = fixture.makeModel();
        LanguagePage page(model, fixture.settings());
        QCOMPARE(page.selectionWidget()->getSelectedLanguageKey(), QString("fr"));
        // French is the selected row and its file lies in the folder, yet the text is still
        // untranslated: showing the selection must not install it.
        QCOMPARE(mainWindowAdd(), QString("Add"));
        // Leaves time for an unwanted request to reach the service, since its absence cannot be
        // waited for directly.
        QTest::qWait(100);
        QCOMPARE(fixture.service().requestedPaths(), QStringList());
    }

    void aClickTakesEffectAndApplyStoresIt()
    {
        TranslationsFixture fixture;
        QVERIFY(fixture.start());
        layOut(fixture);
        TranslationsModel* model = fixture.makeModel();
        LanguagePage page(model, fixture.settings());
        page.resize(400, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        clickRow(page.selectionWidget()->languageView(), rowOf(model, "de"));
        QCOMPARE(model->selectedLanguage(), QString("de"));
        // The model has already switched to "de" while the setting still says "fr"; the two differ
        // until apply.
        QCOMPARE(fixture.settings()->get("Language").toString(), QString("fr"));
        // Its newest file is fetched and takes over.
        QTRY_COMPARE_WITH_TIMEOUT(mainWindowAdd(), QString::fromUtf8("Hinzufügen"), 10000);
        QVERIFY(fixture.service().requestedPaths().contains(fixture.service().basePath() + "de/ovx_de.qm"));
        QCOMPARE(fixture.settings()->get("Language").toString(), QString("fr"));
        QVERIFY(page.apply());
        QCOMPARE(fixture.settings()->get("Language").toString(), QString("de"));
    }

    void theRegionalStandardsAreStoredAtOnce()
    {
        TranslationsFixture fixture;
        QVERIFY(fixture.start());
        layOut(fixture);
        TranslationsModel* model = fixture.makeModel();
        // Selected explicitly so that the default locale belongs to French, which is what the last
        // comparison expects to get back.
        QVERIFY(fixture.select("fr"));
        LanguagePage page(model, fixture.settings());
        QCheckBox* box = page.selectionWidget()->formatCheckbox();
        QVERIFY(!box->isChecked());
        box->click();
        QCOMPARE(fixture.settings()->get("UseSystemLocale").toBool(), true);
        // A default-constructed QLocale reflects the application's default, so this shows that the
        // box changed it and not just the stored flag.
        QCOMPARE(QLocale(), QLocale::system());
        box->click();
        QCOMPARE(fixture.settings()->get("UseSystemLocale").toBool(), false);
        QCOMPARE(QLocale().name(), QString("fr_FR"));
    }

    void theListFollowsTheSettingAndNewRows()
    {
        TranslationsFixture fixture;
        QVERIFY(fixture.start());
        layOut(fixture);
        TranslationsModel* model = fixture.makeModel();
        // Both pages share one model and one settings object, but only the first is shown and
        // clicked. The second has to follow without being touched.
        LanguagePage first(model, fixture.settings());
        LanguagePage second(model, fixture.settings());
        first.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        clickRow(first.selectionWidget()->languageView(), rowOf(model, "de"));
        first.apply();
        QCOMPARE(second.selectionWidget()->getSelectedLanguageKey(), QString("de"));
        // Lets the German download finish before the request log is cleared, so that a late
        // request of this pick is not taken for one caused by the reload.
        QTRY_VERIFY_WITH_TIMEOUT(!model->isDownloadingTranslation(), 10000);

        // Rows the folder adds reset the model; the current row stays on the selection, nothing is picked anew.
        fixture.server()->clearLog();
        // Even an empty file gives the list a new row; its name supplies the key "aa".
        fixture.write("aa.po", "");
        model->reloadLocalFiles();
        QTRY_VERIFY_WITH_TIMEOUT(model->findLanguageAsOptional("aa"), 10000);
        QCOMPARE(first.selectionWidget()->getSelectedLanguageKey(), QString("de"));
        QCOMPARE(second.selectionWidget()->getSelectedLanguageKey(), QString("de"));
        QTest::qWait(100);
        QCOMPARE(fixture.service().requestedPaths(), QStringList());
        QCOMPARE(model->selectedLanguage(), QString("de"));
    }

    void theWizardPageStoresThePreselectedRow_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("written");
        QTest::newRow("listed") << "fr"
                                << "fr";
        // A stored language that is not in the list leaves no row preselected, so validating
        // writes an empty value in place of "zz". A null QString compares equal to an empty one.
        QTest::newRow("not listed: asked again next time") << "zz" << QString();
    }
    void theWizardPageStoresThePreselectedRow()
    {
        QFETCH(QString, stored);
        QFETCH(QString, written);
        TranslationsFixture fixture;
        QVERIFY(fixture.start());
        layOut(fixture);
        fixture.settings()->set("Language", stored);
        LanguageWizardPage page(fixture.makeModel(), fixture.settings());
        QCOMPARE(page.objectName(), QString("languagePage"));
        QVERIFY(page.wantsRefreshButton());
        // Nobody clicked a row and the page was never shown; validating stores whatever row was
        // preselected.
        QVERIFY(page.validatePage());
        QCOMPARE(fixture.settings()->get("Language").toString(), written);
    }

    void refreshFetchesTheIndexUnlessATranslationIsRunning()
    {
        TranslationsFixture fixture;
        QVERIFY(fixture.start());
        layOut(fixture);
        fixture.service().publishIndex();
        const QString dePath = fixture.service().basePath() + "de/ovx_de.qm";
        // The 400 ms delay keeps the German download running long enough for the second refresh to
        // fall into it. An immediate answer could end it before the check.
        fixture.server()->route("GET", dePath, Response::ok(germanQm()).delayed(400));
        TranslationsModel* model = fixture.makeModel();
        LanguageWizardPage page(model, fixture.settings());
        const QString indexPath = fixture.service().basePath() + "index_v2.json";
        page.refresh();
        QTRY_COMPARE_WITH_TIMEOUT(fixture.server()->requestCount(indexPath), 1, 10000);
        // The first index download has to be over, or the later check that none is running would
        // say nothing about the second refresh.
        QTRY_VERIFY_WITH_TIMEOUT(!model->isDownloadingIndex(), 10000);
        // While a translation downloads, a refresh sends nothing.
        model->updateLanguage("de");
        QVERIFY(model->isDownloadingTranslation());
        page.refresh();
        QVERIFY(!model->isDownloadingIndex());
        QTRY_VERIFY_WITH_TIMEOUT(!model->isDownloadingTranslation(), 10000);
        // Compared after the translation has finished, so it also shows that the refused refresh
        // was dropped and not queued: the count stays at 1.
        QCOMPARE(fixture.server()->requestCount(indexPath), 1);
    }

    void aPickInTheWizardRetranslatesIt()
    {
        TranslationsFixture fixture;
        QVERIFY(fixture.start());
        layOut(fixture);
        TranslationsModel* model = fixture.makeModel();
        SetupWizard wizard;
        auto* page = new LanguageWizardPage(model, fixture.settings(), &wizard);
        wizard.addPage(page);
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        QCOMPARE(page->title(), QString("Language"));
        QCOMPARE(page->subTitle(), QString("Select the language to use in Quillmere Launcher"));
        clickRow(page->selectionWidget()->languageView(), rowOf(model, "de"));
        // The title comes from the page's own context and the button text from the wizard's, so
        // the two waits show that both were retranslated. The file arrives by download, hence the
        // polling.
        QTRY_COMPARE_WITH_TIMEOUT(page->title(), QString("Sprache"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(wizard.button(QWizard::NextButton)->text(), QString("&Weiter >"), 10000);
        QCOMPARE(fixture.settings()->get("Language").toString(), QString("fr"));
        // Validating plays the part apply has in the settings page: until this call the setting
        // keeps "fr", although the wizard already speaks German.
        QVERIFY(page->validatePage());
        QCOMPARE(fixture.settings()->get("Language").toString(), QString("de"));
    }
};

QUILL_TEST(LanguagePagesTest)
#include "LanguagePagesTest.moc"
