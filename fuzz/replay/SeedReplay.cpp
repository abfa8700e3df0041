// Runs every fuzz target over its seeds once. A target without seeds fails the run; a broken property aborts
// it the way it would under the fuzzer, after the seed's name is printed.
#include <QDir>
#include <QFile>

#include <cstdio>

#include "FuzzTargets.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

int main(int argc, char** argv)
{
    LLVMFuzzerInitialize(&argc, &argv);
    int failures = 0;
    for (size_t i = 0; i < Fuzz::targetCount; ++i) {
        const Fuzz::Target& target = Fuzz::targets[i];
        const QDir seeds(QStringLiteral(QUILL_FUZZ_CORPUS_DIR "/") + target.name);
        const QStringList names = seeds.entryList(QDir::Files, QDir::Name);
        if (names.isEmpty()) {
            std::fprintf(stderr, "%s: no seeds in %s\n", target.name, qUtf8Printable(seeds.path()));
            ++failures;
            continue;
        }
        for (const QString& name : names) {
            std::printf("%s: %s\n", target.name, qUtf8Printable(name));
            std::fflush(stdout);
            QFile file(seeds.filePath(name));
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "%s: cannot read %s\n", target.name, qUtf8Printable(file.fileName()));
                ++failures;
                continue;
            }
            const QByteArray bytes = file.readAll();
            target.entry(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
        }
    }
    return failures == 0 ? 0 : 1;
}
