#include "FuzzSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

#include "tasks/DurableWrites.h"

namespace {
QTemporaryDir* scratchRoot()
{
    static QTemporaryDir* root = new QTemporaryDir;
    return root;
}
}  // namespace

// Qt's file, locale and text code expects an application object; the readers' warnings would only slow
// the run down, so they are dropped.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Never destroyed: at exit Qt's own globals may already be gone when an application object would end.
    static auto* application = new QCoreApplication(*argc, *argv);
    Q_UNUSED(application);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    std::atexit([] { delete scratchRoot(); });
    return 0;
}

namespace Fuzz {

QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

QString text(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

bool writeInput(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString freshScratchFolder()
{
    const QString folder = scratchRoot()->filePath("work");
    // A write an earlier input handed to the durable writer must not land in this input's folder.
    if (!DurableWrites::waitForAll(10000))
        fail("the earlier input's writes land", folder);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

void fail(const char* property, const QString& detail)
{
    std::fprintf(stderr, "==fuzz== property broken: %s\n==fuzz== %s\n", property, qUtf8Printable(detail));
    std::abort();
}

}  // namespace Fuzz
