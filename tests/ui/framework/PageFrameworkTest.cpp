/*
 * Puts fake pages into PageContainer and PageDialog and checks selection, listing, header text,
 * help, closing and stored geometry. The pages write their apply, open, close and retranslate
 * calls to one shared log, which lets a test compare the order of calls across pages. The log is
 * cleared before each test, and again after setup where only later calls matter, because building
 * a container already opens a page. FixedProvider supplies the pages, and the tests reach them
 * again through the container.
 */
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "FixtureSettings.h"
#include "TestRegistry.h"
#include "base/BuildConfig.h"
#include "settings/INISettingsObject.h"
#include "ui/framework/BasePage.h"
#include "ui/framework/GenericPageProvider.h"
#include "ui/framework/PageContainer.h"
#include "ui/framework/PageDialog.h"
#include "ui/framework/ScreenFit.h"

namespace {
// Records what happens to pages, in order, across all pages of a test.
QStringList& pageLog()
{
    // The static local lives as long as the process, so entries would carry over into the next
    // test if init() did not clear them.
    static QStringList log;
    return log;
}

class FakePage : public QWidget, public BasePage
{
public:
    explicit FakePage(const QString& id, bool display = true, bool accepts = true, const QString& help = QString())
        : m_display(display), m_accepts(accepts), m_id(id), m_help(help)
    {}
    QString id() const override { return m_id; }
    QString displayName() const override { return m_id.toUpper(); }
    QIcon icon() const override { return QIcon(); }
    // The call is logged before the answer is given, so a refused attempt shows up in the log too.
    bool apply() override
    {
        pageLog().append("apply " + m_id);
        return m_accepts;
    }
    bool shouldDisplay() const override { return m_display; }
    QString helpPage() const override { return m_help; }
    void openedImpl() override { pageLog().append("open " + m_id); }
    void closedImpl() override { pageLog().append("close " + m_id); }
    void retranslate() override { pageLog().append("retranslate " + m_id); }

    // These two are public so that a test can change a page's answers after the container has
    // taken it. In the tests a changed m_display is followed by refreshContainer(), which updates
    // the list.
    bool m_display;
    bool m_accepts;

private:
    QString m_id;
    QString m_help;
};

// Hands out prepared pages once.
class FixedProvider final : public BasePageProvider
{
public:
    explicit FixedProvider(QList<BasePage*> pages) : m_pages(std::move(pages)) {}
    // The exchange leaves the provider empty, so a second call returns no pages and the same
    // pointers cannot end up with two owners.
    QList<BasePage*> getPages() override { return std::exchange(m_pages, {}); }
    QString dialogTitle() const override { return "Test Settings"; }

private:
    QList<BasePage*> m_pages;
};

// Records URLs but does not register itself: a test has to set it as handler and unset it again
// while it is still alive. The slot is looked up by name.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

FakePage* fake(BasePage* page)
{
    // BasePage is the second base of FakePage, so the cast may have to adjust the address. It is
    // unchecked and valid only for pages created as FakePage.
    return static_cast<FakePage*>(page);
}

// addPage() is given nothing but a type, so these classes fix the id in a default constructor.
class DefaultPage : public FakePage
{
public:
    DefaultPage() : FakePage("first") {}
};
class SecondPage : public FakePage
{
public:
    SecondPage() : FakePage("second") {}
};
}  // namespace

class PageFrameworkTest : public QObject
{
    Q_OBJECT
private:
    // The header is recognised by its bold font, as the first such label among the children, and
    // the result is null if there is none. A page holding a bold label of its own could be taken
    // for it.
    QLabel* header(PageContainer& container)
    {
        for (auto* label : container.findChildren<QLabel*>()) {
            if (label->font().bold())
                return label;
        }
        return nullptr;
    }
    // Reads the names from the view's model and not from the pages, so hidden pages do not appear.
    // They are in upper case because FakePage derives its display name that way.
    QStringList listed(PageContainer& container)
    {
        QStringList names;
        auto* model = container.findChild<QListView*>()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            names.append(model->index(row, 0).data().toString());
        return names;
    }

private Q_SLOTS:
    void init() { pageLog().clear(); }

    void genericProviderMakesFreshPages()
    {
        GenericPageProvider provider("Settings");
        provider.addPage<DefaultPage>();
        provider.addPage<SecondPage>();
        QCOMPARE(provider.dialogTitle(), QString("Settings"));
        const QList<BasePage*> first = provider.getPages();
        const QList<BasePage*> second = provider.getPages();
        QCOMPARE(first.size(), 2);
        QCOMPARE(first[0]->id(), QString("first"));
        QCOMPARE(first[1]->id(), QString("second"));
        QVERIFY(first[0] != second[0]);
        // No container takes these pages over, so the test deletes both sets itself.
        qDeleteAll(first);
        qDeleteAll(second);
    }

    void defaultSelection_data()
    {
        QTest::addColumn<QString>("defaultId");
        QTest::addColumn<QString>("selected");
        QTest::newRow("known id") << "c"
                                  << "c";
        QTest::newRow("unknown id selects the first listed page") << "nope"
                                                                  << "b";
        // The page exists here but is not displayed, which is treated like an unknown id.
        QTest::newRow("hidden page selects the first listed page") << "a"
                                                                   << "b";
        QTest::newRow("empty id") << ""
                                  << "b";
    }
    void defaultSelection()
    {
        QFETCH(QString, defaultId);
        QFETCH(QString, selected);
        FixedProvider provider({new FakePage("a", false), new FakePage("b"), new FakePage("c")});
        PageContainer container(&provider, defaultId);
        QCOMPARE(container.selectedPage()->id(), selected);
        // The initial page is really opened during construction, not just marked as current.
        QVERIFY(container.selectedPage()->isOpened);
        QCOMPARE(header(container)->text(), selected.toUpper());
        QCOMPARE(listed(container), QStringList({"B", "C"}));
        // Every page is kept, listed or not.
        QCOMPARE(container.getPages().size(), 3);
        QCOMPARE(container.getPage("a")->id(), QString("a"));
        QCOMPARE(container.getPage("zzz"), nullptr);
        QCOMPARE(container.getPages()[2]->stackIndex, 3);  // index 0 is the empty placeholder
        // listIndex counts hidden pages as well: a is 0, b is 1 and c is 2, although c stands in
        // the second visible row.
        QCOMPARE(container.getPages()[2]->listIndex, 2);
    }

    void switchingPagesClosesBeforeOpening()
    {
        FixedProvider provider({new FakePage("a"), new FakePage("b")});
        PageContainer container(&provider, "a");
        QList<std::pair<BasePage*, BasePage*>> changed;
        connect(
            &container, &PageContainer::selectedPageChanged, this,
            [&changed](BasePage* previous, BasePage* selected) { changed.append(std::make_pair(previous, selected)); });
        // Drops the entry logged when page a was opened during construction.
        pageLog().clear();
        QVERIFY(container.selectPage("b"));
        QCOMPARE(pageLog(), QStringList({"close a", "open b"}));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0].first, container.getPage("a"));
        QCOMPARE(changed[0].second, container.getPage("b"));
        QVERIFY(!container.getPage("a")->isOpened);
    }

    void noListedPage()
    {
        FixedProvider provider({new FakePage("a", false)});
        PageContainer container(&provider, "a");
        QCOMPARE(container.selectedPage(), nullptr);
        // A page that is not displayed cannot be selected by id either, even though the container
        // knows it.
        QVERIFY(!container.selectPage("a"));
        QCOMPARE(header(container)->text(), QString());
    }

    void refreshFollowsShouldDisplay()
    {
        FixedProvider provider({new FakePage("a"), new FakePage("b", false), new FakePage("c")});
        PageContainer container(&provider, "a");
        auto* a = fake(container.getPage("a"));
        auto* b = fake(container.getPage("b"));
        // Changing the flag does nothing to the list by itself; the refresh asks each page again.
        // The selection stays on a although a row was inserted below it.
        b->m_display = true;
        container.refreshContainer();
        QCOMPARE(listed(container), QStringList({"A", "B", "C"}));
        QCOMPARE(container.selectedPage(), a);

        QVERIFY(container.selectPage("c"));
        // Hiding the selected page makes the refresh fall back to the first listed page and open
        // it.
        fake(container.getPage("c"))->m_display = false;
        container.refreshContainer();
        QCOMPARE(listed(container), QStringList({"A", "B"}));
        QCOMPARE(container.selectedPage(), a);
        QVERIFY(a->isOpened);
    }

    void selectingNothingShowsPlaceholder()
    {
        FixedProvider provider({new FakePage("a")});
        PageContainer container(&provider, "a");
        QList<std::pair<BasePage*, BasePage*>> changed;
        connect(
            &container, &PageContainer::selectedPageChanged, this,
            [&changed](BasePage* previous, BasePage* selected) { changed.append(std::make_pair(previous, selected)); });
        // An invalid index clears the selection through the view. The page is closed and the
        // signal carries null as the new page.
        container.findChild<QListView*>()->setCurrentIndex(QModelIndex());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0].first, container.getPage("a"));
        QCOMPARE(changed[0].second, nullptr);
        QCOMPARE(container.selectedPage(), nullptr);
        QCOMPARE(header(container)->text(), QString());
        QVERIFY(!container.getPage("a")->isOpened);
    }

    void headerExtra()
    {
        FixedProvider provider({new FakePage("a"), new FakePage("b")});
        PageContainer container(&provider, "a");
        // The extra text of a page that is not selected must not reach the header, which belongs
        // to a.
        container.getPage("b")->updateHeaderExtra("b", " (3 installed)");
        QCOMPARE(header(container)->text(), QString("A"));
        container.getPage("a")->updateHeaderExtra("a", " (3 installed)");
        QCOMPARE(header(container)->text(), QString("A (3 installed)"));
        // Retranslating rebuilds the header from the display name, which drops the extra text
        // until a page sets it again. Pages that are not selected are retranslated as well.
        container.retranslate();
        QCOMPARE(header(container)->text(), QString("A"));
        QCOMPARE(pageLog().filter("retranslate"), QStringList({"retranslate a", "retranslate b"}));
    }

    void helpOpensTheHelpPage()
    {
        UrlCatcher catcher;
        // Both web schemes are caught, so the test does not depend on which one the template uses.
        QDesktopServices::setUrlHandler("https", &catcher, "open");
        QDesktopServices::setUrlHandler("http", &catcher, "open");
        FixedProvider provider({new FakePage("a", true, true, "Proxy-settings"), new FakePage("b")});
        PageContainer container(&provider, "a");
        container.help();
        container.selectPage("b");
        // Page b names no help page, so this second call opens nothing and the count stays at one.
        container.help();
        // The handlers are removed before the comparisons, because a failing QCOMPARE returns at
        // once and would leave them pointing at a destroyed catcher.
        QDesktopServices::unsetUrlHandler("https");
        QDesktopServices::unsetUrlHandler("http");
        QCOMPARE(catcher.urls.size(), 1);
        // replace() changes the string in place, so it works on a copy and leaves the template in
        // BuildConfig as it was.
        QString expected = BuildConfig.helpUrlTemplate;
        QCOMPARE(catcher.urls[0], QUrl(expected.replace("%1", "Proxy-settings")));
        QVERIFY(catcher.urls[0].toString().endsWith("/wiki/help-pages/Proxy-settings"));
    }

    void nullIconTakesTheSameRoom()
    {
        FixedProvider provider({new FakePage("a")});
        PageContainer container(&provider, "a");
        const QIcon icon =
            container.findChild<QListView*>()->model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>();
        QVERIFY(!icon.isNull());
        const QImage image = icon.pixmap(48, 48).toImage();
        QCOMPARE(image.size(), QSize(48, 48));
        // The pixel in the middle is fully transparent: the row holds a blank picture of full
        // size, not a null icon.
        QCOMPARE(qAlpha(image.pixel(24, 24)), 0);
    }

    void prepareToCloseStopsAtRefusal()
    {
        FixedProvider provider({new FakePage("a"), new FakePage("b", true, false), new FakePage("c")});
        PageContainer container(&provider, "a");
        pageLog().clear();
        QVERIFY(!container.prepareToClose());
        // The refusal by b ends the round, so c is not asked. What a has already applied is not
        // taken back, and the selected page stays open.
        QCOMPARE(pageLog(), QStringList({"apply a", "apply b"}));
        QVERIFY(container.selectedPage()->isOpened);

        fake(container.getPage("b"))->m_accepts = true;
        pageLog().clear();
        QVERIFY(container.prepareToClose());
        // Closing comes after every page has accepted, and it concerns only the selected page, the
        // one that was open.
        QCOMPARE(pageLog(), QStringList({"apply a", "apply b", "apply c", "close a"}));
        QCOMPARE(container.selectedPage()->id(), QString("a"));
        // Saving works again after the container was prepared to close; the pages are still there.
        QVERIFY(container.saveAll());
    }

    void requestCloseGoesToTheHost()
    {
        // Only requestClose() matters in this host. The increment comes before the comparison, so
        // it counts the call and agrees from the first one on.
        struct Host : BasePageContainer
        {
            bool selectPage(QString) override { return false; }
            BasePage* selectedPage() const override { return nullptr; }
            void refreshContainer() override {}
            bool requestClose() override { return ++requests > 0; }
            int requests = 0;
        } host;
        FixedProvider provider({new FakePage("a")});
        PageContainer container(&provider, "a");
        // Without a host there is nobody to pass the request to, and it is refused.
        QVERIFY(!container.requestClose());
        container.setParentContainer(&host);
        QVERIFY(container.requestClose());
        QCOMPARE(host.requests, 1);
        // The page still refers to the container it sits in, not to the host above it.
        QCOMPARE(container.getPage("a")->m_container, &container);
    }

    void dialogRefusingPageKeepsItOpen()
    {
        QTemporaryDir dir;
        INISettingsObject settings(dir.filePath("settings.cfg"), readFixtureSettings(dir.filePath("settings.cfg")));
        // The empty default means that no geometry is stored yet, so the dialog picks its opening
        // size itself.
        settings.registerSetting("PagedGeometry", "");
        FixedProvider provider({new FakePage("a"), new FakePage("b", true, false), new FakePage("c")});
        PageDialog dialog(&provider, "nope", nullptr, &settings);
        QCOMPARE(dialog.windowTitle(), QString("Test Settings"));
        QCOMPARE(dialog.container()->selectedPage()->id(), QString("a"));
        // Without a stored geometry it opens wide enough for the settings pages, not at the pages' hint.
        QCOMPARE(dialog.size(), ScreenFit::fittedFor(&dialog, QSize(760, 700)));
        QSignalSpy applied(&dialog, &PageDialog::applied);
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.show();
        pageLog().clear();

        auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        QCOMPARE(ok->text(), QString("&OK"));
        // Page b refuses, so OK has no effect beyond the apply calls: no signal is emitted, no
        // page is closed and no geometry is stored.
        ok->click();
        QVERIFY(dialog.isVisible());
        QCOMPARE(pageLog(), QStringList({"apply a", "apply b"}));
        QCOMPARE(applied.size(), 0);
        QCOMPARE(finished.size(), 0);
        QCOMPARE(settings.get("PagedGeometry").toString(), QString());

        pageLog().clear();
        // Closing the window asks the pages just as OK does, and the refusal makes close() return
        // false.
        QVERIFY(!dialog.close());
        QVERIFY(dialog.isVisible());
        QCOMPARE(pageLog(), QStringList({"apply a", "apply b"}));

        fake(dialog.container()->getPage("b"))->m_accepts = true;
        // The size differs from the opening size, so finding it again in the next dialog proves
        // that it came from the settings.
        dialog.resize(640, 480);
        ok->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(applied.size(), 1);
        // The geometry is kept in the settings as Base64 text, since it is binary data.
        const QByteArray geometry = QByteArray::fromBase64(settings.get("PagedGeometry").toString().toUtf8());
        QVERIFY(!geometry.isEmpty());

        // A new dialog comes back with the stored geometry.
        FixedProvider again({new FakePage("a")});
        PageDialog restored(&again, "a", nullptr, &settings);
        QCOMPARE(restored.size(), QSize(640, 480));
    }

    void dialogCancelAppliesNothing()
    {
        QTemporaryDir dir;
        INISettingsObject settings(dir.filePath("settings.cfg"), readFixtureSettings(dir.filePath("settings.cfg")));
        // A stored value that is no saved geometry must not keep the dialog from opening, and
        // cancelling leaves it untouched.
        settings.registerSetting("PagedGeometry", "not base64 at all!");
        FixedProvider provider({new FakePage("a"), new FakePage("b")});
        PageDialog dialog(&provider, "b", nullptr, &settings);
        QSignalSpy applied(&dialog, &PageDialog::applied);
        dialog.show();
        pageLog().clear();
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // The empty log shows that Cancel neither applies the pages nor reports the open one as
        // closed.
        QCOMPARE(pageLog(), QStringList());
        QCOMPARE(applied.size(), 0);
        QCOMPARE(settings.get("PagedGeometry").toString(), QString("not base64 at all!"));
    }

    void dialogWindowCloseAppliesPages()
    {
        FixedProvider provider({new FakePage("a"), new FakePage("b")});
        PageDialog dialog(&provider);
        QSignalSpy applied(&dialog, &PageDialog::applied);
        dialog.show();
        pageLog().clear();
        QVERIFY(dialog.close());
        QCOMPARE(pageLog(), QStringList({"apply a", "apply b", "close a"}));
        QCOMPARE(applied.size(), 1);
        // The result is Rejected although the pages were applied, so the result alone does not
        // tell whether changes were saved; the applied signal does.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
};

QUILL_TEST(PageFrameworkTest)
#include "PageFrameworkTest.moc"
