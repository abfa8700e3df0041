#pragma once

#include <QCoreApplication>
#include <QStringList>
#include <QTest>

// The main of a benchmark whose rounds on a quiet and a busy disk outlast Qt Test's five minutes per function on
// a busy machine: half an hour each, unless QTEST_FUNCTION_TIMEOUT says otherwise. Their rounds also log more
// than the 2,000 messages after which Qt Test prints nothing, and the figures come last.
#define QUILL_LONG_BENCH_MAIN_WITH(Application, Bench)             \
    int main(int argc, char** argv)                                \
    {                                                              \
        if (qEnvironmentVariableIsEmpty("QTEST_FUNCTION_TIMEOUT")) \
            qputenv("QTEST_FUNCTION_TIMEOUT", "1800000");          \
        Application application(argc, argv);                       \
        QStringList arguments = application.arguments();           \
        if (!arguments.contains("-maxwarnings"))                   \
            arguments << "-maxwarnings"                            \
                      << "0";                                      \
        Bench bench;                                               \
        return QTest::qExec(&bench, arguments);                    \
    }

#define QUILL_LONG_BENCH_GUILESS_MAIN(Bench) QUILL_LONG_BENCH_MAIN_WITH(QCoreApplication, Bench)
