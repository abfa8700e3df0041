// A component file of an exported instance, read only to tell the player what it changes before the instance is
// adopted. A file that cannot be read, or that holds anything beyond the plain description of a component, is
// named; a file with an agent, arguments, libraries or a main class always is.
#include <QJsonDocument>
#include <QJsonObject>

#include "FuzzSupport.h"
#include "filesystem/FileIO.h"
#include "modpacks/import/InstanceImportTask.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString root = Fuzz::freshScratchFolder();
    const QByteArray bytes = Fuzz::bytes(data, size);
    FS::ensureFolderPathExists(root + "/patches");
    FS::write(root + "/patches/x.json", bytes);
    const QStringList named = PackImport::untrustedInstanceContents(root);
    FUZZ_CHECK(named.size() <= 1, named.join('\n'));
    for (const QString& entry : named)
        FUZZ_CHECK(entry.startsWith("patches/x.json (component "), entry);
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject()) {
        FUZZ_CHECK(named.size() == 1, QString::fromUtf8(bytes));
        return 0;
    }
    for (const char* key : {"+agents", "+jvmArgs", "libraries", "+libraries", "mavenFiles", "mainClass", "mainJar",
                            "jarMods", "+jarMods", "+tweakers", "minecraftArguments"}) {
        if (document.object().contains(key))
            FUZZ_CHECK(named.size() == 1, QString::fromUtf8(bytes));
    }
    return 0;
}
