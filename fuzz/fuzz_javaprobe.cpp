// The Java probe's output: up to three runtimes' outputs, separated by an empty line. What is read as valid
// carries the three properties as printed, and the versions of the runtimes found must sort: the install
// list orders them with a stable sort, which needs a strict weak ordering.
#include <QMap>

#include "FuzzSupport.h"
#include "java/JavaChecker.h"

namespace {
// The last value printed for a key, as the reader keeps it.
QMap<QString, QString> printed(const QString& output)
{
    QMap<QString, QString> values;
    for (const QString& line : output.split('\n')) {
        const QStringList parts = line.trimmed().split('=', Qt::SkipEmptyParts);
        if (parts.size() == 2 && !line.contains("/bedrock/strata"))
            values.insert(parts[0], parts[1]);
    }
    return values;
}

int signOf(const JavaVersion& a, const JavaVersion& b)
{
    const bool less = a < b;
    const bool greater = a > b;
    const bool equal = a == b;
    FUZZ_CHECK(int(less) + int(greater) + int(equal) == 1, a.toString() + " | " + b.toString());
    return less ? -1 : (greater ? 1 : 0);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList outputs = Fuzz::text(data, size).split("\n\n");
    QList<JavaVersion> versions;
    for (const QString& output : outputs.mid(0, 3)) {
        JavaChecker::Result result;
        JavaChecker::readProbeOutput(output, result);
        const QMap<QString, QString> values = printed(output);
        const bool complete =
            values.contains("os.arch") && values.contains("java.version") && values.contains("java.vendor");
        FUZZ_CHECK((result.validity == JavaChecker::Result::Validity::Valid) == complete, output);
        if (!complete)
            continue;
        FUZZ_CHECK(result.realArchitecture == values.value("os.arch"), output);
        FUZZ_CHECK(result.javaVendor == values.value("java.vendor"), output);
        FUZZ_CHECK(result.javaVersion.toString() == values.value("java.version"), output);
        FUZZ_CHECK(result.architecture == (result.is64Bit ? "64" : "32"), output);
        versions.append(result.javaVersion);
    }

    const qsizetype n = versions.size();
    for (qsizetype i = 0; i < n; ++i) {
        FUZZ_CHECK(signOf(versions[i], versions[i]) == 0, versions[i].toString());
        for (qsizetype j = 0; j < n; ++j) {
            FUZZ_CHECK(signOf(versions[i], versions[j]) == -signOf(versions[j], versions[i]),
                       versions[i].toString() + " | " + versions[j].toString());
            for (qsizetype k = 0; k < n; ++k) {
                const QString shown =
                    versions[i].toString() + " | " + versions[j].toString() + " | " + versions[k].toString();
                const int ij = signOf(versions[i], versions[j]);
                const int jk = signOf(versions[j], versions[k]);
                // Not after, not after: not after either, and before as soon as one step was.
                if (ij <= 0 && jk <= 0)
                    FUZZ_CHECK(signOf(versions[i], versions[k]) == (ij == 0 && jk == 0 ? 0 : -1), shown);
            }
        }
    }
    return 0;
}
