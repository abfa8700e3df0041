/*
 * Tests which background cat picture is chosen for a date and how packs are found on disk.
 * CatFixture lays out a temporary pack folder with its settings; a ThemeManager then reads that
 * folder, and the tests compare the pack ids it lists and the pictures it answers with. Packs come
 * from the program's resources, from folders with a catpack.json and from loose image files. Files
 * have to be written before the manager reads, as later ones appear only after another read. Date
 * rules are tested on the pack classes directly with fixed dates, so they do not depend on today.
 */
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPixmap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <future>

#include "FixtureSettings.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "ThemesRead.h"
#include "filesystem/FileIO.h"
#include "settings/INISettingsObject.h"
#include "ui/themes/BasicCatPack.h"
#include "ui/themes/JsonCatPack.h"
#include "ui/themes/ThemeManager.h"
#include "util/MainThreadCheck.h"

namespace {
// Each test builds its own fixture, so files and settings never leak from one test into another.
struct CatFixture
{
    // The settings path is taken from dir, which works only because dir is declared before
    // settings: members are initialised in declaration order.
    CatFixture() : settings(dir.filePath("launcher.cfg"), readFixtureSettings(dir.filePath("launcher.cfg")))
    {
        settings.registerSetting("IconTheme", "pe_colored");
        settings.registerSetting("BackgroundCat", "mauvel");
        // Only the path is set here. The folder does not exist until a test puts something in it,
        // so a manager may also meet a missing folder.
        catPacks = dir.filePath("catpacks");
    }
    QString image(const QString& relative)
    {
        const QString path = catPacks + "/" + relative;
        // Saving an image does not create missing folders, so they are made first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage picture(4, 4, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        // The format is fixed, so a file named .jpg holds PNG data too.
        picture.save(path, "PNG");
        return path;
    }
    // The folder's name becomes the pack's id, while the name inside the JSON is only what is
    // displayed.
    QString manifest(const QString& pack, const QByteArray& json)
    {
        const QString path = catPacks + "/" + pack + "/catpack.json";
        writeFixtureFile(path, json);
        return path;
    }
    // A manager whose registries were read on the pool; null when the read never landed.
    std::unique_ptr<ThemeManager> manager()
    {
        auto made = std::make_unique<ThemeManager>(&settings, dir.filePath("iconthemes"), catPacks);
        // A failed read is reported as null because QVERIFY contains a plain return and cannot be
        // used in a function that returns a value. Callers check the pointer with QVERIFY
        // themselves.
        return themesRead(*made) ? std::move(made) : nullptr;
    }

    QTemporaryDir dir;
    INISettingsObject settings;
    QString catPacks;
};

// Where the manager's answer points, asked on another thread as the launcher asks it on the pool.
QString picture(const ThemeManager& manager, const QString& id = QString())
{
    // catPicture() runs on the calling thread and only the function it returns runs on the other
    // one; get() waits for the answer. Without an id, the BackgroundCat setting decides.
    return std::async(std::launch::async, manager.catPicture(id)).get();
}

// Keeps the manager's order, so comparing the whole list also checks the sorting.
QStringList packIds(ThemeManager& manager)
{
    QStringList ids;
    for (auto* pack : manager.getValidCatPacks())
        ids.append(pack->id());
    return ids;
}

// Each variant stands for one edge case: a period that crosses the new year, two periods that
// overlap from 5 to 10 March, and two days that do not exist, 31 April and 30 February.
const QByteArray seasonalPack = R"({"name": "Seasons", "default": "plain.png", "variants": [
    {"path": "winter.png", "startTime": {"month": 12, "day": 20}, "endTime": {"month": 1, "day": 5}},
    {"path": "first.png", "startTime": {"month": 3, "day": 1}, "endTime": {"month": 3, "day": 10}},
    {"path": "second.png", "startTime": {"month": 3, "day": 5}, "endTime": {"month": 3, "day": 20}},
    {"path": "april.png", "startTime": {"month": 4, "day": 31}, "endTime": {"month": 4, "day": 31}},
    {"path": "feb.png", "startTime": {"month": 2, "day": 30}, "endTime": {"month": 2, "day": 30}}
]})";
}  // namespace

class CatPackTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void builtInVariants_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("path");
        // The rows sit on both sides of each window's edges. The Christmas window runs from 21 to
        // 29 December, both days included.
        QTest::newRow("christmas") << QDate(2026, 12, 25) << ":/backgrounds/mauvel-xmas";
        QTest::newRow("christmas window start") << QDate(2026, 12, 21) << ":/backgrounds/mauvel-xmas";
        QTest::newRow("christmas window end") << QDate(2026, 12, 29) << ":/backgrounds/mauvel-xmas";
        QTest::newRow("after christmas") << QDate(2026, 12, 30) << ":/backgrounds/mauvel";
        QTest::newRow("new year") << QDate(2027, 1, 1) << ":/backgrounds/mauvel";
        QTest::newRow("halloween") << QDate(2026, 10, 31) << ":/backgrounds/mauvel-spooky";
        QTest::newRow("spooky window start") << QDate(2026, 10, 27) << ":/backgrounds/mauvel-spooky";
        QTest::newRow("spooky window end") << QDate(2026, 11, 4) << ":/backgrounds/mauvel-spooky";
        // The spooky window, 27 October to 4 November, lies inside the birthday window, 20 October
        // to 13 November, and wins there. The birthday picture is therefore seen in two separate
        // stretches.
        QTest::newRow("birthday before halloween") << QDate(2026, 10, 26) << ":/backgrounds/mauvel-bday";
        QTest::newRow("birthday window start") << QDate(2026, 10, 20) << ":/backgrounds/mauvel-bday";
        QTest::newRow("before the birthday") << QDate(2026, 10, 19) << ":/backgrounds/mauvel";
        QTest::newRow("birthday after halloween") << QDate(2026, 11, 5) << ":/backgrounds/mauvel-bday";
        QTest::newRow("birthday window end") << QDate(2026, 11, 13) << ":/backgrounds/mauvel-bday";
        QTest::newRow("after the birthday") << QDate(2026, 11, 14) << ":/backgrounds/mauvel";
    }
    void builtInVariants()
    {
        QFETCH(QDate, date);
        QFETCH(QString, path);
        QCOMPARE(BasicCatPack("mauvel").path(date), path);
    }

    void builtInPacks()
    {
        CatFixture f;
        auto manager = f.manager();
        QVERIFY(manager);
        // The pack folder was never created, which leaves just the built-in packs, sorted by id.
        QCOMPARE(packIds(*manager), QStringList({"mauvel", "pondle", "tibo", "tibo-flat"}));
        QCOMPARE(manager->getValidCatPacks().at(0)->name(), QString("Background Cat (from Orvidex)"));
        for (const char* pack : {"mauvel", "tibo", "tibo-flat", "pondle"}) {
            for (const char* variant : {"", "-xmas", "-spooky", "-bday"}) {
                const QString path = QString(":/backgrounds/%1%2").arg(pack, variant);
                // Loads each picture for real: a path missing from the resources would otherwise
                // go unnoticed, since path() only returns text.
                QVERIFY2(!QPixmap(path).isNull(), qPrintable(path));
            }
        }
        // The manager uses today's date, so a seasonal suffix may follow; only the beginning of
        // the path is fixed.
        QVERIFY(picture(*manager).startsWith(":/backgrounds/mauvel"));
        QVERIFY(picture(*manager, "tibo-flat").startsWith(":/backgrounds/tibo-flat"));
    }

    void jsonVariants_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("file");
        // The period starts in December and ends in January, so its start is later in the year
        // than its end. A plain check for start <= date <= end would never match it.
        QTest::newRow("period start") << QDate(2026, 12, 20) << "winter.png";
        QTest::newRow("end of year") << QDate(2026, 12, 31) << "winter.png";
        QTest::newRow("new year") << QDate(2027, 1, 1) << "winter.png";
        QTest::newRow("period end") << QDate(2027, 1, 5) << "winter.png";
        QTest::newRow("day after") << QDate(2027, 1, 6) << "plain.png";
        QTest::newRow("day before") << QDate(2026, 12, 19) << "plain.png";
        QTest::newRow("overlap: first in file order wins") << QDate(2026, 3, 7) << "first.png";
        QTest::newRow("overlap: second alone") << QDate(2026, 3, 12) << "second.png";
        QTest::newRow("day 31 of april is the 30th") << QDate(2026, 4, 30) << "april.png";
        // A day past the month's end moves to its last day in the year asked about: 28 February in
        // 2026, 29 February in 2028. That is why 28 February 2028 falls back to the default.
        QTest::newRow("february 30 in a common year") << QDate(2026, 2, 28) << "feb.png";
        QTest::newRow("february 30 in a leap year") << QDate(2028, 2, 29) << "feb.png";
        QTest::newRow("february 28 in a leap year") << QDate(2028, 2, 28) << "plain.png";
    }
    void jsonVariants()
    {
        // The reader runs on the pool in the launcher; driven directly here.
        const MainThreadCheck::AllowedHere readerDrivenDirectly;
        QFETCH(QDate, date);
        QFETCH(QString, file);
        CatFixture f;
        // Only the manifest is written, none of the pictures it names: path() must answer from the
        // dates alone.
        const QFileInfo manifest(f.manifest("seasons", seasonalPack));
        const JsonCatPack pack(manifest);
        QCOMPARE(pack.id(), QString("seasons"));
        QCOMPARE(pack.name(), QString("Seasons"));
        QCOMPARE(pack.path(date), QDir::cleanPath(manifest.absolutePath() + "/" + file));
    }

    void partialDates_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::newRow("plain") << QByteArray(R"({"month": 7, "day": 14})") << 7 << 14;
        QTest::newRow("missing keys") << QByteArray("{}") << 1 << 1;
        // Values out of range go to the nearest limit, so month 0 becomes 1 and month 13 becomes
        // 12.
        QTest::newRow("month 0") << QByteArray(R"({"month": 0, "day": 3})") << 1 << 3;
        QTest::newRow("month 13") << QByteArray(R"({"month": 13, "day": 3})") << 12 << 3;
        // The day is limited to 31 whatever the month. Shortening it to the real month is left to
        // ensureDay(), which knows the year.
        QTest::newRow("day 40") << QByteArray(R"({"month": 5, "day": 40})") << 5 << 31;
        // A number with a fraction is not rounded; like text or a missing key, it gives the
        // default of 1.
        QTest::newRow("fraction counts as 1") << QByteArray(R"({"month": 5.5, "day": 2.5})") << 1 << 1;
        QTest::newRow("text counts as 1") << QByteArray(R"({"month": "5", "day": "6"})") << 1 << 1;
    }
    void partialDates()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, month);
        QFETCH(int, day);
        const PartialDate date = partialDate(QJsonDocument::fromJson(json).object());
        QCOMPARE(date.month, month);
        QCOMPARE(date.day, day);
        // A day too large for its month becomes the last one, and leap years count: 30 February
        // 2024 gives the 29th.
        QCOMPARE(ensureDay(2026, 4, 31), QDate(2026, 4, 30));
        QCOMPARE(ensureDay(2024, 2, 30), QDate(2024, 2, 29));
    }

    void defaultFolder()
    {
        // The reader runs on the pool in the launcher; driven directly here.
        const MainThreadCheck::AllowedHere readerDrivenDirectly;
        CatFixture f;
        // Written out of alphabetical order, so the expected a, b, c shows that the pack sorts the
        // names itself.
        f.image("days/pics/b.png");
        f.image("days/pics/a.png");
        f.image("days/pics/c.png");
        f.manifest("days", R"({"name": "Days", "default": "pics"})");
        const JsonCatPack days(QFileInfo(f.catPacks + "/days/catpack.json"));
        auto pictureOn = [&days](const QDate& date) { return QFileInfo(days.path(date)).fileName(); };
        QCOMPARE(pictureOn(QDate(2026, 1, 1)), QString("a.png"));
        QCOMPARE(pictureOn(QDate(2026, 1, 2)), QString("b.png"));
        QCOMPARE(pictureOn(QDate(2026, 1, 3)), QString("c.png"));
        // The fourth day wraps round to the first of three pictures: (4 - 1) % 3 = 0.
        QCOMPARE(pictureOn(QDate(2026, 1, 4)), QString("a.png"));

        f.image("lucky/Random/x.png");
        f.image("lucky/Random/y.png");
        // A default folder with this name is drawn from by chance instead of by day.
        f.manifest("lucky", R"({"name": "Lucky", "default": "Random"})");
        const JsonCatPack lucky(QFileInfo(f.catPacks + "/lucky/catpack.json"));
        QSet<QString> seen;
        // The date stays the same, so a rotation by day could give only one name. With two equally
        // likely pictures, 64 draws that miss one of them are practically impossible.
        for (int i = 0; i < 64; ++i)
            seen.insert(QFileInfo(lucky.path(QDate(2026, 1, 1))).fileName());
        QCOMPARE(seen, QSet<QString>({"x.png", "y.png"}));

        QDir().mkpath(f.catPacks + "/empty/none");
        f.manifest("empty", R"({"name": "Empty", "default": "none"})");
        // An empty folder gives an empty path; with no pictures there is nothing to pick or to
        // count days over.
        QCOMPARE(JsonCatPack(QFileInfo(f.catPacks + "/empty/catpack.json")).path(QDate(2026, 1, 1)), QString());
    }

    void brokenManifests_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        QTest::newRow("broken json") << QByteArray("{\"name\": ") << "CatPack JSON file: Error parsing JSON";
        // An array at the top level has no keys, so it fails at the first one required, the name.
        QTest::newRow("top level array") << QByteArray("[]") << "Catpack name";
        QTest::newRow("no default") << QByteArray(R"({"name": "X"})") << "Default Cat";
        QTest::newRow("name of wrong type") << QByteArray(R"({"name": 3, "default": "a.png"})") << "Catpack name";
        QTest::newRow("variant without start")
            << QByteArray(R"({"name": "X", "default": "a.png", "variants": [{"path": "b.png", "endTime": {}}]})")
            << "Variant startTime";
        // The number 3 is treated as a variant without keys and fails on its path, which is asked
        // for before the times.
        QTest::newRow("variant that is not an object")
            << QByteArray(R"({"name": "X", "default": "a.png", "variants": [3]})") << "Variant path";
        // The path climbs two folders up from the pack. Such a manifest is refused as a whole, not
        // just the picture it names.
        QTest::newRow("default leaves the pack")
            << QByteArray(R"({"name": "X", "default": "../../secret.png"})") << "leaves the pack folder";
        QTest::newRow("absolute default") << QByteArray(R"({"name": "X", "default": "/etc/passwd"})") << "absolute";
        QTest::newRow("variant leaves the pack")
            << QByteArray(R"({"name": "X", "default": "a.png", "variants": [{"path": "../other/b.png",
                "startTime": {}, "endTime": {}}]})")
            << "leaves the pack folder";
    }
    void brokenManifests()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        CatFixture f;
        f.manifest("broken", json);
        f.image("broken/a.png");  // a pack with a manifest never falls back to its image files
        // Has to come before the manager reads. An expected message that never arrives fails the
        // test, so this also proves that the warning was given. The text is escaped to be matched
        // literally.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[Theme\\] Couldn't load catpack json: .*" +
                                                              QRegularExpression::escape(message)));
        auto manager = f.manager();
        QVERIFY(manager);
        // One bad manifest costs only its own pack; the built-in ones are still listed.
        QCOMPARE(packIds(*manager), QStringList({"mauvel", "pondle", "tibo", "tibo-flat"}));
    }

    void pathsInsideThePackAreKept()
    {
        // The reader runs on the pool in the launcher; driven directly here.
        const MainThreadCheck::AllowedHere readerDrivenDirectly;
        CatFixture f;
        // The path contains .. but ends inside the pack, so it is accepted: what counts is where
        // it leads after cleaning, not how it is written.
        f.manifest("inside", R"({"name": "Inside", "default": "sub/../a.png", "variants": []})");
        const JsonCatPack pack(QFileInfo(f.catPacks + "/inside/catpack.json"));
        QCOMPARE(pack.path(QDate(2026, 6, 1)), QDir(f.catPacks).absoluteFilePath("inside/a.png"));
    }

    void folderPacks()
    {
        CatFixture f;
        // Has the same id as a built-in pack, to provoke the duplicate warning expected below.
        f.image("mauvel.png");
        f.image("zeta.png");
        f.image("Alpha.jpg");
        // This folder has no manifest, so each image in it becomes a pack of its own, named after
        // the file. No pack called foo appears.
        f.image("foo/alpha.png");
        f.image("foo/beta.png");
        f.manifest("seasons", seasonalPack);
        writeFixtureFile(f.catPacks + "/notes.txt", "not an image");

        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^\\[Theme\\] CatPack\\( \"mauvel\" \\) not added to prevent id "
                                                "duplication$"));
        auto manager = f.manager();
        QVERIFY(manager);
        // Four built-in packs and five from the folder. Alpha and alpha are different ids, since
        // case counts, and capitals sort first.
        QCOMPARE(packIds(*manager),
                 QStringList({"Alpha", "alpha", "beta", "mauvel", "pondle", "seasons", "tibo", "tibo-flat", "zeta"}));
        // The built-in pack keeps the id: the answer is still a resource path, not the file
        // mauvel.png.
        QVERIFY(picture(*manager, "mauvel").startsWith(":/backgrounds/mauvel"));
        QCOMPARE(picture(*manager, "zeta"), QDir(f.catPacks).absoluteFilePath("zeta.png"));
        QCOMPARE(picture(*manager, "alpha"), QDir(f.catPacks).absoluteFilePath("foo/alpha.png"));

        // The new setting takes effect with the next question, without reading the folder again.
        f.settings.set("BackgroundCat", "zeta");
        QCOMPARE(picture(*manager), QDir(f.catPacks).absoluteFilePath("zeta.png"));

        f.settings.set("BackgroundCat", "missing");
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^\\[Theme\\] Tried to get invalid catPack: \"missing\"$"));
        // An unknown id gives a warning and then the first pack in the list, here Alpha.
        QCOMPARE(picture(*manager), QDir(f.catPacks).absoluteFilePath("Alpha.jpg"));

        f.image("later.png");
        // The second read scans every file again, so mauvel.png causes its warning once more.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not added to prevent id duplication"));
        QVERIFY(themesRead(*manager));
        QVERIFY(packIds(*manager).contains("later"));
        // Nine packs plus the new one: reading again must not list the earlier packs twice.
        QCOMPARE(packIds(*manager).size(), 10);
    }

    // Before the registry landed (the main window's first cat), the answer finds the chosen pack in the folder
    // itself, on the pool; the window's thread reads nothing for it.
    void theChosenPackIsFoundBeforeTheRegistryLanded()
    {
        CatFixture f;
        // A single picture in the default folder makes the answer the same on every day of the
        // year.
        f.image("days/pics/a.png");
        f.manifest("days", R"({"name": "Days", "default": "pics"})");
        f.settings.set("BackgroundCat", "days");
        // Built directly instead of through f.manager(), which would wait for the registries to be
        // read.
        ThemeManager manager(&f.settings, f.dir.filePath("iconthemes"), f.catPacks);
        const std::function<QString()> where = manager.catPicture();
        // Shows that the function was handed out while the registry was still empty, so the path
        // below has to come from the folder.
        QVERIFY(!manager.isLoaded());
        QCOMPARE(std::async(std::launch::async, where).get(), QDir(f.catPacks).absoluteFilePath("days/pics/a.png"));
    }
};

QUILL_TEST(CatPackTest)
#include "CatPackTest.moc"
