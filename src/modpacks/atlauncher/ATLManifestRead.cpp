/*
 * Parses the bytes of a version manifest in two steps, JSON first and then the pack's fields, and
 * turns an exception from either into a failure text instead of letting it out. A result with a
 * failure text carries a default version.
 */
#include "ATLManifestRead.h"

#include <QCoreApplication>

#include "modpacks/ModpackLogging.h"
#include "util/Json.h"

namespace ATLauncher {

namespace {
QString atlReadText(const char* text)
{
    // The context is fixed here because translations are looked up under it.
    return QCoreApplication::translate("ATLauncher::PackInstallTask", text);
}
}  // namespace

ManifestRead readManifest(const QByteArray& body)
{
    ManifestRead read;
    QJsonDocument document;
    try {
        document = Json::requireDocument(body, "Document");
    } catch (const Json::JsonException& e) {
        qCWarning(modpackLogC) << "Error while parsing JSON response from ATLauncher:" << e.cause();
        qCWarning(modpackLogC) << body;
        read.failure =
            atlReadText("Could not understand pack manifest:\nATLauncher answered with something unreadable.");
        return read;
    }
    try {
        // A root that is no object has none of the keys the version needs.
        QJsonObject root = document.object();
        loadVersion(read.version, root);
    } catch (const Json::JsonException& e) {
        // The throw may come after some fields were filled, so the version is reset rather than
        // returned half read.
        read.version = {};
        read.failure = atlReadText("Could not understand pack manifest:\n") + e.cause();
    }
    return read;
}

}  // namespace ATLauncher
