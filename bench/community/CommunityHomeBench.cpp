#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QProxyStyle>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>

#include "community/home/QuillmereHome.h"

// The community home under an installer run: 2,000 state pushes in bursts of 50 (the pack's progress and
// status, with the account, Microsoft and game state pushed again unchanged), the event loop running between
// bursts. Target: no burst holds the event loop for more than 100 ms, and a push that changes nothing
// re-polishes no widget. The baseline is a plain page of 40 labels and a bar where each push sets the bar
// and one label, the least a push has to show.
namespace {
constexpr int homeBenchPushes = 2000;
constexpr int homeBenchBurst = 50;

class PolishCounter final : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    void polish(QWidget* widget) override
    {
        ++polishes;
        QProxyStyle::polish(widget);
    }
    using QProxyStyle::polish;
    int polishes = 0;
};

QJsonObject homeBenchProfile()
{
    return {{"version", 1},
            {"user", QJsonObject{{"display_name", "Builder_Two"}, {"minecraft_username", "Builder_Two"}}},
            {"access", QJsonObject{{"status", "granted"}}}};
}

// Runs the pushes in bursts, processing events after each; returns the longest burst in microseconds.
template <typename Push>
qint64 longestBurst(Push push, qint64* total)
{
    qint64 longest = 0;
    *total = 0;
    for (int start = 0; start < homeBenchPushes; start += homeBenchBurst) {
        QElapsedTimer timer;
        timer.start();
        for (int i = start; i < start + homeBenchBurst; ++i)
            push(i);
        QCoreApplication::processEvents();
        const qint64 spent = timer.nsecsElapsed() / 1000;
        longest = std::max(longest, spent);
        *total += spent;
    }
    return longest;
}
}  // namespace

class CommunityHomeBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void installerRunAgainstPlainLabels()
    {
        auto* counter = new PolishCounter(QApplication::style()->name());
        QApplication::setStyle(counter);

        QWidget plain;
        auto* layout = new QVBoxLayout(&plain);
        QList<QLabel*> labels;
        for (int i = 0; i < 40; ++i) {
            labels.append(new QLabel(&plain));
            layout->addWidget(labels.last());
        }
        auto* bar = new QProgressBar(&plain);
        layout->addWidget(bar);
        plain.resize(960, 700);
        plain.show();
        qint64 plainTotal = 0;
        const qint64 plainLongest = longestBurst(
            [&](int i) {
                bar->setValue(i * 100 / homeBenchPushes);
                labels.at(i % labels.size())->setText(QString("Installing file %1").arg(i));
            },
            &plainTotal);
        plain.hide();

        QuillmereHome home(nullptr, QuillmereHome::View::Standalone);
        home.setState(true, true, false);
        home.createConnectionButton();
        home.resize(960, 700);
        home.show();
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        const QJsonObject profile = homeBenchProfile();
        auto pushUnchanged = [&] {
            home.setDiscordState(true, false, profile, "Discord connected");
            home.setMicrosoftSignInState(QuillmereHome::MicrosoftSignIn::Live, true, "Builder_Two", {});
            home.setGameBusy(false);
        };
        pushUnchanged();
        qint64 homeTotal = 0;
        const qint64 homeLongest = longestBurst(
            [&](int i) {
                if (i % 4 == 0)
                    home.setPackState(false, true, "1.5", QString("Installing file %1").arg(i),
                                      i * 100 / homeBenchPushes, {});
                else
                    pushUnchanged();
            },
            &homeTotal);

        home.setPackState(true, false, "1.5", "Pack verified", -1, {});
        QCoreApplication::processEvents();
        counter->polishes = 0;
        for (int i = 0; i < homeBenchBurst; ++i) {
            pushUnchanged();
            home.setPackState(true, false, "1.5", "Pack verified", -1, {});
        }
        QCoreApplication::processEvents();
        const int idlePolishes = counter->polishes;

        qInfo().noquote() << QString(
                                 "%1 pushes in bursts of %2: plain labels longest %3 us (total %4 us), home "
                                 "longest %5 us (total %6 us), %7x; identical pushes re-polished %8 widgets")
                                 .arg(homeBenchPushes)
                                 .arg(homeBenchBurst)
                                 .arg(plainLongest)
                                 .arg(plainTotal)
                                 .arg(homeLongest)
                                 .arg(homeTotal)
                                 .arg(double(homeTotal) / double(std::max<qint64>(plainTotal, 1)), 0, 'f', 2)
                                 .arg(idlePolishes);
        QVERIFY2(homeLongest <= 100000, "a burst held the event loop for more than 100 ms");
        QCOMPARE(idlePolishes, 0);
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    CommunityHomeBench bench;
    return QTest::qExec(&bench, argc, argv);
}

#include "CommunityHomeBench.moc"
