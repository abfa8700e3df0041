/*
 * Checks that a launch request means the same whether it is read from the command line or from the
 * JSON message another launcher sends, and that it leads to the right target and account. Small
 * helpers build a LaunchRequest from either source and flatten it into one line, so a row can
 * state the whole expected result as text. One test sends a command line through toMessage() and
 * back, as happens when a second launcher hands over its request. The account test fills the
 * fields directly and asks an AccountList built for the row.
 */
#include <QTest>

#include "TestRegistry.h"
#include "accounts/AccountList.h"
#include "app/LaunchRequest.h"
#include "app/StartupOptions.h"
#include "launch/MinecraftTarget.h"

namespace {
// Puts a program name in front, as a real argument list has, so that the first option of a row is
// not taken for it.
LaunchRequest fromCommandLine(const QStringList& arguments)
{
    return LaunchRequest::fromOptions(StartupOptions::fromArguments(QStringList{"quillmere-launcher"} + arguments));
}

// Parses raw bytes, so it takes both the handwritten JSON of the rows and what serialize()
// produces from a request.
LaunchRequest fromPeer(const QByteArray& json)
{
    ApplicationMessage message;
    message.parse(json);
    return LaunchRequest::fromMessage(message);
}

// Shows the fields as they were read. Empty ones keep their place: "inst||||online|" is an id with
// no server, world, profile or offline name, so a value that lands in the wrong field changes the
// text.
QString describe(const LaunchRequest& request)
{
    return QStringList{
        request.instanceId, request.server, request.world, request.profile, request.offline ? "offline" : "online",
        request.offlineName}
        .join('|');
}

// What the game is asked to do: the instance, the mode, where it goes, as whom.
QString describeLaunch(const LaunchRequest& request)
{
    const std::shared_ptr<MinecraftTarget> target = request.target();
    // The null case comes first because the other two read through the pointer. A target with an
    // empty world is a server.
    const QString joins = !target                   ? QString("nothing")
                          : target->world.isEmpty() ? QString("server %1:%2").arg(target->address).arg(target->port)
                                                    : "world " + target->world;
    return QStringList{request.instanceId, request.mode() == LaunchMode::Offline ? "offline" : "normal", joins,
                       request.profile, request.offlineName}
        .join('|');
}
}  // namespace

class LaunchRequestTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row: the command line (empty: it cannot say this), the same request as another launcher sends it,
    // and the request both must read as id|server|world|profile|mode|offline name.
    void bothSourcesReadTheSameRequest_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("expected");
        QTest::newRow("instance only") << QStringList{"-l", "inst"}
                                       << QByteArray(R"({"command":"launch","args":{"id":"inst"}})")
                                       << "inst||||online|";
        // The only row here with the long option names; the other command lines use the short
        // ones.
        QTest::newRow("server") << QStringList{"--launch", "inst", "--server", "h:25566"}
                                << QByteArray(R"({"command":"launch","args":{"id":"inst","server":"h:25566"}})")
                                << "inst|h:25566|||online|";
        QTest::newRow("world with a space")
            << QStringList{"-l", "inst", "-w", "My World"}
            << QByteArray(R"({"command":"launch","args":{"id":"inst","world":"My World"}})")
            << "inst||My World||online|";
        QTest::newRow("profile") << QStringList{"-l", "inst", "-a", "Steve"}
                                 << QByteArray(R"({"command":"launch","args":{"id":"inst","profile":"Steve"}})")
                                 << "inst|||Steve|online|";
        // On the command line one option gives both the mode and the name; the message carries
        // them as two arguments, with the mode as the text "true".
        QTest::newRow("offline with a name")
            << QStringList{"-l", "inst", "-o", "Alex"}
            << QByteArray(R"({"command":"launch","args":{"id":"inst","offline_enabled":"true","offline_name":"Alex"}})")
            << "inst||||offline|Alex";
        // The name is still read although the mode stays online. The -o option sets both together,
        // so no command line matches this message.
        QTest::newRow("only the word true turns offline on")
            << QStringList{}
            << QByteArray(R"({"command":"launch","args":{"id":"inst","offline_enabled":"1","offline_name":"Alex"}})")
            << "inst||||online|Alex";
        // Missing arguments give an empty request, not a failure: even the id is empty, and the
        // mode is online.
        QTest::newRow("a message without arguments")
            << QStringList{} << QByteArray(R"({"command":"launch"})") << "||||online|";
    }
    void bothSourcesReadTheSameRequest()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, message);
        QFETCH(QString, expected);
        if (!arguments.isEmpty())
            QCOMPARE(describe(fromCommandLine(arguments)), expected);
        QCOMPARE(describe(fromPeer(message)), expected);
    }

    // A second launcher hands its command line to the running one; the game must start the same either way.
    void forwardedRequestLaunchesTheSame_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("launch");
        QTest::newRow("plain") << QStringList{"-l", "inst"} << "inst|normal|nothing||";
        QTest::newRow("server with its port")
            << QStringList{"-l", "inst", "-s", "h:25566"} << "inst|normal|server h:25566||";
        // A server given without a port gets 25565, Minecraft's standard port.
        QTest::newRow("server without a port")
            << QStringList{"-l", "inst", "-s", "h"} << "inst|normal|server h:25565||";
        // Both are given but just one can be joined. The world does not appear in the result at
        // all.
        QTest::newRow("server wins over world")
            << QStringList{"-l", "inst", "-s", "h:1", "-w", "World"} << "inst|normal|server h:1||";
        QTest::newRow("world") << QStringList{"-l", "inst", "-w", "World"} << "inst|normal|world World||";
        QTest::newRow("profile and offline")
            << QStringList{"-l", "inst", "-a", "Steve", "-o", "Alex"} << "inst|offline|nothing|Steve|Alex";
    }
    void forwardedRequestLaunchesTheSame()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, launch);
        // The direct request is checked before the round trip. A failure in the first comparison
        // points to reading the options or choosing the target, one in the second to the message.
        const LaunchRequest local = fromCommandLine(arguments);
        QCOMPARE(describeLaunch(local), launch);
        QCOMPARE(describeLaunch(fromPeer(local.toMessage().serialize())), launch);
    }

    void aWorldNameThatCannotTravelJoinsNothing()
    {
        LaunchRequest request;
        // The line break is what rules this name out. No server is set either, since that would
        // give a target of its own and hide the result.
        request.world = "World\nlaunch";
        QVERIFY(!request.target());
    }

    void accountFollowsTheProfileOrTheOfflineName_data()
    {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("offlineName");
        // "refused": the request names no account; "default": the launch picks one; "new": an unlisted offline
        // account of the offline name; a number: that listed account.
        QTest::addColumn<QString>("expected");
        QTest::newRow("no profile, online") << QStringList{"Alex"} << QString() << false << QString() << "default";
        QTest::newRow("listed profile") << QStringList{"Alex", "Steve"} << "Steve" << false << QString() << "1";
        // A profile that is asked for but not listed must not fall back to the default account, or
        // the game would start as someone else.
        QTest::newRow("unknown profile") << QStringList{"Alex"} << "Steve" << false << QString() << "refused";
        // The offline name matches account 0 and the profile matches account 1, so the expected 1
        // shows which of them decides.
        QTest::newRow("profile wins over the offline name") << QStringList{"Alex", "Steve"} << "Steve" << true << "Alex"
                                                            << "1";
        QTest::newRow("offline name of a listed account") << QStringList{"Alex"} << QString() << true << "Alex"
                                                          << "0";
        QTest::newRow("offline name with no account listed") << QStringList{} << QString() << true << "Zed"
                                                             << "new";
        QTest::newRow("offline without a name") << QStringList{"Alex"} << QString() << true << QString() << "default";
    }
    void accountFollowsTheProfileOrTheOfflineName()
    {
        QFETCH(QStringList, listed);
        QFETCH(QString, profile);
        QFETCH(bool, offline);
        QFETCH(QString, offlineName);
        QFETCH(QString, expected);
        AccountList accounts;
        // Accounts are added in the order of the row, so the number expected is the position of
        // the name in that list.
        for (const QString& player : listed)
            accounts.addAccount(MinecraftAccount::createOffline(player));
        LaunchRequest request;
        request.instanceId = "inst";
        request.profile = profile;
        request.offline = offline;
        request.offlineName = offlineName;

        // The result has two levels: an empty optional refuses the launch, while an optional
        // holding a null pointer leaves the choice of account to the launch.
        const std::optional<MinecraftAccount::Ptr> account = request.account(accounts);
        if (expected == "refused") {
            QVERIFY(!account);
            // Has to return here, because the branches below look inside the optional.
            return;
        }
        QVERIFY(account);
        if (expected == "default") {
            QVERIFY(!*account);
        } else if (expected == "new") {
            QVERIFY(*account);
            QCOMPARE((*account)->profileName(), offlineName);
            // The account made for the offline name serves this launch alone and is not added to
            // the list.
            QCOMPARE(accounts.count(), 0);
        } else {
            // Compares pointers, so the listed account itself must come back, not a new one with
            // the same name.
            QCOMPARE(*account, accounts.at(expected.toInt()));
        }
    }
};

QUILL_TEST(LaunchRequestTest)
#include "LaunchRequestTest.moc"
