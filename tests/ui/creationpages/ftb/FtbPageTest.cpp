/*
 * Checks the FTB page inside the new-instance dialog, with the pack service replaced by a loopback
 * server that the API address setting points to. init() builds the dialog but does not open the
 * page, so each test first serves its packs and only then selects the page, which starts the
 * loading. Tests then read the list, the version box and the suggested install task, and count
 * requests to see when the page loads again.
 */
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QTreeView>

#include "BrowserCatcher.h"
#include "NewInstanceDialogFixture.h"
#include "SkinImages.h"
#include "TestRegistry.h"
#include "modpacks/ftb/FTBPackInstallTask.h"
#include "modpacks/ftb/FTBUrls.h"
#include "settings/SettingsObject.h"
#include "ui/creationpages/ftb/FtbPage.h"
#include "ui/framework/PageContainer.h"
#include "ui/newinstance/NewInstanceDialog.h"

using Response = LoopbackHttpServer::Response;

namespace {
// Builds one pack as the service would describe it. Version ids are the pack id times 100 plus the
// position, so the third version of pack 2 gets 202. Plays equal the pack id, which lets a test
// fix the order by plays through its ids. Art is added only when a logo address is given, so other
// packs have no logo to fetch.
QJsonObject ftbPagePack(int id, const QString& name, const QStringList& versions, const QString& logoUrl = {})
{
    QJsonArray list;
    for (const QString& version : versions)
        list.append(QJsonObject{{"id", id * 100 + list.size()},
                                {"name", version},
                                {"type", "release"},
                                {"updated", 1},
                                {"specs", QJsonObject{{"id", 1}, {"minimum", 1}, {"recommended", 1}}}});
    QJsonArray art;
    if (!logoUrl.isEmpty())
        art.append(QJsonObject{{"id", 1},
                               {"url", logoUrl},
                               {"type", "square"},
                               {"width", 4},
                               {"height", 4},
                               {"compressed", false},
                               {"sha1", ""},
                               {"updated", 1}});
    return QJsonObject{{"id", id},
                       {"name", name},
                       {"synopsis", ""},
                       {"description", "Some **bold** text"},
                       {"type", "modpack"},
                       {"featured", false},
                       {"installs", 0},
                       {"plays", id},
                       {"updated", 1},
                       {"art", art},
                       {"authors", QJsonArray()},
                       {"versions", list},
                       {"tags", QJsonArray()}};
}

}  // namespace

// The FTB page of the new-instance dialog: when it loads the packs, how it searches, and which install it
// suggests for the chosen pack and version.
class FtbPageTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<NewInstanceDialogFixture> m_fixture;

    LoopbackHttpServer* server() { return m_fixture->server(); }
    FtbPage* page() const { return m_fixture->page<FtbPage>("ftb"); }
    // Finds a widget by its object name within the FTB page, so renaming it in the page's form
    // breaks the tests at run time and not at compile time.
    template <typename T>
    T* widget(const QString& name) const
    {
        return m_fixture->widget<T>("ftb", name);
    }
    QStringList shownNames() const { return NewInstanceDialogFixture::shownNames(widget<QTreeView>("packView")); }
    // The index holds only ids, in the order given, and each pack has its own address, so loading
    // two packs takes three requests. The delay applies to the packs but not to the index, which
    // leaves a moment when the index is known and the packs are still being fetched.
    void servePacks(const QList<QJsonObject>& packs, int delayMs = 0)
    {
        QJsonArray ids;
        for (const QJsonObject& pack : packs) {
            ids.append(pack.value("id"));
            server()->route("GET", QString("/ftb/modpack/%1").arg(pack.value("id").toInt()),
                            Response::ok(QJsonDocument(pack).toJson()).delayed(delayMs));
        }
        server()->route("GET", "/ftb/modpack/all", Response::ok(QJsonDocument(QJsonObject{{"packs", ids}}).toJson()));
    }
    bool openAndSelect(int row) { return m_fixture->openAndSelect("ftb", "packView", row); }
    // The caller owns the result; it is null when there is no such task to take.
    std::unique_ptr<FTB::PackInstallTask> suggested() const { return m_fixture->suggested<FTB::PackInstallTask>(); }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<NewInstanceDialogFixture>();
        QVERIFY(m_fixture->start("FTBPacks"));
        SettingsObject* settings = m_fixture->settings();
        // The setting has to be registered before it can be set, and both come before the dialog
        // so that the page asks the loopback server from its first request.
        FTB::apiUrlOverride.registerOn(*settings);
        FTB::apiUrlOverride.set(*settings, server()->url("/ftb").toString());
        m_fixture->makeStandardDialog();
        QVERIFY(page());
        QVERIFY(m_fixture->dialog->container()->getPage("import_ftb"));
    }
    void cleanup() { m_fixture.reset(); }

    void versionsAreOfferedNewestFirst()
    {
        // Served oldest first, so the order expected below can only come from the page turning it
        // round.
        servePacks({ftbPagePack(1, "Three Versions", {"1.0", "1.1", "1.2"})});
        QVERIFY(openAndSelect(0));
        auto* box = widget<QComboBox>("versionSelectionBox");
        QStringList offered;
        for (int i = 0; i < box->count(); ++i)
            offered << box->itemText(i);
        QCOMPARE(offered, (QStringList{"1.2", "1.1", "1.0"}));
        QCOMPARE(m_fixture->dialog->instName(), QString("Three Versions"));
        std::unique_ptr<FTB::PackInstallTask> first = suggested();
        QVERIFY(first);
        QCOMPARE(first->versionName(), QString("1.2"));
        QCOMPARE(first->pack().id, 1);
        // Index 2 is the oldest entry, 1.0. Changing the box must replace the earlier suggestion
        // with a task for that version.
        box->setCurrentIndex(2);
        std::unique_ptr<FTB::PackInstallTask> second = suggested();
        QVERIFY(second);
        QCOMPARE(second->versionName(), QString("1.0"));
        // Qt writes bold text as font weight 700, so finding it shows that the description's
        // Markdown was rendered and not shown raw.
        QVERIFY(widget<QTextBrowser>("packDescription")->toHtml().contains("font-weight:700"));
    }

    void theListIsLoadedOnceUnlessAborted()
    {
        servePacks({ftbPagePack(1, "A", {"1"}), ftbPagePack(2, "B", {"1"})}, 200);
        m_fixture->dialog->container()->selectPage("ftb");
        // A request for a pack proves that the index has been answered. With the 200 ms delay the
        // packs are still outstanding when the page is left.
        QTRY_VERIFY_WITH_TIMEOUT(server()->requestCount("/ftb/modpack/1") == 1, 5000);
        // Leaving while packs are fetched stops the fetching; coming back starts over.
        m_fixture->dialog->container()->selectPage("import");
        m_fixture->dialog->container()->selectPage("ftb");
        QTRY_COMPARE_WITH_TIMEOUT(shownNames().size(), 2, 5000);
        // One index request for the visit that was cut short and one for the return.
        QCOMPARE(server()->requestCount("/ftb/modpack/all"), 2);
        m_fixture->dialog->container()->selectPage("import");
        m_fixture->dialog->container()->selectPage("ftb");
        // The list is complete now, so another visit must not ask again; the wait gives a third
        // request time to arrive.
        QTest::qWait(100);
        QCOMPARE(server()->requestCount("/ftb/modpack/all"), 2);
    }

    void returnFiltersWithoutConfirming()
    {
        servePacks({ftbPagePack(1, "Sky", {"1"}), ftbPagePack(2, "Other", {"1"})});
        QVERIFY(openAndSelect(0));
        QSignalSpy accepted(m_fixture->dialog.get(), &QDialog::accepted);
        auto* search = widget<QLineEdit>("searchEdit");
        search->setFocus();
        // In a dialog, Return in a line edit goes on to the default button unless it is consumed,
        // which here would confirm the dialog in the middle of a search.
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(accepted.size(), 0);
        // Spaces around the term and the case of its letters don't affect the match, so this finds
        // Sky. The getter still returns the term exactly as it was set.
        page()->setSearchTerm("  sky ");
        QCOMPARE(shownNames(), QStringList{"Sky"});
        QCOMPARE(page()->getSerachTerm(), QString("  sky "));
    }

    void sortTextsChooseTheOrder()
    {
        // Plays follow the ids.
        servePacks({ftbPagePack(3, "Pack 10", {"1"}), ftbPagePack(1, "Apex", {"1"}), ftbPagePack(2, "Pack 9", {"1"})});
        m_fixture->dialog->container()->selectPage("ftb");
        QTRY_COMPARE_WITH_TIMEOUT(shownNames().size(), 3, 5000);
        auto* sort = widget<QComboBox>("sortByBox");
        QCOMPARE(sort->currentText(), QString("Sort by Plays"));
        // Plays are 3, 2 and 1 in this order, so the most played pack comes first.
        QCOMPARE(shownNames(), (QStringList{"Pack 10", "Pack 9", "Apex"}));
        sort->setCurrentText("Sort by Name");
        // Numbers in names compare by value: 9 comes before 10, where a plain text comparison
        // would put Pack 10 first.
        QCOMPARE(shownNames(), (QStringList{"Apex", "Pack 9", "Pack 10"}));
        // Calls the slot by name with a text the box does not offer. An unknown text falls back to
        // the order by plays.
        QMetaObject::invokeMethod(page(), "onSortingSelectionChanged", Q_ARG(QString, "Sort by Colour"));
        QCOMPARE(shownNames(), (QStringList{"Pack 10", "Pack 9", "Apex"}));
    }

    void thePackLogoBecomesTheIcon()
    {
        const QByteArray png = SkinImages::png(SkinImages::filled(4, 4, Qt::green));
        server()->route("GET", "/img/sky.png", Response::ok(png));
        servePacks({ftbPagePack(1, "Sky!", {"1"}, server()->url("/img/sky.png").toString())});
        QVERIFY(openAndSelect(0));
        QTRY_VERIFY_WITH_TIMEOUT(server()->requestCount("/img/sky.png") >= 1, 5000);
        // The server counts the request before the page has handled the reply, so some more time
        // is needed for the image to be stored.
        QTest::qWait(200);
        // Once the logo is there, a new suggestion takes it.
        QMetaObject::invokeMethod(page(), "onVersionSelectionChanged", Q_ARG(QString, "1"));
        m_fixture->dialog->accept();
        // Accepting the dialog is what installs the icon. Its key is ftb_ and the pack's name in
        // lower case without the punctuation, so Sky! becomes ftb_sky.
        QTRY_VERIFY(QFile::exists(m_fixture->iconsDir.filePath("icons/ftb_sky.png")));
        QCOMPARE(m_fixture->dialog->iconKey(), QString("ftb_sky"));
    }

    void onlyWebLinksOpen()
    {
        // Catching file links as well makes a wrong opening show up in the list, which must hold
        // the web address alone.
        BrowserCatcher catcher({"https", "file"});
        auto* browser = widget<QTextBrowser>("packDescription");
        emit browser->anchorClicked(QUrl("file:///etc/passwd"));
        emit browser->anchorClicked(QUrl("https://example.org/pack"));
        QCOMPARE(catcher.opened, QList<QUrl>{QUrl("https://example.org/pack")});
    }
};

QUILL_TEST(FtbPageTest)
#include "FtbPageTest.moc"
