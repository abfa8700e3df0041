#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "LoopbackGuard.h"
#include "TestRegistry.h"
#include "archive/Digest.h"
#include "net/CommitQueue.h"
#include "platform/ProcessFacts.h"
#include "tasks/DurableWrites.h"
#include "tasks/SerialPoolQueue.h"
#include "util/MainThreadCheck.h"

#ifdef QUILL_TEST_WIDGETS
#include <QApplication>
#else
#include <QGuiApplication>
#endif

namespace {
struct Registration
{
    QuillTest::Factory factory;
    bool needsGui = false;
};

std::map<QByteArray, Registration>& registry()
{
    static std::map<QByteArray, Registration> tests;
    return tests;
}

// Widget tests get a QApplication; core tests only the application object their class asked for, so
// anything that needs more than that fails in the core programs.
std::unique_ptr<QCoreApplication> makeApplication(int& argc, char** argv, bool needsGui)
{
#ifdef QUILL_TEST_WIDGETS
    Q_UNUSED(needsGui)
    // As the launcher's main: the web engine plugin that site pages load needs the shared GL context.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return std::make_unique<QApplication>(argc, argv);
#else
    if (needsGui)
        return std::make_unique<QGuiApplication>(argc, argv);
    return std::make_unique<QCoreApplication>(argc, argv);
#endif
}

// Disk work on the main thread outside a fixture's allowed scope fails the test that did it; with this switch
// set to 0 in the environment it is only logged.
constexpr char g_failMainThreadDiskWork[] = "QUILL_FAIL_MAIN_THREAD_DISK_WORK";
// Occurrences outside any test function: the class fails once it has run.
int g_mainThreadDiskWorkOutsideTests = 0;

void failMainThreadDiskWork(const char* work)
{
    const QByteArray message = QByteArray(MainThreadCheck::warning) + ' ' + work;
    if (!QTest::currentTestFunction()) {
        std::fprintf(stderr, "FAIL: %s\n", message.constData());
        ++g_mainThreadDiskWorkOutsideTests;
        return;
    }
    // Once per test function and row: the first road is the one to look at.
    static QByteArray reported;
    const QByteArray current =
        QByteArray(QTest::currentTestFunction()) + '/' + (QTest::currentDataTag() ? QTest::currentDataTag() : "");
    if (reported == current && QTest::currentTestFailed())
        return;
    reported = current;
    QTest::qFail(message.constData(), __FILE__, __LINE__);
}

int runClass(const QuillTest::Factory& factory, int argc, char** argv)
{
    bool switchSet = false;
    if (qEnvironmentVariableIntValue(g_failMainThreadDiskWork, &switchSet) != 0 || !switchSet)
        MainThreadCheck::setReporter(&failMainThreadDiskWork);
    g_mainThreadDiskWorkOutsideTests = 0;
    std::unique_ptr<QObject> test(factory());
    // Qt Test's end frees its loggers while its message handler is still reachable from other threads: the disk
    // work a test left (a settings save into a folder it removed) ends first, while a line it logs still prints.
    QTest::qInit(test.get(), argc, argv);
    int failures = QTest::qRun();
    DurableWrites::waitForAll(10000);
    SerialPoolQueue::waitForAll(10000);
    QTest::qCleanup();
    test.reset();
    failures += std::exchange(g_mainThreadDiskWorkOutsideTests, 0);
    // The test object's own end may save too (a cache's index): its lines go to the plain handler.
    qInstallMessageHandler(nullptr);
    DurableWrites::waitForAll(10000);
    const auto joined = [](const std::vector<std::string>& hosts) {
        QStringList texts;
        for (const std::string& host : hosts)
            texts.append(QString::fromStdString(host));
        return texts.join(", ");
    };
    const LoopbackGuard::Refusals refused = LoopbackGuard::takeRefusals();
    // The launcher program a test starts reaches for its built-in services unless its settings say otherwise;
    // the guard kept them on this machine, and the test had no other way to, so they are named, not failed.
    if (!refused.started.empty())
        std::fprintf(stderr, "WARNING: programs the tests started tried to reach hosts outside 127.0.0.1: %s\n",
                     qPrintable(joined(refused.started)));
    // A refused host means a test tried to leave the machine, even when it passed without the answer.
    if (refused.own.empty())
        return failures;
    std::fprintf(stderr, "FAIL: the tests tried to reach hosts outside 127.0.0.1: %s\n",
                 qPrintable(joined(refused.own)));
    return failures + 1;
}

// The programs a test starts (the launcher, Java, helpers) carry the guard too and note their refusals where
// this runner reads them. A sanitizer's runtime must load first, so its builds guard only the test program.
void guardStartedPrograms(const std::optional<QTemporaryDir>& reports)
{
    if (reports)
        qputenv(LoopbackGuard::reportVariable, reports->filePath("refused").toLocal8Bit());
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    const QByteArray guard = QByteArray::fromStdString(LoopbackGuard::libraryPath());
    QByteArray preload = qgetenv("LD_PRELOAD");
    if (!guard.isEmpty() && !preload.split(':').contains(guard))
        qputenv("LD_PRELOAD", preload.isEmpty() ? guard : preload + ':' + guard);
#endif
}
}  // namespace

bool QuillTest::registerTestClass(const char* name, Factory factory, bool needsGui)
{
    registry().emplace(name, Registration{std::move(factory), needsGui});
    return true;
}

// Usage: <program> [ClassName [Qt Test options]] | --list
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Before any test sets the library up another way (a loopback TLS server, say), as the launcher does.
    Hashing::openCryptoLibrary();
    // The batches that hold files open before their sync take their size from this limit, as in the launcher.
    Platform::raiseOpenFileLimit(Net::g_openFilesForLargestBatches);
    // A test program that a test starts reports where its parent reads, and makes no folder of its own: it may
    // be ended by a signal, which would leave the folder behind.
    std::optional<QTemporaryDir> guardReports;
    if (qEnvironmentVariableIsEmpty(LoopbackGuard::reportVariable))
        guardReports.emplace();
    guardStartedPrograms(guardReports);

    if (argc >= 2 && QByteArray(argv[1]) == "--list") {
        for (const auto& entry : registry())
            std::printf("%s\n", entry.first.constData());
        return 0;
    }
    if (argc >= 2 && argv[1][0] != '-') {
        auto it = registry().find(argv[1]);
        if (it == registry().end()) {
            std::fprintf(stderr, "No test class named %s\n", argv[1]);
            return 2;
        }
        const auto app = makeApplication(argc, argv, it->second.needsGui);
        argv[1] = argv[0];
        return runClass(it->second.factory, argc - 1, argv + 1);
    }
    bool anyNeedsGui = false;
    for (const auto& entry : registry())
        anyNeedsGui = anyNeedsGui || entry.second.needsGui;
    const auto app = makeApplication(argc, argv, anyNeedsGui);
    int failures = 0;
    for (const auto& entry : registry())
        failures += runClass(entry.second.factory, argc, argv);
    return failures;
}
