// What the skins area reads from outside: the skins folder's index file, the skin images themselves and the
// player look-up's reply. The first input byte picks the reader. A texture of a skin's size always comes out
// 64x64 with an opaque base layer; no index record reaches a file outside the folder.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include "FuzzSupport.h"
#include "accounts/MinecraftAccount.h"
#include "skins/SkinImport.h"
#include "skins/SkinList.h"
#include "skins/SkinModel.h"

namespace {
void checkTexture(const QByteArray& bytes)
{
    const QImage loaded = QImage::fromData(bytes);
    const QImage texture = SkinModel::processTexture(loaded);
    if (SkinModel::hasSkinSize(loaded)) {
        FUZZ_CHECK(texture.size() == QSize(64, 64), QString::number(loaded.height()));
        FUZZ_CHECK(texture.format() == QImage::Format_ARGB32, QString::number(texture.format()));
        FUZZ_CHECK(qAlpha(texture.pixel(0, 0)) == 255 && qAlpha(texture.pixel(63, 31)) == 255 &&
                       qAlpha(texture.pixel(47, 63)) == 255,
                   "base layer not opaque");
    } else {
        FUZZ_CHECK(texture.size() == loaded.size(), "an image of another size was changed");
    }
    const QImage preview = SkinModel::makePreview(texture, bytes.size() % 2 == 1);
    FUZZ_CHECK(preview.size() == QSize(36, 36), "preview size");
}

void checkIndex(const QByteArray& bytes)
{
    const QString root = Fuzz::freshScratchFolder();
    const QString folder = QDir(root).filePath("skins");
    QDir().mkpath(folder);
    QImage skin(64, 64, QImage::Format_ARGB32);
    skin.fill(Qt::red);
    skin.save(QDir(root).filePath("outside.png"), "PNG");
    skin.save(QDir(folder).filePath("inside.png"), "PNG");
    QFile index(QDir(folder).filePath("index.json"));
    if (!index.open(QIODevice::WriteOnly))
        return;
    index.write(bytes);
    index.close();
    {
        SkinList list(nullptr, folder, MinecraftAccount::createBlankMSA());
        // The folder is read on the pool.
        QElapsedTimer waited;
        waited.start();
        while (!list.isLoaded() && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        FUZZ_CHECK(list.isLoaded(), "the folder was not read");
        for (int row = 0; row < list.rowCount(); ++row) {
            const SkinModel* model = list.skin(list.data(list.index(row), Qt::UserRole).toString());
            FUZZ_CHECK(model && QFileInfo(model->getPath()).absolutePath() == QDir(folder).absolutePath(),
                       QString::fromUtf8(bytes.left(400)));
        }
    }
    FUZZ_CHECK(QFileInfo::exists(QDir(root).filePath("outside.png")), "a file outside the folder went");
}

void checkLookup(const QByteArray& bytes)
{
    const std::optional<QString> id = PlayerSkinImport::lookedUpId(bytes);
    if (!id || id->isEmpty())
        return;
    // Whatever the id holds, the profile request stays at the session server, one segment below its path.
    const QUrl url = PlayerSkinImport::profileUrl("https://session.example", *id);
    FUZZ_CHECK(url.isValid() && url.host() == "session.example" && url.scheme() == "https", *id);
    const QString path = url.path(QUrl::FullyEncoded);
    const QString prefix = "/session/minecraft/profile/";
    FUZZ_CHECK(path.startsWith(prefix) && !path.mid(prefix.size()).contains('/'), path);
    FUZZ_CHECK(url.query().isEmpty() && url.fragment().isEmpty(), url.toString());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes = Fuzz::bytes(data + 1, size - 1);
    switch (data[0] % 3) {
        case 0:
            checkTexture(bytes);
            break;
        case 1:
            checkIndex(bytes);
            break;
        default:
            checkLookup(bytes);
            break;
    }
    return 0;
}
