/*
 * Checks which columns a resource list shows, where that choice is stored and how instances share
 * it. A Page ties a model, a view and the column handling together for one instance, and the tests
 * act through the header's context menu or the header itself. Visibility goes to the global
 * settings, which other open pages follow, until an instance switches on its override and keeps
 * its own.
 */
#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include "GameInstanceFixture.h"
#include "TestRegistry.h"
#include "resources/ResourceFolderModel.h"
#include "tasks/DurableWrites.h"
#include "ui/resourcepages/ResourceFolderColumns.h"
#include "util/Json.h"

namespace {
// A plain folder model with the common columns, over the instance's resource pack folder.
struct Page
{
    Page(MinecraftInstance* instance) : model(QDir(instance->resourcePacksDir()), instance, true, true)
    {
        // The model is attached before loadColumns runs, so that the header already has its
        // sections.
        view.setModel(&model);
        columns = new ResourceFolderColumns(&model, &view);
        columns->loadColumns();
    }
    ResourceFolderModel model;
    QTreeView view;
    ResourceFolderColumns* columns;
};

// Matches the exact text and returns null when the menu has no such action, which the check for
// "Enable" relies on.
QAction* actionNamed(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}
}  // namespace

class ResourceFolderColumnsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void freshViewHidesSize()
    {
        GameFixture fixture;
        auto instance = fixture.open("one");
        Page page(instance.get());
        QVERIFY(page.view.isColumnHidden(4));
        for (int column = 0; column < 4; ++column)
            QVERIFY(!page.view.isColumnHidden(column));
        // The setting is compared as text, so key order and spacing count. Size, which is column
        // 4, does not appear among the stored names.
        QCOMPARE(fixture.globalSettings()->get("UI/resource_Page/ColumnsVisibility").toString(),
                 QString(R"({"Image":true,"Last Modified":true,"Pack Format":true,"Provider":true,"Version":true})"));
    }

    void hidingFollowsOtherInstancesUntilOverridden()
    {
        GameFixture fixture;
        auto first = fixture.open("one");
        auto second = fixture.open("two");
        Page one(first.get());
        Page two(second.get());

        std::unique_ptr<QMenu> menu(one.columns->createHeaderContextMenu());
        QVERIFY(!actionNamed(menu.get(), "Enable"));
        QAction* provider = actionNamed(menu.get(), "Provider");
        QVERIFY(provider && provider->isChecked());
        // One toggle in the first instance hides column 3 in both views, since neither overrides
        // yet.
        provider->toggle();
        QVERIFY(one.view.isColumnHidden(3));
        QVERIFY(two.view.isColumnHidden(3));
        QCOMPARE(Json::toMap(fixture.globalSettings()->get("UI/resource_Page/ColumnsVisibility").toString())
                     .value("Provider"),
                 QVariant(false));

        std::unique_ptr<QMenu> secondMenu(two.columns->createHeaderContextMenu());
        actionNamed(secondMenu.get(), "Override Columns Visibility")->toggle();
        QCOMPARE(second->settings()->get("UI/resource_Page/ColumnsOverride").toBool(), true);
        QVERIFY(second->settings()->contains("UI/resource_Page/ColumnsVisibility"));
        // From here the second instance has its own set: Size appears in its view and stays hidden
        // in the first.
        actionNamed(secondMenu.get(), "Size")->toggle();
        QVERIFY(!two.view.isColumnHidden(4));
        QVERIFY(one.view.isColumnHidden(4));

        // Turning the provider back on in the first instance leaves the overriding one alone.
        provider->toggle();
        QVERIFY(!one.view.isColumnHidden(3));
        QVERIFY(two.view.isColumnHidden(3));
        second->saveNow();
        QVERIFY(readConfig(second->instanceRoot()).contains("ColumnsVisibility"));
    }

    void headerStateIsKept()
    {
        GameFixture fixture;
        auto instance = fixture.open("one");
        {
            // The inner scope destroys the first page, so the second can get the order only from
            // what saveColumns stored.
            Page page(instance.get());
            // moveSection takes visual positions. In an unmoved header they equal the logical
            // ones, so logical column 2 ends at visual position 3.
            page.view.header()->moveSection(2, 3);
            page.columns->saveColumns();
        }
        Page again(instance.get());
        QCOMPARE(again.view.header()->visualIndex(2), 3);
    }

private:
    // Once the saves asked for so far have landed: they are written on the pool.
    static QByteArray readConfig(const QString& root)
    {
        // Without this wait the file could be read before saveNow's write arrives. A file that
        // cannot be opened gives an empty array, which fails the caller's check.
        DurableWrites::waitForAll(10000);
        QFile file(QDir(root).filePath("instance.cfg"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

QUILL_TEST(ResourceFolderColumnsTest)
#include "ResourceFolderColumnsTest.moc"
