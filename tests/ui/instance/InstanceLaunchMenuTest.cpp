/*
 * Fills launch menus for fixture instances with fake profilers and checks the entries, their
 * states and what triggering them does. InstanceLaunchMenu::fill() lists the entries at once,
 * while the profiler checks run on the pool and enable the installed ones later, so tests that
 * need such an entry wait with the event loop running. The chosen profiler goes through the
 * instance's "Profiler" setting and its profilerChanged signal.
 */
#include <QCoreApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>

#include "GameInstanceFixture.h"
#include "TestGameInstance.h"
#include "TestRegistry.h"
#include "tools/BaseProfilerFactory.h"
#include "ui/instance/InstanceLaunchMenu.h"

namespace {
// A profiler kind whose install check answers as the test says.
class FakeProfilerFactory final : public BaseProfilerFactory
{
public:
    FakeProfilerFactory(QString name, bool installed) : m_name(std::move(name)), m_installed(installed) {}
    QString name() const override { return m_name; }
    void registerSettings(SettingsObject*) override {}
    BaseExternalTool* createTool(BaseInstance*, QObject*) override { return nullptr; }
    // Both overloads end in the one below, so the thread count covers either way of asking.
    bool check(QString* error) override { return check(QString(), error); }
    bool check(const QString&, QString* error) override
    {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            ++checksOnTheGuiThread;
        // The error is written without a null check, so a caller has to pass a string when the
        // profiler is not installed.
        if (!m_installed)
            *error = "not installed";
        return m_installed;
    }

    // Static, as the factories are handed over in a map and not kept by the tests. It is not reset
    // between tests.
    static inline std::atomic<int> checksOnTheGuiThread = 0;

private:
    QString m_name;
    bool m_installed;
};

// The key is what gets stored in the setting, the factory's name is what the menu shows. One of
// the two is not installed, which gives both outcomes in one menu.
InstanceLaunchMenu::ProfilerMap profilers()
{
    return {{"jvisualvm", std::make_shared<FakeProfilerFactory>("VisualVM", false)},
            {"generic", std::make_shared<FakeProfilerFactory>("Generic", true)}};
}

// Matches the whole text with its & marks and returns null when there is no such entry. Tests look
// entries up again after a refill instead of keeping the pointers.
QAction* entry(QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}
}  // namespace

class InstanceLaunchMenuTest : public QObject
{
    Q_OBJECT
private slots:
    void gameInstanceOffersLaunchModesAndProfilers()
    {
        GameFixture fixture;
        auto instance = fixture.open("game");
        QMenu menu;
        InstanceLaunchMenu::fill(&menu, instance.get(), profilers(), [](BaseInstance*, LaunchMode) {});

        QStringList texts;
        // Separators get a leading "-" so that the "Profilers" heading can be told from an entry.
        for (QAction* action : menu.actions())
            texts << (action->isSeparator() ? "-" + action->text() : action->text());
        QCOMPARE(texts,
                 (QStringList{"&Launch", "Launch &Offline", "-Profilers", "&No Profiler", "Generic", "VisualVM"}));
        QCOMPARE(entry(menu, "&Launch")->shortcut(), QKeySequence(QKeySequence::Open));
        QCOMPARE(entry(menu, "Launch &Offline")->shortcut(), QKeySequence("Ctrl+Shift+O"));
        QVERIFY(entry(menu, "&No Profiler")->isChecked());
        // The installs are looked at on the pool; the entries wait for the answer.
        QVERIFY(!entry(menu, "Generic")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(entry(menu, "Generic")->isEnabled(), 5000);
        // A profiler that is not installed stays listed, but cannot be picked.
        QVERIFY(!entry(menu, "VisualVM")->isEnabled());
        // The action carries the map key, not the shown name.
        QCOMPARE(entry(menu, "VisualVM")->data().toString(), QString("jvisualvm"));
        QCOMPARE(FakeProfilerFactory::checksOnTheGuiThread.load(), 0);
    }

    // A fill made again before the installs were looked at takes only the new answers.
    void aRefillDropsTheEarlierAnswers()
    {
        GameFixture fixture;
        auto instance = fixture.open("game");
        QMenu menu;
        // The second fill follows with no event loop in between, so the answers to the first can
        // only arrive after the menu was filled again.
        InstanceLaunchMenu::fill(&menu, instance.get(), profilers(), {});
        InstanceLaunchMenu::fill(&menu, instance.get(), profilers(), {});
        QTRY_VERIFY_WITH_TIMEOUT(entry(menu, "Generic")->isEnabled(), 5000);
        QVERIFY(!entry(menu, "VisualVM")->isEnabled());
        auto gone = std::make_unique<QMenu>();
        InstanceLaunchMenu::fill(gone.get(), instance.get(), profilers(), {});
        // The menu is destroyed while its checks may still be under way. The wait gives late
        // answers time to arrive, and they must not touch the deleted menu.
        gone.reset();
        QTest::qWait(100);
    }

    void launchEntriesAskForTheirMode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("offline");
        QTest::newRow("launch") << "&Launch" << false;
        QTest::newRow("launch offline") << "Launch &Offline" << true;
    }
    void launchEntriesAskForTheirMode()
    {
        QFETCH(QString, text);
        QFETCH(bool, offline);
        GameFixture fixture;
        auto instance = fixture.open("game");
        QMenu menu;
        QList<QPair<BaseInstance*, LaunchMode>> requests;
        InstanceLaunchMenu::fill(&menu, instance.get(), {}, [&](BaseInstance* which, LaunchMode mode) {
            requests.append({which, mode});
        });
        entry(menu, text)->trigger();
        // One trigger must give exactly one request, carrying the very instance the menu was
        // filled for.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().first, static_cast<BaseInstance*>(instance.get()));
        QCOMPARE(requests.first().second, offline ? LaunchMode::Offline : LaunchMode::Normal);
    }

    void pickingAProfilerIsStoredAndAnnounced()
    {
        GameFixture fixture;
        auto instance = fixture.open("game");
        QMenu menu;
        const auto refill = [&] { InstanceLaunchMenu::fill(&menu, instance.get(), profilers(), {}); };
        // Refills the menu from the signal, so the new tick comes from the stored setting and not
        // just from the click.
        QObject::connect(instance.get(), &BaseInstance::profilerChanged, &menu, refill);
        refill();
        QSignalSpy changed(instance.get(), &BaseInstance::profilerChanged);
        QTRY_VERIFY_WITH_TIMEOUT(entry(menu, "Generic")->isEnabled(), 5000);
        entry(menu, "Generic")->trigger();
        QCOMPARE(instance->settings()->get("Profiler").toString(), QString("generic"));
        // QSignalSpy::wait() counts only signals that arrive while it waits, so the announcement
        // has to come after trigger() has returned. The refill was connected before the spy and
        // has run by then.
        QVERIFY(changed.wait(2000));
        QVERIFY(entry(menu, "Generic")->isChecked());
        QVERIFY(!entry(menu, "&No Profiler")->isChecked());

        entry(menu, "&No Profiler")->trigger();
        QCOMPARE(instance->settings()->get("Profiler").toString(), QString());
    }

    void storedProfilerThatFailsItsCheckStaysChecked()
    {
        GameFixture fixture;
        auto instance = fixture.open("game");
        instance->settings()->set("Profiler", "jvisualvm");
        QMenu menu;
        InstanceLaunchMenu::fill(&menu, instance.get(), profilers(), {});
        // The stored key ticks its entry right at the fill, before any waiting, and the tick does
        // not depend on the entry being enabled.
        QVERIFY(entry(menu, "VisualVM")->isChecked());
        QVERIFY(!entry(menu, "VisualVM")->isEnabled());
        QVERIFY(!entry(menu, "&No Profiler")->isChecked());
    }

    void otherInstancesGetAnEmptyMenu()
    {
        GameFixture fixture;
        TestGameInstance other(fixture.globalSettings(), fixture.makeInstance("other"));
        QMenu menu;
        // An action put in beforehand shows that fill() empties the menu even when it has nothing
        // to offer.
        menu.addAction("left over");
        InstanceLaunchMenu::fill(&menu, &other, profilers(), {});
        QVERIFY(menu.actions().isEmpty());
        // A null instance is allowed and also gives an empty menu.
        InstanceLaunchMenu::fill(&menu, nullptr, profilers(), {});
        QVERIFY(menu.actions().isEmpty());
    }
};

QUILL_TEST(InstanceLaunchMenuTest)
#include "InstanceLaunchMenuTest.moc"
