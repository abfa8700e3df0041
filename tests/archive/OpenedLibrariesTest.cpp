#include <QTest>

#include "TestRegistry.h"
#include "archive/LibArchive.h"
#include "archive/LibCrypto.h"

// libcrypto and libarchive are opened at first use: the installed libraries must have every function the
// tables name.
class OpenedLibrariesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void installedLibrariesHaveEveryFunction()
    {
        const LibCrypto::Functions* crypto = LibCrypto::functions();
        QVERIFY(crypto);
        QVERIFY(crypto->EVP_aes_256_gcm());
        const LibArchive::Functions* archive = LibArchive::functions();
        QVERIFY(archive);
        struct archive* reader = archive->archive_read_new();
        QVERIFY(reader);
        QCOMPARE(archive->archive_read_free(reader), ARCHIVE_OK);
    }
};

QUILL_TEST(OpenedLibrariesTest)
#include "OpenedLibrariesTest.moc"
