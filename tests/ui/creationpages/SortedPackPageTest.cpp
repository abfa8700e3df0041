/*
 * Checks the sorting, searching and version handling of SortedPackPage through a tiny page built
 * for the purpose. ToyPage fills a plain item model with three packs, lays ToyFilter over it and
 * hands its widgets to the shared setup calls. From then on a test only touches the widgets or the
 * page's search and sort entry points, and reads the outcome from the filter's rows or from the
 * list of suggested versions. Each test run builds its own page, so nothing carries over between
 * data rows.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include "TestRegistry.h"
#include "modpacks/NameVersionFilterModel.h"
#include "ui/creationpages/SortedPackPage.h"

namespace {
struct ToyPack
{
    QString name;
    QString mcVersion;
};

class ToyFilter final : public Modpacks::NameVersionFilterModel<ToyPack>
{
public:
    explicit ToyFilter(QObject* parent) : NameVersionFilterModel(parent, false)
    {
        addSorting("by name", Name);
        addSorting("by game", GameVersion);
    }
};

// A source that lists its packs whole, as little as the shared page needs: its form, its filter and what a
// chosen version suggests.
class ToyPage final : public SortedPackPage
{
public:
    ToyPage() : SortedPackPage({"toy", "Toy", QString(), QString()}, nullptr, PackServices{}, nullptr)
    {
        auto* list = new QStandardItemModel(this);
        for (const ToyPack& pack :
             {ToyPack{"pack2", "1.19.2"}, ToyPack{"pack10", "1.20.1"}, ToyPack{"Sky", "1.7.10"}}) {
            auto* item = new QStandardItem(pack.name);
            // The item's text holds only the name, so the game version can be reached only through
            // the whole pack kept in UserRole.
            item->setData(QVariant::fromValue(pack), Qt::UserRole);
            list->appendRow(item);
        }
        filter = new ToyFilter(this);
        filter->setSourceModel(list);
        // The last argument is the sorting used for a text the filter does not know, which is why
        // "by colour" gives the order of "by name".
        setUpSortedSearch(&search, &sortBox, &view, filter, ToyFilter::Name);
        followVersionChoice(&versionBox);
    }

    QStringList shown() const
    {
        QStringList names;
        for (int row = 0; row < filter->rowCount(); ++row)
            names << filter->index(row, 0).data().toString();
        return names;
    }

    // The widgets are members, so they are destroyed before the base class deletes its children,
    // the filter and the list.
    QLineEdit search;
    QComboBox sortBox;
    QComboBox versionBox;
    QTreeView view;
    ToyFilter* filter = nullptr;
    QStringList suggested;

private:
    // Appends instead of replacing, so a test sees how often a version was suggested and in which
    // order.
    void suggestCurrent() override { suggested << m_selectedVersion; }
};
}  // namespace

Q_DECLARE_METATYPE(ToyPack)

// What a page over a whole pack list gets from the shared piece: the filter shown sorted, its sort texts in
// the sort box, the search text and the sort choice applied as they change, and the chosen version.
class SortedPackPageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theListShowsSortedAndFiltered_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("sortText");
        QTest::addColumn<QStringList>("shown");
        // The newest game version comes first and its parts compare as numbers: 1.20.1, 1.19.2,
        // 1.7.10. Compared as text, 1.7.10 would lead.
        QTest::newRow("the filter's own sorting at first") << ""
                                                           << "" << QStringList{"pack10", "pack2", "Sky"};
        // Names sort upwards with numbers read as numbers, so pack2 precedes pack10, and the
        // capital S precedes the small p.
        QTest::newRow("a sort text chosen") << ""
                                            << "by name" << QStringList{"Sky", "pack2", "pack10"};
        QTest::newRow("a text the filter does not know: the fallback")
            << ""
            << "by colour" << QStringList{"Sky", "pack2", "pack10"};
        QTest::newRow("a term as it is typed") << "pack"
                                               << "" << QStringList{"pack10", "pack2"};
    }
    void theListShowsSortedAndFiltered()
    {
        QFETCH(QString, term);
        QFETCH(QString, sortText);
        QFETCH(QStringList, shown);
        ToyPage page;
        QCOMPARE(page.view.model(), page.filter);
        QVERIFY(page.view.isHeaderHidden());
        QCOMPARE(page.sortBox.count(), 2);
        QCOMPARE(page.sortBox.currentText(), QString("by game"));
        // An empty sort text leaves the initial sorting alone. The slot is invoked by name because
        // the box has no entry for an unknown text.
        if (!sortText.isEmpty())
            QVERIFY(QMetaObject::invokeMethod(&page, "onSortingSelectionChanged", Q_ARG(QString, sortText)));
        page.search.setText(term);
        QCOMPARE(page.shown(), shown);
    }

    void theSearchTextTravelsThroughTheField()
    {
        ToyPage page;
        page.setSearchTerm("sky");
        QCOMPARE(page.search.text(), QString("sky"));
        QCOMPARE(page.getSerachTerm(), QString("sky"));
        QCOMPARE(page.shown(), QStringList{"Sky"});
    }

    void aChosenVersionIsSuggestedAndNoneIsNot()
    {
        ToyPage page;
        // Filling an empty box makes its first entry current, which already suggests 2.0. The
        // index change then suggests 1.0, and clearing leaves no version, so no third entry may
        // appear.
        page.versionBox.addItems({"2.0", "1.0"});
        page.versionBox.setCurrentIndex(1);
        page.versionBox.clear();
        QCOMPARE(page.suggested, (QStringList{"2.0", "1.0"}));
    }
};

QUILL_TEST(SortedPackPageTest)
#include "SortedPackPageTest.moc"
