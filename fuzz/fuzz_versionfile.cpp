// The vendor's version documents and the launcher's component documents. Whatever is read is written in a
// canonical form that reads back to the same thing: reading the written form and writing it again gives the
// same bytes, for the whole component document as for the vendor's part of it alone.
#include <QJsonDocument>
#include <QJsonObject>

#include "FuzzSupport.h"
#include "util/Exception.h"
#include "versionfiles/MojangVersionFormat.h"
#include "versionfiles/OneSixVersionFormat.h"
#include "versionfiles/VersionFile.h"

namespace {
QByteArray written(const VersionFile::Ptr& file)
{
    return OneSixVersionFormat::versionFileToJson(file).toJson(QJsonDocument::Compact);
}

void checkComponentDocument(const QJsonDocument& document)
{
    VersionFile::Ptr first;
    try {
        first = OneSixVersionFormat::versionFileFromJson(document, "fuzz.json", false);
    } catch (const Exception&) {
        return;
    }
    const QByteArray once = written(first);
    VersionFile::Ptr second;
    try {
        second = OneSixVersionFormat::versionFileFromJson(QJsonDocument::fromJson(once), "fuzz.json", false);
    } catch (const Exception& e) {
        Fuzz::fail("the written component document reads back", e.cause() + "\n" + QString::fromUtf8(once));
    }
    const QByteArray twice = written(second);
    FUZZ_CHECK(once == twice, QString::fromUtf8(once) + "\n" + QString::fromUtf8(twice));
}

QByteArray writtenVendorPart(const VersionFile& file)
{
    QJsonObject out;
    MojangVersionFormat::writeVersionProperties(&file, out);
    return QJsonDocument(out).toJson(QJsonDocument::Compact);
}

void checkVendorPart(const QJsonObject& object)
{
    VersionFile first;
    try {
        MojangVersionFormat::readVersionProperties(object, &first);
    } catch (const Exception&) {
        return;
    }
    const QByteArray once = writtenVendorPart(first);
    VersionFile second;
    try {
        MojangVersionFormat::readVersionProperties(QJsonDocument::fromJson(once).object(), &second);
    } catch (const Exception& e) {
        Fuzz::fail("the written vendor properties read back", e.cause() + "\n" + QString::fromUtf8(once));
    }
    const QByteArray twice = writtenVendorPart(second);
    FUZZ_CHECK(once == twice, QString::fromUtf8(once) + "\n" + QString::fromUtf8(twice));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonDocument document = QJsonDocument::fromJson(Fuzz::bytes(data, size));
    if (document.isNull())
        return 0;
    checkComponentDocument(document);
    if (document.isObject())
        checkVendorPart(document.object());
    return 0;
}
