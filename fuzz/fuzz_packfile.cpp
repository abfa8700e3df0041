// The pack file "ovx-pack.json" of an instance. Every component read from it names its patch file directly
// inside the instance's "patches" folder, and the list saved after reading reads back to the same list:
// saving that again gives the same bytes.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <memory>
#include <optional>

#include "FuzzSupport.h"
#include "meta/MetaContext.h"
#include "net/NetContext.h"
#include "tasks/DurableWrites.h"
#include "versionmodel/Component.h"
#include "versionmodel/PackProfile.h"
#include "versionmodel/PackProfileOwner.h"

namespace {
class Owner final : public PackProfileOwner
{
public:
    explicit Owner(QString root) : m_root(std::move(root)) {}
    QString componentsRoot() const override { return m_root; }
    QString componentsLogName() const override { return "fuzz"; }
    RuntimeContext componentsRuntimeContext() const override { return {}; }
    QString jarModsDir() const override { return m_root + "/jarmods"; }
    QString getLocalLibraryPath() const override { return m_root + "/libraries"; }
    bool isGameRunning() const override { return false; }
    Meta::Index* metadataIndex() const override { return m_metadata.metadataIndex(); }

private:
    QString m_root;
    // Loading and saving the pack file never asks it.
    Net::Context m_net;
    Meta::Context m_metadata{m_net};
};

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// Loads the pack file of `root` and saves it again; the saved bytes, or nothing when it did not load.
QByteArray loadAndSave(const QString& root, int& count)
{
    Owner owner(root);
    PackProfile profile(&owner);
    // The list is read on the pool and put in place from the event loop.
    auto read = std::make_shared<std::optional<bool>>();
    profile.load(nullptr, [read](const PackProfile::Result& result) { *read = result.success; });
    QElapsedTimer waited;
    waited.start();
    while (!read->has_value() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!read->value_or(false))
        return {};
    count = profile.rowCount();
    const QString patches = QDir::cleanPath(root + "/patches");
    for (int row = 0; row < count; ++row) {
        const QString uid = profile.getComponent(row)->getID();
        const QString file = profile.getComponent(row)->getFilename();
        FUZZ_CHECK(!file.isEmpty(), uid);
        FUZZ_CHECK(QDir::cleanPath(file) == file && QFileInfo(file).path() == patches, uid + " -> " + file);
        FUZZ_CHECK(QFileInfo(file).fileName() == uid + ".json", uid + " -> " + file);
    }
    // The list writes on the pool; what it wrote is read back once that landed.
    profile.saveOnPool();
    if (!DurableWrites::waitForAll(10000))
        Fuzz::fail("the loaded list saves", root);
    return readAll(root + "/ovx-pack.json");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString work = Fuzz::freshScratchFolder();
    const QString first = work + "/first";
    const QString second = work + "/second";
    QDir().mkpath(first);
    QDir().mkpath(second);
    writeAll(first + "/ovx-pack.json", Fuzz::bytes(data, size));

    int firstCount = 0;
    const QByteArray once = loadAndSave(first, firstCount);
    if (once.isEmpty())
        return 0;
    writeAll(second + "/ovx-pack.json", once);
    int secondCount = -1;
    const QByteArray twice = loadAndSave(second, secondCount);
    FUZZ_CHECK(firstCount == secondCount, QString::fromUtf8(once));
    FUZZ_CHECK(once == twice, QString::fromUtf8(once) + "\n" + QString::fromUtf8(twice));
    return 0;
}
