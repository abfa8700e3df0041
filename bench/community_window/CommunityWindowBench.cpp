/*
 * Prepares a fake site, a sealed token, an instance with its pack files and the matching settings,
 * and only then makes the main window, so that its start-up finds everything in place. Making and
 * showing the window is timed directly; after that longestStall runs the event loop until the
 * resident summary and the pack are both ready. The larger of the two times is held against the
 * limit. The same helper measures an idle loop beforehand, which gives the printed figures a
 * scale.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "FakeCommunitySite.h"
#include "TestMainWindowHost.h"
#include "app/SecretStoreTokenVault.h"
#include "community/pack/QuillmerePack.h"
#include "community/session/QuillmereSession.h"
#include "filesystem/FileIO.h"
#include "ui/mainwindow/MainWindow.h"

// The main window's start-up with the community layer at full load: a stored token, a community instance
// whose verified pack manages 1,000 files, and 200 residents. Target: no turn of the event loop longer than
// 100 ms, counting the turn that makes and shows the window (the player waits through it just the same) and
// every turn after it until the residents and the pack are in (the site pages make their web views only when
// opened). Both figures are printed. The baseline is the same event loop, idle.
namespace {
constexpr int managedFiles = 1000;
constexpr int residentCount = 200;

// Gives 64 lower-case hex digits, the form used for the digests in the pack record and for the
// installer jars.
QString hexSha256(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

void writeBenchFile(const QString& path, const QByteArray& content)
{
    // Creates the parent folders first, so callers can write to mods/ or config/ without preparing
    // them.
    QDir().mkpath(QFileInfo(path).absolutePath());
    FS::write(path, content);
}

// The longest gap between turns of a 5 ms timer while `until` stays false (at most `limitMs`).
qint64 longestStall(const std::function<bool()>& until, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    // Starting at 0 means the wait for the very first tick counts as a gap too.
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticker;
    // A precise timer keeps to the millisecond where it can, so a long gap points to a busy loop
    // rather than to a loosely scheduled tick.
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
        const qint64 now = clock.elapsed();
        // The gap includes the timer's own 5 ms: ticks at 5, 10 and 72 ms give a longest gap of
        // 62.
        longest = std::max(longest, now - last);
        last = now;
    });
    ticker.start(5);
    // The condition is tested between batches of events, never inside one. Reaching the limit ends
    // the loop without an error, so a caller that needs the condition must check it again
    // afterwards.
    while (!until() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The turn that made `until` hold counts too.
    return std::max(longest, clock.elapsed() - last);
}
}  // namespace

class CommunityWindowBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startUpHasNoLongStall()
    {
        FakeCommunitySite site;
        QVERIFY(site.start());
        QTemporaryDir data;
        // Declared before the host, which keeps a pointer to it, so it is destroyed after the
        // host.
        QNetworkAccessManager network;
        TestMainWindowHost host({{"alpha", {{"name", "Quillmere Beta"}}}});
        host.communityNetwork = &network;
        host.communityDataFolder = data.path();
        host.communityVault = std::make_shared<SecretStoreTokenVault>(data.filePath("config/user.key"));
        SettingsObject* settings = host.settings();
        settings->set("QuillmereSiteURLOverride", site.origin().toString());
        settings->set("Language", "en");
        // The token is sealed by the same vault object that the host holds, and written before the
        // window exists.
        FS::write(data.filePath(QuillmereSession::tokenFileName),
                  host.communityVault->seal(FakeCommunitySite::token, "Quillmere Launcher").toLatin1());
        site.routeJson("GET", "profile", FakeCommunitySite::profile());
        QJsonArray residents;
        // Residents 0, 3, 6 and so on up to 198 are online, which makes 67 of 200, the count
        // expected in the summary text below.
        for (int i = 0; i < residentCount; ++i)
            residents.append(QJsonObject{{"name", QString("Resident_%1").arg(i)}, {"online", i % 3 == 0}});
        site.routeJson("GET", "residents", {{"version", 1}, {"residents", residents}});

        // The community instance with its installer and a verified pack of many files.
        const QString game = host.instances()->getInstanceById("alpha")->gameRoot();
        const QByteArray bootstrap = "bootstrap jar", installer = "installer jar";
        writeBenchFile(game + "/packwiz-installer-bootstrap.jar", bootstrap);
        writeBenchFile(game + "/packwiz-installer.jar", installer);
        // Digests of exactly the bytes written above, in the order bootstrap, installer. Changing
        // either jar's content changes its digest here as well.
        host.installerDigests = {hexSha256(bootstrap), hexSha256(installer)};
        QJsonObject files;
        const QByteArray mod = "community mod";
        files.insert("mods/quillmere.pw.toml",
                     QJsonObject{{"cachedLocation", "mods/quillmere.jar"},
                                 {"linkedFileHash", QJsonObject{{"type", "sha256"}, {"value", hexSha256(mod)}}},
                                 {"optionValue", true}});
        writeBenchFile(game + "/mods/quillmere.jar", mod);
        // One entry is already in the record, so 999 more bring it to managedFiles.
        for (int i = 0; i < managedFiles - 1; ++i) {
            // The letter repeats after 26 files, but the number at the end keeps the contents
            // apart: files 0 and 26 both start with 4096 a's and end in 0 and 26, so their digests
            // differ.
            const QByteArray content = QByteArray(4096, char('a' + i % 26)) + QByteArray::number(i);
            const QString location = QString("config/file-%1.cfg").arg(i);
            writeBenchFile(game + "/" + location, content);
            files.insert(QString("config/file-%1.pw.toml").arg(i),
                         QJsonObject{{"cachedLocation", location},
                                     {"linkedFileHash", QJsonObject{{"type", "sha256"}, {"value", hexSha256(content)}}},
                                     {"optionValue", true}});
        }
        // The record and the setting share this one value, so the two agree on the pack hash.
        const QString packHash = QString(64, 'a');
        writeBenchFile(game + "/packwiz.json",
                       QJsonDocument(QJsonObject{{"packFileHash", QJsonObject{{"type", "sha256"}, {"value", packHash}}},
                                                 {"cachedSide", "client"},
                                                 {"cachedFiles", files}})
                           .toJson(QJsonDocument::Compact));
        settings->set("QuillmereInstanceId", "alpha");
        settings->set("QuillmerePackHash", packHash);

        // A condition that never holds makes the helper run for its full second. The floor of 1
        // protects the division in the report.
        const qint64 idle = std::max<qint64>(longestStall([] { return false; }, 1000), 1);

        QElapsedTimer construction;
        construction.start();
        // Declared after the host and the site, so it is destroyed before both of them.
        MainWindow window(&host);
        const qint64 constructed = construction.elapsed();
        window.show();
        // The clock keeps running from before the constructor, so this is the sum of making and
        // showing; the report subtracts to get the second part. No events are processed explicitly
        // in between, which is why both count as one turn.
        const qint64 built = construction.elapsed();
        auto* summary = window.findChild<QLabel*>("residentSummary");
        QuillmerePack* pack = window.quillmerePack();
        const qint64 loaded = longestStall(
            [&] {
                // Both parts must be in at the same moment: the summary text from the residents,
                // and a pack that is verified and no longer busy.
                return summary->text() == QString("Residents online · 67/200") && pack->isVerified() && !pack->isBusy();
            },
            20000);
        // Checked again because the wait above also ends after 20 seconds. Without these two
        // checks a start-up that never finished could pass on short turns alone.
        QCOMPARE(summary->text(), QString("Residents online · 67/200"));
        QVERIFY(pack->isVerified());
        // With 80 ms to make and show the window and 40 ms for the longest later turn, the result
        // is 80.
        const qint64 longest = std::max(built, loaded);
        qInfo().noquote() << QString(
                                 "start-up with token, %1-file pack, %2 residents: window made in %3 ms and shown "
                                 "in %4 ms (one turn, %5 ms), longest turn after that %6 ms; longest turn %7 ms "
                                 "(idle loop %8 ms, %9x; limit 100 ms)")
                                 .arg(managedFiles)
                                 .arg(residentCount)
                                 .arg(constructed)
                                 .arg(built - constructed)
                                 .arg(built)
                                 .arg(loaded)
                                 .arg(longest)
                                 .arg(idle)
                                 .arg(double(longest) / double(idle), 0, 'f', 1);
        QVERIFY2(longest <= 100, "an event-loop turn took longer than 100 ms");
    }
};

// The window needs a QApplication, which this macro provides when Qt Widgets is in use; the
// guiless variant would not do.
QTEST_MAIN(CommunityWindowBench)
#include "CommunityWindowBench.moc"
