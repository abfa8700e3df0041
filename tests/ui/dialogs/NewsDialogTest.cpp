/*
 * Drives NewsDialog through its child widgets and checks that the article list, title, content
 * view and toggle button agree. The tests build entries from plain string lists, give the dialog
 * settings from a fixture of their own, and find the widgets by object name. Two trailing
 * constructor arguments change with the subject: a network context when images have to load, and a
 * callback that receives opened links. Most checks read widget state on a dialog that is never
 * shown.
 */
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "NetTestFixture.h"
#include "SettingsPagesFixture.h"
#include "TestRegistry.h"
#include "settings/SettingsObject.h"
#include "ui/dialogs/NewsDialog.h"
#include "ui/widgets/ProjectDescriptionPage.h"

namespace {
// Field lists may be short. QStringList::value() yields an empty string past the end, so {"Same",
// "earlier"} leaves the third field empty and {"T"} leaves the last two empty.
QList<NewsEntry::Ptr> entries(const QList<QStringList>& fields)
{
    QList<NewsEntry::Ptr> list;
    for (const QStringList& entry : fields)
        list.append(std::make_shared<NewsEntry>(entry.value(0), entry.value(1), entry.value(2)));
    return list;
}

struct DialogParts
{
    QListWidget* list;
    QLabel* title;
    ProjectDescriptionPage* content;
    QPushButton* toggle;
};

// The strings have to match the object names set in the dialog, because findChild returns null for
// a name or type it cannot match. The dialog keeps ownership, so the pointers are valid only while
// it lives.
DialogParts partsOf(NewsDialog& dialog)
{
    return {dialog.findChild<QListWidget*>("articleListWidget"), dialog.findChild<QLabel*>("articleTitleLabel"),
            dialog.findChild<ProjectDescriptionPage*>("currentArticleContentBrowser"),
            dialog.findChild<QPushButton*>("toggleListButton")};
}
}  // namespace

class NewsDialogTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void showsTheFirstArticleAndTogglesTheList()
    {
        SettingsPagesFixture fixture;
        NewsDialog dialog(entries({{"One", "<p>first <b>body</b></p>", "https://news.test/1"}, {"Two", "plain", ""}}),
                          fixture.settings(), nullptr, {});
        const DialogParts parts = partsOf(dialog);
        QCOMPARE(parts.list->count(), 2);
        QCOMPARE(parts.list->currentItem()->text(), QString("One"));
        QCOMPARE(parts.title->text(), QString("<a href='https://news.test/1'>One</a>"));
        QCOMPARE(parts.content->toPlainText(), QString("first body"));
        QCOMPARE(parts.toggle->text(), QString("Hide article list"));

        parts.toggle->click();
        // isHidden() reports the explicit hide flag. isVisible() would be false in both states
        // here, as the dialog itself is not shown.
        QVERIFY(parts.list->isHidden());
        QCOMPARE(parts.toggle->text(), QString("Show article list"));
        parts.toggle->click();
        QVERIFY(!parts.list->isHidden());
        QCOMPARE(parts.toggle->text(), QString("Hide article list"));

        // The second entry has an empty link, and its title is still wrapped in an anchor, with an
        // empty href.
        parts.list->setCurrentRow(1);
        QCOMPARE(parts.title->text(), QString("<a href=''>Two</a>"));
        QCOMPARE(parts.content->toPlainText(), QString("plain"));
    }

    void sameTitleShowsTheLaterEntry()
    {
        SettingsPagesFixture fixture;
        // Entries are not merged by title: both get a row. The text shown without picking a row is
        // that of the later one, although the initial selection is the first row.
        NewsDialog dialog(entries({{"Same", "earlier"}, {"Same", "later"}}), fixture.settings(), nullptr, {});
        const DialogParts parts = partsOf(dialog);
        QCOMPARE(parts.list->count(), 2);
        QCOMPARE(parts.content->toPlainText(), QString("later"));
    }

    void feedTextsAreNeverMarkup_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("label");
        QTest::newRow("bold title") << "<b>x</b>"
                                    << "https://a.test/"
                                    << "<a href='https://a.test/'>&lt;b&gt;x&lt;/b&gt;</a>";
        // The href is delimited by single quotes, so a raw quote in the link would end it and turn
        // onclick into an attribute of its own. Escaped as &#39; it stays part of the address.
        QTest::newRow("link breaking out") << "t"
                                           << "https://a.test/' onclick='x"
                                           << "<a href='https://a.test/&#39; onclick=&#39;x'>t</a>";
        QTest::newRow("link with markup") << "t"
                                          << "\"><img src=x>"
                                          << "<a href='&quot;&gt;&lt;img src=x&gt;'>t</a>";
    }
    void feedTextsAreNeverMarkup()
    {
        QFETCH(QString, title);
        QFETCH(QString, link);
        QFETCH(QString, label);
        SettingsPagesFixture fixture;
        NewsDialog dialog(entries({{title, "c", link}}), fixture.settings(), nullptr, {});
        QCOMPARE(partsOf(dialog).title->text(), label);
    }

    void onlyWebLinksOpen_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://news.test/a" << true;
        QTest::newRow("http") << "http://news.test/a" << true;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("relative") << "a.html" << false;
    }
    void onlyWebLinksOpen()
    {
        QFETCH(QString, link);
        QFETCH(bool, opens);
        SettingsPagesFixture fixture;
        QList<QUrl> opened;
        // The callback takes the place of opening a browser, so the test can count what got
        // through.
        NewsDialog dialog(entries({{"T", "c", link}}), fixture.settings(), nullptr,
                          [&opened](const QUrl& url) { opened.append(url); });
        const DialogParts parts = partsOf(dialog);
        // The same link is sent once from the title and once from the content view, so an accepted
        // one is recorded twice and a refused one not at all.
        emit parts.title->linkActivated(link);
        emit parts.content->anchorClicked(QUrl(link));
        QCOMPARE(opened.size(), opens ? 2 : 0);
        // The content view does not follow links by itself.
        QVERIFY(!parts.content->openLinks());
    }

    void articleImagesLoadBesideTheFeed()
    {
        NetTestFixture net;
        QVERIFY(net.start());
        net.useCache()->addBase("feed", net.dir()->filePath("cache/feed"));
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::green);
        QByteArray png;
        QBuffer buffer(&png);
        // QBuffer writes straight into png, so the bytes are complete once save() returns.
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        net.server()->route("GET", "/a.png", LoopbackHttpServer::Response::ok(png));
        SettingsPagesFixture fixture;
        NewsDialog dialog(
            entries({{"T", QString("<p>x</p><img src=\"%1\">").arg(net.server()->url("/a.png").toString())}}),
            fixture.settings(), net.context(), {});
        // Rendering into a pixmap makes the view lay out its document and ask for the image
        // without the dialog being shown.
        partsOf(dialog).content->grab();
        // The download finishes in the event loop, so the check polls for up to five seconds. The
        // file belongs in an images folder below the base registered for the feed.
        QTRY_COMPARE_WITH_TIMEOUT(QDir(net.dir()->filePath("cache/feed/images")).entryList(QDir::Files).size(), 1,
                                  5000);
    }

    void geometryIsRestored()
    {
        SettingsPagesFixture fixture;
        {
            // The inner scope destroys this dialog before the settings are read, so the second one
            // can take its size only from the stored value.
            NewsDialog dialog(entries({{"T"}}), fixture.settings(), nullptr, {});
            dialog.resize(640, 420);
            dialog.show();
            dialog.accept();
        }
        QVERIFY(!fixture.settings()->get("NewsGeometry").toString().isEmpty());
        NewsDialog again(entries({{"T"}}), fixture.settings(), nullptr, {});
        QCOMPARE(again.size(), QSize(640, 420));
    }
};

QUILL_TEST(NewsDialogTest)
#include "NewsDialogTest.moc"
