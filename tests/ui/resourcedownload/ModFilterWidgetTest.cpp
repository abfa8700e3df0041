/*
 * Tests the filter of the download pages in two layers: the plain Filter value against versions
 * built by hand, and the widget that takes its defaults from an instance and turns its controls
 * into a Filter. Controls are looked up by object name because the widget creates them itself.
 * Reading has a side effect the tests rely on: getFilter() makes the current state the new
 * baseline, so changed() has to be asked before it. Version lists arrive asynchronously, so tests
 * with metadata wait for the expected row count first.
 */
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QSignalSpy>
#include <QTest>

#include "GameDownloadSetup.h"
#include "TestRegistry.h"
#include "ui/resourcedownload/CheckComboBox.h"
#include "ui/resourcedownload/ModFilterWidget.h"

using Filter = ModFilterWidget::Filter;

namespace {
// Turns versions into texts in their given order, so a comparison also checks the sorting.
QStringList texts(const std::vector<Version>& versions)
{
    QStringList list;
    for (const auto& version : versions)
        list.append(version.toString());
    return list;
}

ModPlatform::IndexedVersion versionFor(const QStringList& games,
                                       ModPlatform::ModLoaderTypes loaders,
                                       ModPlatform::IndexedVersionType type = ModPlatform::IndexedVersionType::Release)
{
    ModPlatform::IndexedVersion version;
    version.gameVersions = games;
    version.loaders = loaders;
    version.releaseType = type;
    return version;
}
}  // namespace

class ModFilterWidgetTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void versionChecks_data()
    {
        QTest::addColumn<QStringList>("wanted");
        QTest::addColumn<int>("loaders");
        QTest::addColumn<bool>("releasesOnly");
        QTest::addColumn<QStringList>("games");
        QTest::addColumn<int>("versionLoaders");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("accepted");
        // The enum values travel through the table as int and are converted back in
        // versionChecks().
        const int release = int(ModPlatform::IndexedVersionType::Release);
        const int beta = int(ModPlatform::IndexedVersionType::Beta);
        const int fabricQuilt = ModPlatform::Fabric | ModPlatform::Quilt;
        // An empty filter restricts nothing: a beta for Forge and an old game version still
        // passes.
        QTest::newRow("empty filter") << QStringList() << 0 << false << QStringList{"1.8"} << int(ModPlatform::Forge)
                                      << beta << true;
        // "1.20" is a prefix of both offered versions but equal to neither, so it must not match.
        QTest::newRow("whole texts only")
            << QStringList{"1.20"} << 0 << false << QStringList{"1.20.1", "1.20.2"} << 0 << release << false;
        // "1.20.2" is on both sides; that "1.19" matches nothing does no harm.
        QTest::newRow("one match is enough")
            << QStringList{"1.19", "1.20.2"} << 0 << false << QStringList{"1.20.1", "1.20.2"} << 0 << release << true;
        QTest::newRow("other loader") << QStringList() << fabricQuilt << false << QStringList{"1.20.1"}
                                      << int(ModPlatform::Forge) << release << false;
        // A version that names no loader fits any wanted loader, unlike the row above, which names
        // a different one.
        QTest::newRow("no loader named") << QStringList() << fabricQuilt << false << QStringList{"1.20.1"} << 0
                                         << release << true;
        // Game version and loader both match, so the release type alone causes the refusal.
        QTest::newRow("beta among releases") << QStringList{"1.20.1"} << int(ModPlatform::Fabric) << true
                                             << QStringList{"1.20.1"} << int(ModPlatform::Fabric) << beta << false;
    }
    void versionChecks()
    {
        QFETCH(QStringList, wanted);
        QFETCH(int, loaders);
        QFETCH(bool, releasesOnly);
        QFETCH(QStringList, games);
        QFETCH(int, versionLoaders);
        QFETCH(int, type);
        QFETCH(bool, accepted);
        Filter filter;
        for (const QString& text : wanted)
            filter.versions.emplace_back(text);
        filter.loaders = ModPlatform::ModLoaderTypes(loaders);
        // Otherwise the list stays empty, which allows every type, as the beta in the first row
        // shows.
        if (releasesOnly)
            filter.releases = {ModPlatform::IndexedVersionType::Release};
        const auto version = versionFor(games, ModPlatform::ModLoaderTypes(versionLoaders),
                                        ModPlatform::IndexedVersionType::VersionType(type));
        QCOMPARE(filter.checkModpackFilters(version), accepted);
    }

    void defaultsFollowTheInstance_data()
    {
        QTest::addColumn<QStringList>("components");
        QTest::addColumn<bool>("override");
        QTest::addColumn<QStringList>("checked");
        QTest::newRow("fabric") << QStringList{"net.fabricmc.fabric-loader"} << false << QStringList{"fabric"};
        // One component ticks two boxes. The names are compared in the order findChildren() meets
        // the boxes, so "neoForge" has to come before "forge".
        QTest::newRow("neoforge runs forge mods")
            << QStringList{"net.neoforged"} << false << QStringList{"neoForge", "forge"};
        // The same component as above, but the loaders stored in the instance's settings replace
        // the derived ones completely.
        QTest::newRow("override") << QStringList{"net.neoforged"} << true << QStringList{"fabric", "quilt"};
        QTest::newRow("no loader") << QStringList() << false << QStringList();
    }
    void defaultsFollowTheInstance()
    {
        QFETCH(QStringList, components);
        QFETCH(bool, override);
        QFETCH(QStringList, checked);
        GameDownloadSetup setup("1.20.1", components);
        QVERIFY(setup.ready());
        // Set before the widget is made, since it takes its defaults from the instance. The loader
        // list is stored as the text of a JSON array.
        if (override) {
            setup.instance->settings()->set("OverrideModDownloadLoaders", true);
            setup.instance->settings()->set("ModDownloadLoaders", "[\"fabric\",\"quilt\"]");
        }
        auto widget = ModFilterWidget::create(setup.instance.get(), false, nullptr);
        QStringList ticked;
        for (auto* box : widget->findChild<QWidget*>("loaderGroup")->findChildren<QCheckBox*>())
            if (box->isChecked())
                ticked.append(box->objectName());
        QCOMPARE(ticked, checked);
        auto filter = widget->getFilter();
        // No metadata was passed, so there is no version list, yet the instance's own version is
        // in the filter.
        QCOMPARE(texts(filter->versions), QStringList{"1.20.1"});
        // Builds the expected flags from the ticked boxes' object names, lower-cased first:
        // "neoForge" is looked up as "neoforge".
        ModPlatform::ModLoaderTypes expected;
        for (const QString& name : checked)
            expected |= ModPlatform::getModLoaderFromString(name.toLower());
        QCOMPARE(filter->loaders, expected);
        QVERIFY(widget->isHidden());
        QVERIFY(!widget->changed());
    }

    void basicFormPicksOneVersion()
    {
        GameDownloadSetup setup("1.20.1", {"net.fabricmc.fabric-loader"});
        QVERIFY(setup.ready());
        setup.serveGameVersions({"1.20.1", "1.20", "1.19.2"});
        auto widget = ModFilterWidget::create(setup.instance.get(), false, setup.services.metadata);
        auto* version = widget->findChild<QComboBox*>("version");
        // Three served releases plus the "All Versions" row make four.
        QTRY_COMPARE_WITH_TIMEOUT(version->count(), 4, 5000);
        QCOMPARE(version->currentText(), QString("1.20.1"));
        QCOMPARE(texts(widget->getFilter()->versions), QStringList{"1.20.1"});
        // The basic form offers a choice of one version, so the box for several versions and the
        // open-source switch stay hidden.
        QVERIFY(widget->findChild<QWidget*>("versions")->isHidden());
        QVERIFY(widget->findChild<QWidget*>("openSource")->isHidden());

        QSignalSpy changed(widget.get(), &ModFilterWidget::filterChanged);
        // Row 0 is "All Versions", which the filter expresses as an empty version list.
        version->setCurrentIndex(0);
        QCOMPARE(version->currentText(), QString("All Versions"));
        QCOMPARE(changed.size(), 1);
        // Asked before getFilter(), which resets it, as the last check of this test shows.
        QVERIFY(widget->changed());
        QCOMPARE(texts(widget->getFilter()->versions), QStringList());
        QVERIFY(!widget->changed());
    }

    void extendedFormSortsCheckedVersions()
    {
        GameDownloadSetup setup("1.20.1");
        QVERIFY(setup.ready());
        setup.serveGameVersions({"1.20.1", "1.19.2", "1.10", "1.9"});
        auto widget = ModFilterWidget::create(setup.instance.get(), true, setup.services.metadata);
        auto* versions = widget->findChild<CheckComboBox*>("versions");
        // Four rows for four releases: the list of the extended form has no "All Versions" row.
        QTRY_COMPARE_WITH_TIMEOUT(versions->count(), 4, 5000);
        QCOMPARE(versions->checkedItems(), QStringList{"1.20.1"});
        QVERIFY(!widget->changed());

        QSignalSpy changed(widget.get(), &ModFilterWidget::filterChanged);
        // Rows are found by text, so the test does not depend on the order of the list.
        const auto row = [&](const char* text) { return versions->findText(text); };
        versions->setItemCheckState(row("1.19.2"), Qt::Checked);
        // "1.19.2" was checked last but comes first: the filter sorts and does not keep the order
        // of checking.
        QCOMPARE(texts(widget->getFilter()->versions), (QStringList{"1.19.2", "1.20.1"}));
        versions->setItemCheckState(row("1.20.1"), Qt::Unchecked);
        versions->setItemCheckState(row("1.9"), Qt::Checked);
        versions->setItemCheckState(row("1.10"), Qt::Checked);
        // The order is that of text, not of version numbers: "1.10" comes before "1.9" because '1'
        // is less than '9'.
        QCOMPARE(texts(widget->getFilter()->versions), (QStringList{"1.10", "1.19.2", "1.9"}));
        // One signal for each of the four changes of a check; reading the filter in between adds
        // none.
        QCOMPARE(changed.size(), 4);
    }

    void extendedFormKeepsAVersionWithoutRow()
    {
        // A snapshot version that the served list does not contain.
        GameDownloadSetup setup("23w31a");
        QVERIFY(setup.ready());
        setup.serveGameVersions({"1.20.1"});
        auto widget = ModFilterWidget::create(setup.instance.get(), true, setup.services.metadata);
        auto* versions = widget->findChild<CheckComboBox*>("versions");
        QTRY_COMPARE_WITH_TIMEOUT(versions->count(), 1, 5000);
        QCOMPARE(versions->checkedItems(), QStringList());
        // No row can be checked for it, but the instance's version still reaches the filter
        // instead of leaving it unrestricted.
        QCOMPARE(texts(widget->getFilter()->versions), QStringList{"23w31a"});
    }

    void switchesReportOnlyRealChanges()
    {
        // An instance without a mod loader starts with no loader box ticked, so ticking "fabric"
        // below is a real change.
        GameDownloadSetup setup("1.20.1");
        QVERIFY(setup.ready());
        auto widget = ModFilterWidget::create(setup.instance.get(), true, nullptr);
        QSignalSpy changed(widget.get(), &ModFilterWidget::filterChanged);
        const auto box = [&](const char* name) { return widget->findChild<QCheckBox*>(name); };

        box("betaCb")->setChecked(true);
        box("releaseCb")->setChecked(true);
        // The result has a fixed order, release before beta, although beta was ticked first.
        QCOMPARE(widget->getFilter()->releases,
                 (QList<ModPlatform::IndexedVersionType>{ModPlatform::IndexedVersionType::Release,
                                                         ModPlatform::IndexedVersionType::Beta}));
        // The two boxes combine into one value: client alone gives Client, both give Both and
        // neither gives NoSide.
        box("clientSide")->setChecked(true);
        QCOMPARE(widget->getFilter()->side, ModPlatform::Side::Client);
        box("serverSide")->setChecked(true);
        QCOMPARE(widget->getFilter()->side, ModPlatform::Side::Both);
        box("clientSide")->setChecked(false);
        box("serverSide")->setChecked(false);
        QCOMPARE(widget->getFilter()->side, ModPlatform::Side::NoSide);
        box("fabric")->setChecked(true);
        box("fabric")->setChecked(false);
        QCOMPARE(widget->getFilter()->loaders, ModPlatform::ModLoaderTypes());
        // Two release types, four side changes and two loader changes. The getFilter() calls in
        // between emit nothing.
        QCOMPARE(changed.size(), 8);

        auto* showMore = widget->findChild<QWidget*>("showMoreButton");
        auto* more = widget->findChild<QWidget*>("extendedModLoadersWidget");
        QVERIFY(more->isHidden());
        // The button is held as a plain QWidget, so its click slot is invoked by name.
        QMetaObject::invokeMethod(showMore, "click");
        QVERIFY(!more->isHidden());
        QVERIFY(showMore->isHidden());
    }

    void categoriesShowReadableNames()
    {
        // Without an instance there are no installed mods to hide and no environment to choose, so
        // both controls are hidden.
        auto widget = ModFilterWidget::create(nullptr, true, nullptr);
        QVERIFY(widget->findChild<QWidget*>("hideInstalled")->isHidden());
        QVERIFY(widget->findChild<QWidget*>("environmentGroup")->isHidden());
        widget->setCategories({{"worldgen", "World-Gen & Stuff"}, {"magic", "magic"}});
        const auto boxes = widget->findChild<QWidget*>("categoryGroup")->findChildren<QCheckBox*>();
        QCOMPARE(boxes.size(), 2);
        // The hyphen becomes a space, and "&" is doubled because a single one would mark a
        // keyboard shortcut in the label.
        QCOMPARE(boxes.first()->text(), QString("World Gen && Stuff"));
        // Capital letters are a matter of the font, so the text itself need not be changed for
        // them.
        QCOMPARE(boxes.first()->font().capitalization(), QFont::Capitalize);

        QSignalSpy changed(widget.get(), &ModFilterWidget::filterChanged);
        boxes.first()->setChecked(true);
        // The filter holds the category's id, not the name shown.
        QCOMPARE(widget->getFilter()->categoryIds, QStringList{"worldgen"});
        boxes.first()->setChecked(false);
        QCOMPARE(widget->getFilter()->categoryIds, QStringList());
        QCOMPARE(changed.size(), 2);
        // With no instance there is no default game version either.
        QVERIFY(widget->getFilter()->versions.empty());
    }
};

QUILL_TEST(ModFilterWidgetTest)
#include "ModFilterWidgetTest.moc"
