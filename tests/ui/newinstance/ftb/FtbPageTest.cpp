/*
 * Runs the FTB page inside a real dialog while a loopback HTTP server plays the pack service.
 * servePacks() sets up the replies, openAndSelect() shows the page and picks a row once it has
 * loaded, and suggested() takes the install task that results. Replies must be in place before the
 * page is selected, because selecting it starts the loading. init() points the API address at the
 * server before it builds the dialog.
 */
#include <QBuffer>
#include <QComboBox>
#include <QDesktopServices>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTreeView>

#include "InstanceFixture.h"
#include "NetTestFixture.h"
#include "TestRegistry.h"
#include "instances/IconList.h"
#include "meta/MetaContext.h"
#include "modpacks/ftb/FTBPackInstallTask.h"
#include "modpacks/ftb/FTBUrls.h"
#include "net/HttpMetaCache.h"
#include "settings/SettingsObject.h"
#include "ui/framework/PageContainer.h"
#include "ui/newinstance/NewInstanceDialog.h"
#include "ui/newinstance/ftb/FtbPage.h"

using Response = LoopbackHttpServer::Response;

namespace {
// Builds the reply for one pack. Versions keep the order given and get ids from the pack id times
// 100 plus their position, so pack 1 with three versions has 100, 101 and 102.
QJsonObject ftbPagePack(int id, const QString& name, const QStringList& versions, const QString& logoUrl = {})
{
    QJsonArray list;
    for (const QString& version : versions)
        list.append(QJsonObject{{"id", id * 100 + list.size()},
                                {"name", version},
                                {"type", "release"},
                                {"updated", 1},
                                {"specs", QJsonObject{{"id", 1}, {"minimum", 1}, {"recommended", 1}}}});
    // Stays an empty array when no logo address is given, so such a pack has no picture to fetch.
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

// Records the links the page hands to the desktop.
class FtbLinkCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    // Qt calls this by its name, as given to setUrlHandler(), so it has to remain a slot called
    // "open".
    void open(const QUrl& url) { opened << url; }
};
}  // namespace

// The FTB page of the new-instance dialog: when it loads the packs, how it searches, and which install it
// suggests for the chosen pack and version.
class FtbPageTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<NetTestFixture> m_net;
    std::unique_ptr<InstanceFixture> m_data;
    std::unique_ptr<Meta::Context> m_metadata;
    QTemporaryDir m_iconsDir;
    std::unique_ptr<IconList> m_icons;
    // Built from the icon list, settings, metadata and network context above, so it is the first
    // to go in cleanup().
    std::unique_ptr<NewInstanceDialog> m_dialog;

    LoopbackHttpServer* server() { return m_net->server(); }
    // Null if the dialog has no page with this id or it is of another type. init() checks that
    // once, so the tests can use the result directly.
    FtbPage* page() const { return dynamic_cast<FtbPage*>(m_dialog->container()->getPage("ftb")); }
    template <typename T>
    T* widget(const QString& name) const
    {
        return page()->findChild<T*>(name);
    }
    // Reads the model the view is showing, so the names come back filtered and sorted as the user
    // sees them.
    QStringList shownNames() const
    {
        auto* view = widget<QTreeView>("packView");
        QStringList names;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            names << view->model()->index(row, 0).data().toString();
        return names;
    }
    // The list holds ids alone, and each pack has its own address. The delay applies to the packs,
    // not to the list, which lets a test leave the page while packs are still on their way.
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
    bool openAndSelect(int row)
    {
        m_dialog->container()->selectPage("ftb");
        auto* view = widget<QTreeView>("packView");
        // Loading is asynchronous, so the row may not exist yet. Gives up after five seconds and
        // returns false, which the caller must check.
        if (!QTest::qWaitFor([view, row] { return view->model()->rowCount() > row; }, 5000))
            return false;
        view->setCurrentIndex(view->model()->index(row, 0));
        return true;
    }
    // Takes the task out of the dialog, so a further call needs a new suggestion first. A task of
    // another kind is deleted and null is returned.
    std::unique_ptr<FTB::PackInstallTask> suggested() const
    {
        std::unique_ptr<InstanceTask> task(m_dialog->extractTask());
        if (!dynamic_cast<FTB::PackInstallTask*>(task.get()))
            return nullptr;
        // The type was checked above, so the cast is sound, and release() leaves the new pointer
        // as the sole owner.
        return std::unique_ptr<FTB::PackInstallTask>(static_cast<FTB::PackInstallTask*>(task.release()));
    }

private Q_SLOTS:
    void init()
    {
        m_net = std::make_unique<NetTestFixture>();
        QVERIFY(m_net->start());
        m_net->useCache();
        // The cache has no folder for pack files until this name is registered, so it comes before
        // the dialog and its page exist.
        m_net->cache()->addBase("FTBPacks", m_net->dir()->filePath("cache/FTBPacks"));
        m_data = std::make_unique<InstanceFixture>();
        SettingsObject* settings = m_data->globalSettings();
        settings->registerSetting("NewInstanceGeometry", "");
        FTB::apiUrlOverride.registerOn(*settings);
        // Set before the page can send a request, so that pack requests go to the local server.
        FTB::apiUrlOverride.set(*settings, server()->url("/ftb").toString());
        m_metadata = std::make_unique<Meta::Context>(*m_net->context());
        m_icons = std::make_unique<IconList>(IconList::builtInFolders(), m_iconsDir.filePath("icons"));
        m_dialog = std::make_unique<NewInstanceDialog>(
            InstanceDialogServices{nullptr, m_icons.get(), settings},
            NewInstancePages::standard(0, *m_net->context(), *m_metadata, nullptr, nullptr, settings), QString());
        QVERIFY(page());
        QVERIFY(m_dialog->container()->getPage("import_ftb"));
    }
    void cleanup()
    {
        // The reverse of the order in init(): each object goes before the ones it was built from.
        m_dialog.reset();
        m_icons.reset();
        m_metadata.reset();
        m_data.reset();
        m_net.reset();
    }

    void versionsAreOfferedNewestFirst()
    {
        // Served oldest first, so the page has to turn the order round to pass.
        servePacks({ftbPagePack(1, "Three Versions", {"1.0", "1.1", "1.2"})});
        QVERIFY(openAndSelect(0));
        auto* box = widget<QComboBox>("versionSelectionBox");
        QStringList offered;
        for (int i = 0; i < box->count(); ++i)
            offered << box->itemText(i);
        QCOMPARE(offered, (QStringList{"1.2", "1.1", "1.0"}));
        QCOMPARE(m_dialog->instName(), QString("Three Versions"));
        std::unique_ptr<FTB::PackInstallTask> first = suggested();
        QVERIFY(first);
        QCOMPARE(first->versionName(), QString("1.2"));
        QCOMPARE(first->pack().id, 1);
        // Index 2 is the oldest version, "1.0". Changing the choice must make a new suggestion,
        // since the first task has already been taken.
        box->setCurrentIndex(2);
        std::unique_ptr<FTB::PackInstallTask> second = suggested();
        QVERIFY(second);
        QCOMPARE(second->versionName(), QString("1.0"));
        // The description is served with ** marks. Bold text comes out of toHtml() as weight 700,
        // which shows that the marks were rendered.
        QVERIFY(widget<QTextBrowser>("packDescription")->toHtml().contains("font-weight:700"));
    }

    void theListIsLoadedOnceUnlessAborted()
    {
        // The 200 ms delay leaves time to switch pages after the first pack is requested but
        // before it arrives.
        servePacks({ftbPagePack(1, "A", {"1"}), ftbPagePack(2, "B", {"1"})}, 200);
        m_dialog->container()->selectPage("ftb");
        QTRY_VERIFY_WITH_TIMEOUT(server()->requestCount("/ftb/modpack/1") == 1, 5000);
        // Leaving while packs are fetched stops the fetching; coming back starts over.
        m_dialog->container()->selectPage("import");
        m_dialog->container()->selectPage("ftb");
        QTRY_COMPARE_WITH_TIMEOUT(shownNames().size(), 2, 5000);
        // One request for the load that was stopped and one for the load that completed.
        QCOMPARE(server()->requestCount("/ftb/modpack/all"), 2);
        m_dialog->container()->selectPage("import");
        m_dialog->container()->selectPage("ftb");
        // Gives an unwanted third request time to reach the server. A finished list is kept, so
        // the count stays at 2.
        QTest::qWait(100);
        QCOMPARE(server()->requestCount("/ftb/modpack/all"), 2);
    }

    void returnFiltersWithoutConfirming()
    {
        servePacks({ftbPagePack(1, "Sky", {"1"}), ftbPagePack(2, "Other", {"1"})});
        // A pack is selected first so that there is something to accept; otherwise a Return that
        // reached the OK button could go unnoticed.
        QVERIFY(openAndSelect(0));
        QSignalSpy accepted(m_dialog.get(), &QDialog::accepted);
        auto* search = widget<QLineEdit>("searchEdit");
        search->setFocus();
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(accepted.size(), 0);
        // Filtering trims the term and ignores case, so this finds "Sky", but the term itself is
        // handed back with its spaces.
        page()->setSearchTerm("  sky ");
        QCOMPARE(shownNames(), QStringList{"Sky"});
        QCOMPARE(page()->getSerachTerm(), QString("  sky "));
    }

    void sortTextsChooseTheOrder()
    {
        // Plays follow the ids.
        servePacks({ftbPagePack(3, "Pack 10", {"1"}), ftbPagePack(1, "Apex", {"1"}), ftbPagePack(2, "Pack 9", {"1"})});
        m_dialog->container()->selectPage("ftb");
        QTRY_COMPARE_WITH_TIMEOUT(shownNames().size(), 3, 5000);
        auto* sort = widget<QComboBox>("sortByBox");
        QCOMPARE(sort->currentText(), QString("Sort by Plays"));
        // Most plays first: 3, 2, 1.
        QCOMPARE(shownNames(), (QStringList{"Pack 10", "Pack 9", "Apex"}));
        sort->setCurrentText("Sort by Name");
        // Numbers in names compare by value, so "Pack 9" comes before "Pack 10", which plain text
        // order would reverse.
        QCOMPARE(shownNames(), (QStringList{"Apex", "Pack 9", "Pack 10"}));
        // A text that names no known order falls back to sorting by plays.
        QMetaObject::invokeMethod(page(), "onSortingSelectionChanged", Q_ARG(QString, "Sort by Colour"));
        QCOMPARE(shownNames(), (QStringList{"Pack 10", "Pack 9", "Apex"}));
    }

    void thePackLogoBecomesTheIcon()
    {
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(Qt::green);
        QByteArray png;
        QBuffer buffer(&png);
        image.save(&buffer, "PNG");
        server()->route("GET", "/img/sky.png", Response::ok(png));
        servePacks({ftbPagePack(1, "Sky!", {"1"}, server()->url("/img/sky.png").toString())});
        QVERIFY(openAndSelect(0));
        QTRY_VERIFY_WITH_TIMEOUT(server()->requestCount("/img/sky.png") >= 1, 5000);
        // The count shows that the request arrived, not that the page has the picture, so the
        // reply gets a little more time.
        QTest::qWait(200);
        // Once the logo is there, a new suggestion takes it.
        QMetaObject::invokeMethod(page(), "onVersionSelectionChanged", Q_ARG(QString, "1"));
        m_dialog->accept();
        // The pack name "Sky!" becomes "ftb_sky": lower case, with the mark dropped and a prefix
        // added. There is no wait here, so the file must exist by the time accept() returns.
        QVERIFY(QFile::exists(m_iconsDir.filePath("icons/ftb_sky.png")));
        QCOMPARE(m_dialog->iconKey(), QString("ftb_sky"));
    }

    void onlyWebLinksOpen()
    {
        FtbLinkCatcher catcher;
        // Both schemes are caught, so a file link that got through would be recorded here instead
        // of opening on the desktop.
        QDesktopServices::setUrlHandler("https", &catcher, "open");
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        auto* browser = widget<QTextBrowser>("packDescription");
        emit browser->anchorClicked(QUrl("file:///etc/passwd"));
        emit browser->anchorClicked(QUrl("https://example.org/pack"));
        // Handlers are removed before the comparison because a failed QCOMPARE returns at once,
        // which would leave them pointing at a destroyed catcher.
        QDesktopServices::unsetUrlHandler("https");
        QDesktopServices::unsetUrlHandler("file");
        QCOMPARE(catcher.opened, QList<QUrl>{QUrl("https://example.org/pack")});
    }
};

QUILL_TEST(FtbPageTest)
#include "FtbPageTest.moc"
