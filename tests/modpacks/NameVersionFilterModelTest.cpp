/*
 * Runs the shared name and version filter over a toy record, with a QStandardItemModel as the
 * source. ToyFilterModel supplies the sort texts and passes on two choices: the answer for an
 * unknown sorting and an optional search key. The tests set a sorting or a term and compare the
 * names that remain, or call lessThan directly. The source model is a member shared by the tests
 * and refilled before each run.
 */
#include <QStandardItemModel>
#include <QTest>

#include "PackListFixtures.h"
#include "TestRegistry.h"
#include "modpacks/NameVersionFilterModel.h"

namespace {
// A platform's pack record as little as the shared filter needs it.
struct ToyPack
{
    QString name;
    QString mcVersion;
    // Read only by the key function that one test hands to the filter.
    QString code;
};

class ToyFilterModel final : public Modpacks::NameVersionFilterModel<ToyPack>
{
public:
    // By default there is no key function, and then a number sign in a term is ordinary text.
    explicit ToyFilterModel(bool unknownAnswer = false, SearchKey key = nullptr)
        : NameVersionFilterModel(nullptr, unknownAnswer, key)
    {
        addSorting("by name", Name);
        addSorting("by game", GameVersion);
    }
    using NameVersionFilterModel::lessThan;
};
}  // namespace

// The macro specializes a Qt template, so it stands outside the anonymous namespace, and ahead of
// addPack, which wraps a ToyPack in a QVariant.
Q_DECLARE_METATYPE(ToyPack)

// The filter any pack record with a name and a game version gets: the sortings, the order a descending view
// shows, and the search in the names.
class NameVersionFilterModelTest : public QObject
{
    Q_OBJECT

    QStandardItemModel m_source;

    // The name is stored twice: as the item's text, which the tests read back from the filter, and
    // inside the record under Qt::UserRole. The source model takes ownership of the item.
    void addPack(const QString& name, const QString& game, const QString& code = QString())
    {
        auto* item = new QStandardItem(name);
        item->setData(QVariant::fromValue(ToyPack{name, game, code}), Qt::UserRole);
        m_source.appendRow(item);
    }

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row, so packs that one run adds
    // do not reach the next.
    void init()
    {
        m_source.clear();
        addPack("pack2", "1.19.2");
        addPack("pack10", "1.20.1");
        addPack("Sky Pack", "1.7.10");
        addPack("Another", "1.16.5");
    }

    void theViewSortsAndFilters_data()
    {
        QTest::addColumn<int>("sorting");
        QTest::addColumn<QString>("term");
        QTest::addColumn<QStringList>("shown");
        // A sorting of -1 leaves the filter's default in place. Compared as text, 1.7.10 would
        // rank above 1.20.1, since 7 is greater than 2; as versions it is the oldest.
        QTest::newRow("newest game first by default, 1.7.10 before 1.16.5 as versions")
            << -1 << "" << QStringList{"pack10", "pack2", "Another", "Sky Pack"};
        // Digits compare by value, so 2 comes before 10. Capitals come before small letters, which
        // puts Sky Pack ahead of pack2.
        QTest::newRow("names in natural order, A to Z")
            << int(ToyFilterModel::Name) << "" << QStringList{"Another", "Sky Pack", "pack2", "pack10"};
        QTest::newRow("a part of the name in any casing")
            << int(ToyFilterModel::Name) << "PACK" << QStringList{"Sky Pack", "pack2", "pack10"};
        QTest::newRow("a term that only spaces make shows all")
            << int(ToyFilterModel::Name) << "   " << QStringList{"Another", "Sky Pack", "pack2", "pack10"};
        // pack10 is for 1.20.1, but the term is looked for in names alone, so nothing is left.
        QTest::newRow("a game version is no name") << -1 << "1.20" << QStringList{};
    }
    void theViewSortsAndFilters()
    {
        QFETCH(int, sorting);
        QFETCH(QString, term);
        QFETCH(QStringList, shown);
        auto filter = PackListFixtures::pageView<ToyFilterModel>(&m_source);
        QCOMPARE(filter->getCurrentSorting(), ToyFilterModel::GameVersion);
        if (sorting >= 0)
            filter->setSorting(ToyFilterModel::Sorting(sorting));
        filter->setSearchTerm(term);
        QCOMPARE(PackListFixtures::shownNames(*filter), shown);
    }

    void aNumberSignNamesAKeyOnlyWhereRecordsHaveOne_data()
    {
        QTest::addColumn<bool>("keyed");
        QTest::addColumn<QString>("term");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("no key: part of a name") << false << "#2" << QStringList{"Pack #2"};
        // Pack #2 has the code 7 and drops out although its name contains the term: with a key
        // function, the text after the sign is compared with the code.
        QTest::newRow("a key: the pack of that key") << true << "#2" << QStringList{"Code Two"};
        QTest::newRow("a key: matched whole") << true << "#22" << QStringList{};
        QTest::newRow("a key: names are still searched") << true << "two" << QStringList{"Code Two"};
    }
    void aNumberSignNamesAKeyOnlyWhereRecordsHaveOne()
    {
        QFETCH(bool, keyed);
        QFETCH(QString, term);
        QFETCH(QStringList, shown);
        addPack("Pack #2", "1.18.2", "7");
        addPack("Code Two", "1.18.2", "2");
        // The unary plus turns the lambda into a plain function pointer; without it the two arms
        // of the conditional have no common type.
        ToyFilterModel filter(false, keyed ? +[](const ToyPack& pack) { return pack.code; } : nullptr);
        filter.setSourceModel(&m_source);
        filter.setSearchTerm(term);
        QStringList names;
        for (int row = 0; row < filter.rowCount(); ++row)
            names << filter.index(row, 0).data().toString();
        QCOMPARE(names, shown);
    }

    void theSortTextsAreTheDerivedModels()
    {
        ToyFilterModel filter;
        // The texts come back in alphabetical order, although the constructor adds "by name"
        // first.
        QCOMPARE(filter.getAvailableSortings().keys(), (QStringList{"by game", "by name"}));
        QCOMPARE(filter.translateCurrentSorting(), QString("by game"));
        filter.setSorting(ToyFilterModel::Name);
        QCOMPARE(filter.translateCurrentSorting(), QString("by name"));
    }

    void anUnknownSortingAnswersAsTheModelChose_data()
    {
        QTest::addColumn<bool>("unknownAnswer");
        QTest::newRow("a strict order") << false;
        QTest::newRow("true every time") << true;
    }
    void anUnknownSortingAnswersAsTheModelChose()
    {
        QFETCH(bool, unknownAnswer);
        ToyFilterModel filter(unknownAnswer);
        filter.setSourceModel(&m_source);
        filter.setSorting(ToyFilterModel::Sorting(7));
        // One expected message for each lessThan call below; Qt Test fails the run if either
        // warning does not come.
        QTest::ignoreMessage(QtWarningMsg, "Invalid sorting set!");
        QTest::ignoreMessage(QtWarningMsg, "Invalid sorting set!");
        // Indexes of the source model, not of the filter, since that is what lessThan of a proxy
        // model takes.
        const QModelIndex first = m_source.index(0, 0);
        const QModelIndex second = m_source.index(1, 0);
        QCOMPARE(filter.lessThan(first, second), unknownAnswer);
        // Asked both ways round: false twice means the packs rank as equal, true twice puts each
        // before the other.
        QCOMPARE(filter.lessThan(second, first), unknownAnswer);
    }
};

QUILL_TEST(NameVersionFilterModelTest)
#include "NameVersionFilterModelTest.moc"
