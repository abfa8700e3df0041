/*
 * Paints single tiles with ListViewDelegate into an image and reads pixels back to check the
 * status badges and the progress pie. BadgeTheme swaps the icon theme for plain coloured squares
 * while the test class runs, so the colour of a pixel names the badge. paintTile builds a one-row
 * model with the roles the delegate reads and returns the result. Badge tests pass a loaded
 * instance whose flags they set; pie tests pass none and vary the progress roles instead.
 */
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "InstanceFixture.h"
#include "TestRegistry.h"
#include "instances/BaseInstance.h"
#include "instances/InstanceList.h"
#include "ui/framework/ListViewDelegate.h"

namespace {
// The sample points below depend on this size. A 24-pixel badge flush with the right edge starts
// at x = 100 - 24 = 76, and the one beside it at 52.
constexpr int tileWidth = 100;
constexpr int tileHeight = 90;

// An icon theme whose three badges are squares of one colour each, so a painted tile tells which badge
// went where.
class BadgeTheme
{
public:
    BadgeTheme()
    {
        // Theme paths and name are global to the application, so the old values are kept for the
        // destructor to put back.
        m_oldPaths = QIcon::themeSearchPaths();
        m_oldName = QIcon::themeName();
        QDir root(m_dir.path());
        root.mkpath("badges/24");
        QFile index(root.filePath("badges/index.theme"));
        index.open(QIODevice::WriteOnly);
        // The index declares a single directory of fixed 24-pixel icons, matching the squares
        // written below.
        index.write("[Icon Theme]\nName=badges\nDirectories=24\n\n[24]\nSize=24\nType=Fixed\n");
        // Closing flushes the index to disk before the icon loader looks for it.
        index.close();
        for (const auto& [name, colour] : colours()) {
            QImage square(24, 24, QImage::Format_ARGB32);
            square.fill(colour);
            // The file name is the icon name under which the theme is searched, so the names in
            // colours() have to be those the delegate asks for.
            square.save(root.filePath("badges/24/" + name + ".png"));
        }
        QIcon::setThemeSearchPaths({m_dir.path()});
        QIcon::setThemeName("badges");
    }
    ~BadgeTheme()
    {
        QIcon::setThemeSearchPaths(m_oldPaths);
        QIcon::setThemeName(m_oldName);
    }

    static QList<QPair<QString, QColor>> colours()
    {
        return {{"status-running", Qt::green}, {"status-bad", Qt::red}, {"checkupdate", Qt::blue}};
    }
    // The badge whose colour the pixel shows, or "" for none.
    static QString badgeAt(const QImage& image, const QPoint& point)
    {
        // The comparison is exact: a blended pixel matches no badge, and neither does the white
        // background.
        const QColor seen = image.pixelColor(point);
        for (const auto& [name, colour] : colours())
            if (seen == colour)
                return name;
        return {};
    }

private:
    QTemporaryDir m_dir;
    QStringList m_oldPaths;
    QString m_oldName;
};

// One tile, optionally over an instance and with progress roles, painted on white.
QImage paintTile(BaseInstance* instance, const QVariant& value = {}, const QVariant& maximum = {})
{
    QStandardItemModel model;
    auto* item = new QStandardItem;
    // The pointer travels as void*, converted from BaseInstance* so that it can be cast back to
    // that same type. The model does not own the instance, which has to outlive the painting.
    if (instance)
        item->setData(QVariant::fromValue(static_cast<void*>(instance)), InstanceList::InstanceObjectRole);
    // The default arguments are invalid variants, which leave the progress roles without a value.
    item->setData(value, ListViewDelegate::ProgressValueRole);
    item->setData(maximum, ListViewDelegate::ProgressMaximumRole);
    // The model takes ownership of the item here.
    model.appendRow(item);

    ListViewDelegate delegate;
    QStyleOptionViewItem option;
    // The tile starts at the origin, so image coordinates and tile coordinates are the same.
    option.rect = QRect(0, 0, tileWidth, tileHeight);
    option.state = QStyle::State_Enabled;
    QImage image(tileWidth, tileHeight, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    delegate.paint(&painter, option, model.index(0, 0));
    // Painting has to be finished before the image is handed back.
    painter.end();
    return image;
}
}  // namespace

class ListViewDelegateTest : public QObject
{
    Q_OBJECT
private slots:
    // One theme serves all rows and is dropped in cleanupTestCase, which restores the previous
    // one.
    void initTestCase() { m_theme = std::make_unique<BadgeTheme>(); }
    void cleanupTestCase() { m_theme.reset(); }

    void badgesSitInTheTopRightCorner_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("crashed");
        QTest::addColumn<bool>("broken");
        QTest::addColumn<bool>("update");
        QTest::addColumn<QStringList>("badges");
        QTest::newRow("nothing to show") << false << false << false << false << QStringList{"", ""};
        QTest::newRow("running") << true << false << false << false << QStringList{"status-running", ""};
        // Running wins over a crash: the red badge is not moved aside but left out.
        QTest::newRow("running hides a crash") << true << true << false << false << QStringList{"status-running", ""};
        QTest::newRow("crashed") << false << true << false << false << QStringList{"status-bad", ""};
        QTest::newRow("broken version") << false << false << true << false << QStringList{"status-bad", ""};
        // The update badge has no fixed place. It takes the corner when no status badge is there
        // and moves one slot left when there is one.
        QTest::newRow("update alone takes the corner")
            << false << false << false << true << QStringList{"checkupdate", ""};
        QTest::newRow("update left of a crash")
            << false << true << false << true << QStringList{"status-bad", "checkupdate"};
        QTest::newRow("update left of running")
            << true << true << false << true << QStringList{"status-running", "checkupdate"};
    }
    void badgesSitInTheTopRightCorner()
    {
        QFETCH(bool, running);
        QFETCH(bool, crashed);
        QFETCH(bool, broken);
        QFETCH(bool, update);
        QFETCH(QStringList, badges);
        InstanceFixture fixture;
        fixture.makeInstance("inst");
        const auto instance = fixture.loadInstance("inst");
        QVERIFY(instance);
        instance->setRunning(running);
        instance->setCrashed(crashed);
        instance->setVersionBroken(broken);
        instance->setUpdateAvailable(update);

        const QImage tile = paintTile(instance.get());
        // The first badge covers x 76-99, the second 52-75, both y 0-23.
        QCOMPARE(BadgeTheme::badgeAt(tile, QPoint(87, 11)), badges.at(0));
        QCOMPARE(BadgeTheme::badgeAt(tile, QPoint(63, 11)), badges.at(1));
        // A point next to the badge's top-left corner shows that the square begins at about x 52
        // and is not merely somewhere around its middle.
        QCOMPARE(BadgeTheme::badgeAt(tile, QPoint(53, 1)), badges.at(1));
        // The last two points lie left of both slots and below them, where no badge may reach.
        QCOMPARE(BadgeTheme::badgeAt(tile, QPoint(40, 11)), QString());
        QCOMPARE(BadgeTheme::badgeAt(tile, QPoint(87, 30)), QString());
    }

    void settingTheUpdateFlagTellsTheList()
    {
        InstanceFixture fixture;
        fixture.makeInstance("inst");
        const auto instance = fixture.loadInstance("inst");
        QVERIFY(instance);
        QVERIFY(!instance->hasUpdateAvailable());
        QSignalSpy changed(instance.get(), &BaseInstance::propertiesChanged);
        instance->setUpdateAvailable(true);
        // Setting the value it already has must not notify again, so two calls give one signal.
        instance->setUpdateAvailable(true);
        QVERIFY(instance->hasUpdateAvailable());
        QCOMPARE(changed.size(), 1);
    }

    void progressPieCoversItsShareClockwiseFromTwelve_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("maximum");
        // Which quarters of the tile, clockwise from 12 o'clock, the pie darkens.
        QTest::addColumn<QList<bool>>("quarters");
        QTest::newRow("no progress roles") << QVariant() << QVariant() << QList<bool>{false, false, false, false};
        QTest::newRow("maximum 0") << QVariant(3) << QVariant(0) << QList<bool>{false, false, false, false};
        // A finished task shows no pie at all, not a full one.
        QTest::newRow("done") << QVariant(7) << QVariant(7) << QList<bool>{false, false, false, false};
        // 1 of 4 sweeps 90 degrees, from 12 to 3 o'clock, so only the upper right quarter gets
        // darker.
        QTest::newRow("a quarter") << QVariant(1) << QVariant(4) << QList<bool>{true, false, false, false};
        QTest::newRow("three quarters") << QVariant(3) << QVariant(4) << QList<bool>{true, true, true, false};
        QTest::newRow("nothing yet") << QVariant(0) << QVariant(4) << QList<bool>{false, false, false, false};
    }
    void progressPieCoversItsShareClockwiseFromTwelve()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, maximum);
        QFETCH(QList<bool>, quarters);
        // A tile without progress serves as the reference, so whatever else the delegate draws
        // cancels out.
        const QImage plain = paintTile(nullptr);
        const QImage tile = paintTile(nullptr, value, maximum);
        const QPoint centre(tileWidth / 2, tileHeight / 2);
        // The image's y axis points down, so (15, -15) is the upper right quarter. With the centre
        // at (50, 45) the points are (65, 30), (65, 60), (35, 60) and (35, 30).
        const QList<QPoint> middles{centre + QPoint(15, -15), centre + QPoint(15, 15), centre + QPoint(-15, 15),
                                    centre + QPoint(-15, -15)};
        for (int quarter = 0; quarter < 4; ++quarter) {
            const QPoint at = middles.at(quarter);
            const bool darker = qGray(tile.pixel(at)) < qGray(plain.pixel(at));
            QVERIFY2(darker == quarters.at(quarter), qPrintable(QString("quarter %1").arg(quarter)));
            // An uncovered quarter must be identical to the reference; being no darker would also
            // let a lightened pixel pass.
            if (!quarters.at(quarter))
                QCOMPARE(tile.pixel(at), plain.pixel(at));
        }
    }

private:
    std::unique_ptr<BadgeTheme> m_theme;
};

QUILL_TEST(ListViewDelegateTest)
#include "ListViewDelegateTest.moc"
