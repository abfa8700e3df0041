// The Java probe's output: up to three runtimes' outputs, separated by an empty line. What is read as valid
// carries the three properties as printed, and the versions of the runtimes found sort as the install list
// needs: "less" is irreflexive and asymmetric, and transitive among versions that parsed. (A version that
// did not parse compares with any other by its text, so across the two kinds there is no such law.)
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

    for (const JavaVersion& a : versions) {
        FUZZ_CHECK(!(a < a), a.toString());
        for (const JavaVersion& b : versions) {
            FUZZ_CHECK(!(a < b && b < a), a.toString() + " | " + b.toString());
            for (const JavaVersion& c : versions) {
                if (a.parsed() && b.parsed() && c.parsed() && a < b && b < c)
                    FUZZ_CHECK(a < c, a.toString() + " | " + b.toString() + " | " + c.toString());
            }
        }
    }
    return 0;
}
