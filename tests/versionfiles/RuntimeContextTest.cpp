/*
 * Checks how a system name and a Java architecture combine into a classifier key, and how a rule
 * uses that key to answer Allow, Disallow or Defer. Tables feed two small builders, one for
 * contexts and one for rules from JSON text, so a row holds plain strings and an expected result.
 * Further tests write rules back to JSON and fill a context from instance settings.
 */
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include "FixtureSettings.h"
#include "TestRegistry.h"
#include "settings/INISettingsObject.h"
#include "versionfiles/Rule.h"
#include "versionfiles/RuntimeContext.h"

// Lets QTest hold a RuleAction in a data column and fetch it again. It stands at global scope
// because the macro specialises a Qt template.
Q_DECLARE_METATYPE(RuleAction)

namespace {
// Derives the short architecture from the real one: amd64, aarch64 and riscv64 contain "64" and
// give "64", while x86, arm and the empty text of an unprobed runtime give "32".
RuntimeContext context(const QString& system, const QString& realArch)
{
    RuntimeContext result;
    result.system = system;
    result.javaRealArchitecture = realArch;
    result.javaArchitecture = realArch.contains("64") ? "64" : "32";
    return result;
}

// Text that fails to parse becomes an empty object here, so a typo in a row's JSON acts like the
// rule {} instead of raising an error.
Rule rule(const QByteArray& json)
{
    return Rule::fromJson(QJsonDocument::fromJson(json).object());
}
}  // namespace

// The system and architecture keys of natives and rules, and how one rule answers a context.
class RuntimeContextTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void classifiers_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("realArch");
        QTest::addColumn<QString>("classifier");
        QTest::addColumn<bool>("legacy");
        // In this table amd64 becomes x86_64, i386 and i686 become x86, aarch64 becomes arm64, and
        // arm and armhf become arm32. Other names pass through unchanged. The legacy column is
        // true just for the x86 and x86_64 results.
        QTest::newRow("windows amd64") << "windows"
                                       << "amd64"
                                       << "windows-x86_64" << true;
        QTest::newRow("windows x86") << "windows"
                                     << "x86"
                                     << "windows-x86" << true;
        QTest::newRow("windows aarch64") << "windows"
                                         << "aarch64"
                                         << "windows-arm64" << false;
        // Without a known architecture the dash stays at the end, and the runtime does not count
        // as legacy.
        QTest::newRow("windows unprobed") << "windows"
                                          << ""
                                          << "windows-" << false;
        QTest::newRow("linux amd64") << "linux"
                                     << "amd64"
                                     << "linux-x86_64" << true;
        QTest::newRow("linux x86") << "linux"
                                   << "x86"
                                   << "linux-x86" << true;
        QTest::newRow("linux aarch64") << "linux"
                                       << "aarch64"
                                       << "linux-arm64" << false;
        QTest::newRow("linux unprobed") << "linux"
                                        << ""
                                        << "linux-" << false;
        QTest::newRow("i386") << "linux"
                              << "i386"
                              << "linux-x86" << true;
        QTest::newRow("i686") << "linux"
                              << "i686"
                              << "linux-x86" << true;
        QTest::newRow("arm") << "linux"
                             << "arm"
                             << "linux-arm32" << false;
        QTest::newRow("armhf") << "linux"
                               << "armhf"
                               << "linux-arm32" << false;
        QTest::newRow("x86_64 kept") << "linux"
                                     << "x86_64"
                                     << "linux-x86_64" << true;
        // The alias lookup is exact, so AMD64 is not turned into x86_64 and therefore is not
        // legacy either.
        QTest::newRow("case matters") << "linux"
                                      << "AMD64"
                                      << "linux-AMD64" << false;
        QTest::newRow("riscv kept") << "linux"
                                    << "riscv64"
                                    << "linux-riscv64" << false;
    }
    void classifiers()
    {
        QFETCH(QString, system);
        QFETCH(QString, realArch);
        QFETCH(QString, classifier);
        QFETCH(bool, legacy);
        const RuntimeContext ctx = context(system, realArch);
        QCOMPARE(ctx.getClassifier(), classifier);
        QCOMPARE(ctx.isLegacyArch(), legacy);
        // The full key must match on each architecture, legacy or not.
        QVERIFY(ctx.classifierMatches(classifier));
        // x86 runtimes answer to the bare system key, ARM and unprobed ones do not.
        QCOMPARE(ctx.classifierMatches(system), legacy);
        // The bare name of another system must not match, even on x86, where bare names are
        // accepted.
        QVERIFY(!ctx.classifierMatches(system == "linux" ? "windows" : "linux"));
    }

    void ruleOverContexts_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("realArch");
        QTest::addColumn<RuleAction>("result");

        const QByteArray allowWindows = R"({"action":"allow","os":{"name":"windows"}})";
        QTest::newRow("allow windows on windows amd64") << allowWindows << "windows"
                                                        << "amd64" << RuleAction::Allow;
        QTest::newRow("allow windows on windows x86") << allowWindows << "windows"
                                                      << "x86" << RuleAction::Allow;
        // A bare "windows" covers x86 and x86_64 only. On aarch64 the condition fails and the rule
        // defers, which leaves the answer open instead of denying.
        QTest::newRow("allow windows on windows arm") << allowWindows << "windows"
                                                      << "aarch64" << RuleAction::Defer;
        QTest::newRow("allow windows unprobed") << allowWindows << "windows"
                                                << "" << RuleAction::Defer;
        QTest::newRow("allow windows on linux") << allowWindows << "linux"
                                                << "amd64" << RuleAction::Defer;

        const QByteArray disallowArm = R"({"action":"disallow","os":{"name":"windows-arm64"}})";
        QTest::newRow("disallow arm on arm") << disallowArm << "windows"
                                             << "aarch64" << RuleAction::Disallow;
        // A disallow rule whose condition fails gives Defer, not Allow.
        QTest::newRow("disallow arm on amd64") << disallowArm << "windows"
                                               << "amd64" << RuleAction::Defer;

        const QByteArray allowLinux = R"({"action":"allow","os":{"name":"linux"}})";
        QTest::newRow("allow linux on linux amd64") << allowLinux << "linux"
                                                    << "amd64" << RuleAction::Allow;
        QTest::newRow("allow linux on linux aarch64") << allowLinux << "linux"
                                                      << "aarch64" << RuleAction::Defer;
        // Naming the full key is how a rule reaches an ARM runtime that the bare "linux" above
        // misses.
        QTest::newRow("allow linux-arm64 on aarch64")
            << QByteArray(R"({"action":"allow","os":{"name":"linux-arm64"}})") << "linux"
            << "aarch64" << RuleAction::Allow;

        // With no action there is nothing to answer, so the result is Defer whether the condition
        // matches or not.
        QTest::newRow("os without action, matching") << QByteArray(R"({"os":{"name":"windows"}})") << "windows"
                                                     << "amd64" << RuleAction::Defer;
        QTest::newRow("os without action, other") << QByteArray(R"({"os":{"name":"windows"}})") << "linux"
                                                  << "amd64" << RuleAction::Defer;
        // A rule without an os condition applies to any context, even one whose architecture is
        // unknown.
        QTest::newRow("allow everywhere") << QByteArray(R"({"action":"allow"})") << "linux"
                                          << "" << RuleAction::Allow;
        QTest::newRow("disallow everywhere") << QByteArray(R"({"action":"disallow"})") << "windows"
                                             << "aarch64" << RuleAction::Disallow;
        // A name that is not a string is ignored, which leaves the rule without a condition. The
        // aarch64 context shows it: the string "windows" would have given Defer here.
        QTest::newRow("numeric os name is no condition")
            << QByteArray(R"({"action":"allow","os":{"name":5}})") << "windows"
            << "aarch64" << RuleAction::Allow;
        // An os value of the wrong type is ignored as well, so this rule disallows on linux
        // although its text says windows.
        QTest::newRow("os not an object") << QByteArray(R"({"action":"disallow","os":"windows"})") << "linux"
                                          << "amd64" << RuleAction::Disallow;
        // This rule has no condition, so Defer can come only from the action not being recognised.
        // The next two rows show the same for wrong case and wrong type.
        QTest::newRow("unknown action") << QByteArray(R"({"action":"maybe"})") << "linux"
                                        << "amd64" << RuleAction::Defer;
        QTest::newRow("action case matters") << QByteArray(R"({"action":"Allow"})") << "linux"
                                             << "amd64" << RuleAction::Defer;
        QTest::newRow("action not a string") << QByteArray(R"({"action":true})") << "linux"
                                             << "amd64" << RuleAction::Defer;
    }
    void ruleOverContexts()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, system);
        QFETCH(QString, realArch);
        QFETCH(RuleAction, result);
        QCOMPARE(rule(json).apply(context(system, realArch)), result);
    }

    void ruleWritesBack_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("output");
        QTest::newRow("empty rule") << QByteArray("{}") << QByteArray("{}");
        QTest::newRow("allow") << QByteArray(R"({"action":"allow"})") << QByteArray(R"({"action":"allow"})");
        // An empty version counts as absent and is left out on writing, so input and output differ
        // here on purpose.
        QTest::newRow("empty os version dropped")
            << QByteArray(R"({"action":"disallow","os":{"name":"osx","version":""}})")
            << QByteArray(R"({"action":"disallow","os":{"name":"osx"}})");
        // In the raw string the JSON text holds two backslashes, which decode to one, so the
        // stored pattern is ^10\. and must be escaped again when written.
        QTest::newRow("os version kept") << QByteArray(R"({"action":"allow","os":{"name":"osx","version":"^10\\."}})")
                                         << QByteArray(R"({"action":"allow","os":{"name":"osx","version":"^10\\."}})");
        // An unrecognised action is not preserved, and neither are keys the rule does not read, so
        // the result equals that of an empty rule.
        QTest::newRow("unknown action and extra keys dropped")
            << QByteArray(R"({"action":"maybe","features":{"x":true}})") << QByteArray("{}");
        QTest::newRow("non-string os version dropped")
            << QByteArray(R"({"os":{"name":"linux","version":3}})") << QByteArray(R"({"os":{"name":"linux"}})");
        QTest::newRow("os arch kept") << QByteArray(R"({"action":"disallow","os":{"name":"linux","arch":"x86"}})")
                                      << QByteArray(R"({"action":"disallow","os":{"name":"linux","arch":"x86"}})");
        // A condition may consist of an arch alone; the missing name must not make the whole os
        // object disappear.
        QTest::newRow("condition without name") << QByteArray(R"({"action":"allow","os":{"arch":"x86"}})")
                                                << QByteArray(R"({"action":"allow","os":{"arch":"x86"}})");
        // Only the unusable name is dropped, while the arch next to it is kept.
        QTest::newRow("numeric name beside an arch") << QByteArray(R"({"action":"allow","os":{"name":1,"arch":"x86"}})")
                                                     << QByteArray(R"({"action":"allow","os":{"arch":"x86"}})");
    }
    void ruleWritesBack()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, output);
        // Objects are compared instead of text, so key order and spacing do not matter.
        QCOMPARE(rule(input).toJson(), QJsonDocument::fromJson(output).object());
    }

    void readsArchitecturesFromSettings()
    {
        QTemporaryDir dir;
        INISettingsObject settings(dir.filePath("instance.cfg"), readFixtureSettings(dir.filePath("instance.cfg")));
        // Both settings start with empty defaults, so the first update below sees a runtime that
        // has not been probed.
        settings.registerSetting("JavaArchitecture", "");
        settings.registerSetting("JavaRealArchitecture", "");
        RuntimeContext ctx;
        ctx.system = "linux";

        // The same context is updated twice: the first call gives the key linux- with nothing
        // after the dash, and the second must replace those empty values, turning amd64 into
        // linux-x86_64.
        ctx.updateFromInstanceSettings(&settings);
        QCOMPARE(ctx.javaArchitecture, "");
        QCOMPARE(ctx.getClassifier(), "linux-");

        settings.set("JavaArchitecture", "64");
        settings.set("JavaRealArchitecture", "amd64");
        ctx.updateFromInstanceSettings(&settings);
        QCOMPARE(ctx.javaArchitecture, "64");
        QCOMPARE(ctx.getClassifier(), "linux-x86_64");
        // The system was set by hand before the updates, and reading the architectures must leave
        // it alone.
        QCOMPARE(ctx.system, "linux");
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included after
// it, as done below.
QUILL_TEST(RuntimeContextTest)
#include "RuntimeContextTest.moc"
