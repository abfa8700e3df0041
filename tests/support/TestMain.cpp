/*
 * Runs the registered test classes in one process under one QApplication: all in name order, or
 * just the one named first on the command line.
 */
#include <QApplication>
#include <QTest>
#include <cstdio>
#include <map>
#include <memory>

#include "TestRegistry.h"

namespace {
std::map<QByteArray, QuillTest::Factory>& registry()
{
    // Built on first use, so a registration during static initialisation finds the map ready in
    // whatever order the source files are initialised.
    static std::map<QByteArray, QuillTest::Factory> tests;
    return tests;
}

int runClass(const QuillTest::Factory& factory, int argc, char** argv)
{
    std::unique_ptr<QObject> test(factory());
    return QTest::qExec(test.get(), argc, argv);
}
}  // namespace

bool QuillTest::registerTestClass(const char* name, Factory factory)
{
    // For a duplicate name the first factory stays.
    registry().emplace(name, std::move(factory));
    return true;
}

// Usage: <program> [ClassName [Qt Test options]] | --list
int main(int argc, char** argv)
{
    // Must precede QApplication, which picks its platform plugin when constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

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
        // Drops the class name, which Qt Test would take for a test function: "prog Foo -v2"
        // becomes "prog -v2".
        argv[1] = argv[0];
        return runClass(it->second, argc - 1, argv + 1);
    }
    int failures = 0;
    for (const auto& entry : registry())
        failures += runClass(entry.second, argc, argv);
    return failures;
}
