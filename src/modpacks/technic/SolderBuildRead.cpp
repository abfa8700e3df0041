/*
 * Turns a Solder server's reply about a build into a BuildRead, using no task state so that it can
 * run on a pool thread. The reply is parsed, loaded into a PackBuild and its archive addresses are
 * checked in list order; the first problem ends the work with a text in failure.
 */
#include "SolderBuildRead.h"

#include <QCoreApplication>
#include <QUrl>

#include "modpacks/ModpackLogging.h"
#include "net/WebAddress.h"
#include "util/Json.h"

namespace TechnicSolder {

namespace {
QString solderReadText(const char* text)
{
    return QCoreApplication::translate("Technic::SolderPackInstallTask", text);
}
}  // namespace

BuildRead readBuild(const QByteArray& reply)
{
    BuildRead read;
    QJsonDocument document;
    try {
        document = Json::requireDocument(reply, "Document");
    } catch (const Json::JsonException& e) {
        qCWarning(modpackLogC) << "Error while parsing JSON response from Solder:" << e.cause();
        qCWarning(modpackLogC) << reply;
        read.failure =
            solderReadText("Could not understand pack manifest:\nTechnic answered with something unreadable.");
        return read;
    }
    try {
        QJsonObject root = document.object();
        loadPackBuild(read.build, root);
    } catch (const Json::JsonException& e) {
        // Mods loaded before the bad entry stay in build, so failure has to be looked at before
        // build is used.
        read.failure = solderReadText("Could not understand pack manifest:\n%1").arg(e.cause());
        return read;
    }
    for (const PackBuildMod& mod : std::as_const(read.build.mods)) {
        if (!Net::isWebAddress(QUrl(mod.url, QUrl::TolerantMode))) {
            read.failure =
                solderReadText("The archive address %1 of %2 is not an http(s) address.").arg(mod.url, mod.name);
            return read;
        }
    }
    return read;
}

}  // namespace TechnicSolder
