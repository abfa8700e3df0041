// A Technic pack's loose launch description. The processor ends every run with exactly one of its two
// signals, and a run that succeeds has saved a component list that names the game.
#include <QFile>

#include "FuzzSupport.h"
#include "filesystem/FileIO.h"
#include "meta/MetaContext.h"
#include "modpacks/technic/TechnicPackProcessor.h"
#include "net/NetContext.h"
#include "tasks/DurableWrites.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString staging = Fuzz::freshScratchFolder();
    FS::ensureFolderPathExists(staging + "/minecraft/bin");
    QFile description(staging + "/minecraft/bin/version.json");
    if (!description.open(QIODevice::WriteOnly) || description.write(Fuzz::bytes(data, size)) != qint64(size))
        return 0;
    description.close();

    const Net::Context net;
    Meta::Context metadata(net);
    Technic::TechnicPackProcessor processor(net, metadata);
    int ends = 0;
    bool succeeded = false;
    QObject::connect(&processor, &Technic::TechnicPackProcessor::succeeded, [&] {
        ++ends;
        succeeded = true;
    });
    QObject::connect(&processor, &Technic::TechnicPackProcessor::failed, [&](const QString&) { ++ends; });
    processor.run(nullptr, "fuzz", "default", staging, Technic::TechnicPackProcessor::readFiles(staging), QString(),
                  false);
    FUZZ_CHECK(ends == 1, QString::number(ends));
    if (succeeded) {
        // The component list is written on the pool.
        FUZZ_CHECK(DurableWrites::waitForAll(10000), "pack file written");
        QFile pack(staging + "/ovx-pack.json");
        FUZZ_CHECK(pack.open(QIODevice::ReadOnly) && pack.readAll().contains("net.minecraft"), "pack file");
    }
    return 0;
}
