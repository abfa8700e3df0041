/*
 * Translates between a JSON document and a VersionFile, adding the launcher's own keys to what
 * MojangVersionFormat reads and writes. Reading checks the shape of the document first, then fills
 * the fields in an order where later steps lean on earlier ones: the name labels old jar mods, the
 * vendor properties feed the default main jar, and the parsed requirements decide whether
 * "mcVersion" counts. Semantic problems, those of the libraries included, gather on the version
 * file, which is still returned; a broken structure throws instead. Writing folds older keys into
 * the current ones.
 */
#include "OneSixVersionFormat.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonArray>
#include <QRegularExpression>
#include <QUuid>

#include "util/Json.h"
#include "versionfiles/FormatVersion.h"
#include "versionfiles/MojangVersionFormat.h"
#include "versionfiles/Require.h"

namespace OneSixVersionFormat {
namespace {
// Free functions have no QObject::tr(), so the translation context is named by hand; changing it
// detaches these texts from their translations.
QString tr(const char* text)
{
    return QCoreApplication::translate("OneSixVersionFormat", text);
}

// Callers test for the key first, so an absent list never gets here. One element of the wrong type
// fails the whole list instead of being skipped.
QStringList readStringArray(const QJsonObject& root, const QString& key)
{
    QStringList values;
    for (const QJsonValue& value : Json::requireIsType<QJsonArray>(root.value(key)))
        values.append(Json::requireIsType<QString>(value));
    return values;
}

QList<QJsonObject> readObjectArray(const QJsonObject& root, const QString& key)
{
    QList<QJsonObject> objects;
    for (const QJsonValue& value : Json::requireIsType<QJsonArray>(root.value(key)))
        objects.append(Json::requireIsType<QJsonObject>(value));
    return objects;
}

void readLibraries(const QJsonObject& root,
                   const QString& key,
                   VersionFile& file,
                   const QString& filename,
                   QList<Library::Ptr>& out)
{
    // Appends without clearing, which lets "libraries" and "+libraries" fill the same list one
    // after the other.
    for (const QJsonObject& libObj : readObjectArray(root, key))
        out.append(libraryFromJson(file, libObj, filename));
}

void writeLibraries(QJsonObject& root, const QString& key, const QList<Library::Ptr>& libraries)
{
    // An empty list writes no key at all, so the reader's contains() test skips it later.
    if (libraries.isEmpty())
        return;
    QJsonArray array;
    for (const Library::Ptr& library : libraries)
        array.append(libraryToJson(library.get()));
    root.insert(key, array);
}

// A broken library (a name that leaves its folder, an address that is not a web address) yields no file and
// no download; its problems go to the file, so the component shows them and the launch refuses.
void addLibraryProblems(ProblemContainer& problems, const Library& library)
{
    for (const PatchProblem& problem : library.getProblems())
        problems.addProblem(problem.severity, problem.description);
}

const QStringList& unsupportedKeys()
{
    // Built once, on the first call. The reader looks only for the presence of these keys, not at
    // their values: "tweakers" is refused while "+tweakers" is read.
    static const QStringList keys{"tweakers", "-libraries", "-tweakers", "-minecraftArguments", "+minecraftArguments"};
    return keys;
}
}  // namespace

bool isValidUid(const QString& uid)
{
    // Each dot must stand between two non-empty segments: "net.minecraft" passes, while "", ".a",
    // "a..b" and "a/b" fail. The anchoring matters, because a plain search would accept any text
    // that merely contains a valid piece.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern("[a-zA-Z0-9-_]+(?:\\.[a-zA-Z0-9-_]+)*"));
    return pattern.match(uid).hasMatch();
}

void readString(const QJsonObject& root, const QString& key, QString& out)
{
    MojangVersionFormat::Bits::readString(root, key, out);
}

Library::Ptr libraryFromJson(ProblemContainer& problems, const QJsonObject& libObj, const QString& filename)
{
    // The vendor part creates the library; the launcher's keys are then laid over it. A key that
    // is absent leaves its local string empty, and the setter below is called with that empty
    // string.
    Library::Ptr library = MojangVersionFormat::libraryFromJson(problems, libObj, filename);
    QString hint;
    QString absoluteUrl;
    QString storedFilename;
    QString displayName;
    readString(libObj, "OVX-hint", hint);
    // The older spelling first, so the current one wins when both are there.
    readString(libObj, "OVX-absulute_url", absoluteUrl);
    readString(libObj, "OVX-absoluteUrl", absoluteUrl);
    readString(libObj, "OVX-filename", storedFilename);
    readString(libObj, "OVX-displayname", displayName);
    library->setHint(hint);
    library->setAbsoluteUrl(absoluteUrl);
    library->setFilename(storedFilename);
    library->setDisplayName(displayName);
    // Has to follow the setters, so that problems caused by the hint, address or file name just
    // set are collected too.
    addLibraryProblems(problems, *library);
    return library;
}

QJsonObject libraryToJson(const Library* library)
{
    QJsonObject out = MojangVersionFormat::libraryToJson(library);
    // Only the current spelling is written, so a document that used "OVX-absulute_url" changes
    // over to "OVX-absoluteUrl" when it is saved.
    Json::writeString(out, "OVX-absoluteUrl", library->absoluteUrl());
    Json::writeString(out, "OVX-hint", library->hint());
    Json::writeString(out, "OVX-filename", library->storedFilename());
    Json::writeString(out, "OVX-displayname", library->storedDisplayName());
    return out;
}

Library::Ptr plusJarModFromJson(ProblemContainer& problems,
                                const QJsonObject& libObj,
                                const QString& filename,
                                const QString& originalName)
{
    // The name is the one required key here, as it becomes the stored file name; the library's own
    // name is made up below.
    if (!libObj.contains("name"))
        throw Json::JsonException(filename + " contains a jarmod that doesn't have a 'name' field");
    // The random part keeps two jar mods from sharing a library name. It differs on each read of a
    // "+jarMods" entry, but the writer stores the result under "jarMods", and from then on the
    // name is read back unchanged.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    auto library = std::make_shared<Library>(QString("org.orvidex.jarmods:%1:1").arg(id));
    library->setFilename(libObj.value("name").toString());
    library->setHint("local");
    const QString shownName = libObj.value("originalName").toString();
    // Without an "originalName" the component's name is shown, less its suffix: "Foo (jar mod)"
    // becomes "Foo". The copy is needed because remove() edits the string in place.
    library->setDisplayName(shownName.isEmpty() ? QString(originalName).remove(" (jar mod)") : shownName);
    addLibraryProblems(problems, *library);
    return library;
}

VersionFile::Ptr versionFileFromJson(const QJsonDocument& doc, const QString& filename, bool requireOrder)
{
    if (doc.isEmpty() || doc.isNull())
        throw Json::JsonException(filename + " is empty or null");
    if (!doc.isObject())
        throw Json::JsonException(filename + " is not an object");
    const QJsonObject root = doc.object();
    // Checked before any field is read, so a document in an unknown format is never half
    // interpreted.
    if (Meta::parseFormatVersion(root, false) == Meta::MetadataVersion::Invalid)
        throw Json::JsonException(filename + " does not contain a recognizable version of the metadata format.");

    auto out = std::make_shared<VersionFile>();
    // A missing order is only logged and the field keeps its default, but an order that is not an
    // integer throws.
    if (requireOrder) {
        if (root.contains("order"))
            out->order = Json::requireIsType<int>(root.value("order"));
        else
            qCritical().noquote() << filename << "doesn't contain an order field";
    }

    out->name = root.value("name").toString();
    // "fileId" counts only when "uid" is absent. A "uid" that is not a string reads as empty and
    // does not fall back; the check below then reports it.
    out->uid = root.contains("uid") ? root.value("uid").toString() : root.value("fileId").toString();
    if (!isValidUid(out->uid)) {
        qCritical().noquote() << "The component's 'uid' contains illegal characters! UID:" << out->uid;
        // Reading goes on after a bad uid, so the returned file still holds it. Code that builds a
        // path from a uid must check it with isValidUid() first.
        out->addProblem(ProblemSeverity::Error,
                        tr("The component's 'uid' contains illegal characters! This can cause security issues."));
    }
    out->version = root.value("version").toString();

    // Must run before the main jar is worked out: nothing else in this function sets the id and
    // the downloads used there.
    MojangVersionFormat::readVersionProperties(root, out.get());

    readString(root, "appletClass", out->appletClass);
    if (root.contains("+tweakers"))
        out->tweakers.append(readStringArray(root, "+tweakers"));
    if (root.contains("+traits")) {
        for (const QString& trait : readStringArray(root, "+traits"))
            out->traits.insert(trait);
    }
    if (root.contains("+jvmArgs"))
        out->jvmArgs.append(readStringArray(root, "+jvmArgs"));

    // "jarMods" takes precedence: when both keys are present, "+jarMods" is not read.
    if (root.contains("jarMods")) {
        readLibraries(root, "jarMods", *out, filename, out->jarMods);
    } else if (root.contains("+jarMods")) {
        for (const QJsonObject& jarMod : readObjectArray(root, "+jarMods"))
            out->jarMods.append(plusJarModFromJson(*out, jarMod, filename, out->name));
    }
    if (root.contains("mods"))
        readLibraries(root, "mods", *out, filename, out->mods);

    const bool hasLibraries = root.contains("libraries");
    const bool hasPlusLibraries = root.contains("+libraries");
    // Having both keys is only a warning. Both are still read, "libraries" first, and a save
    // writes the joined list under "libraries".
    if (hasLibraries && hasPlusLibraries) {
        out->addProblem(ProblemSeverity::Warning,
                        tr("Version file has both '+libraries' and 'libraries'. This is no longer supported."));
    }
    if (hasLibraries)
        readLibraries(root, "libraries", *out, filename, out->libraries);
    if (hasPlusLibraries)
        readLibraries(root, "+libraries", *out, filename, out->libraries);
    if (root.contains("mavenFiles"))
        readLibraries(root, "mavenFiles", *out, filename, out->mavenFiles);

    if (root.contains("+agents")) {
        for (const QJsonObject& agentObj : readObjectArray(root, "+agents")) {
            // An agent is a library object with one more key, "argument", beside the library's own
            // keys. The argument stays empty when that key is absent.
            Agent agent{libraryFromJson(*out, agentObj, filename), {}};
            readString(agentObj, "argument", agent.argument);
            out->agents.append(agent);
        }
    }

    if (root.contains("mainJar")) {
        out->mainJar = libraryFromJson(*out, Json::requireIsType<QJsonObject>(root, "mainJar"), filename);
    } else if (!out->id.isEmpty()) {
        // Without a "mainJar" key the jar is derived from the id: "1.12.2" gives
        // "com.mojang:minecraft:1.12.2:client", with the "client" download as its artifact. A
        // document with neither key nor id, such as an add-on component, gets no main jar from
        // here.
        auto mainJar = std::make_shared<Library>(QString("com.mojang:minecraft:%1:client").arg(out->id));
        if (const MojangDownloadInfo::Ptr client = out->downloads.value("client")) {
            auto downloads = std::make_shared<MojangLibraryDownloadInfo>();
            downloads->artifact = client;
            mainJar->setMojangDownloads(downloads);
        } else {
            // The main jar is still set in this case, but without a download; the error tells the
            // user why.
            out->addProblem(ProblemSeverity::Error, tr("URL for the main jar could not be determined - Mojang removed "
                                                       "the server that we used as fallback."));
        }
        addLibraryProblems(*out, *mainJar);
        out->mainJar = mainJar;
    }

    Meta::parseRequires(root, &out->requirements, "requires");
    const QString mcVersion = root.value("mcVersion").toString();
    // The lookup compares the uid alone, so a "net.minecraft" entry in "requires" wins over
    // "mcVersion" even if it names no version. Otherwise "mcVersion": "1.7.10" becomes a
    // requirement that equals 1.7.10. This is why "requires" is parsed first.
    if (!mcVersion.isEmpty() && !out->requirements.contains(Meta::Require{"net.minecraft", {}, {}}))
        out->requirements.insert(Meta::Require{"net.minecraft", mcVersion, {}});
    if (root.contains("conflicts"))
        Meta::parseRequires(root, &out->conflicts, "conflicts");
    if (root.contains("volatile"))
        out->isVolatile = Json::requireIsType<bool>(root, "volatile");

    // More lenient than the lists above: a value that is absent or not an array gives an empty
    // array, and the loop does nothing.
    const QJsonValue runtimes = root.value("runtimes");
    for (const QJsonValue& entry : runtimes.toArray()) {
        Java::MetadataPtr runtime = Java::parseJavaMeta(entry.toObject());
        // A runtime whose download cannot be checked is never offered.
        if (!runtime->checksumAlgorithm()) {
            qWarning().noquote() << filename << "lists the runtime" << runtime->name()
                                 << "without a usable checksum (skipping)";
            continue;
        }
        out->runtimes.append(runtime);
    }

    // Each such key adds its own error, so the user sees all of them at once.
    for (const QString& key : unsupportedKeys()) {
        if (root.contains(key))
            out->addProblem(ProblemSeverity::Error, tr("Version file contains unsupported element '%1'").arg(key));
    }
    return out;
}

QJsonDocument versionFileToJson(const VersionFile::Ptr& file)
{
    // QJsonObject keeps its keys sorted, so the order of the inserts does not show in the file. It
    // matters only where two steps write the same key: the later one wins.
    QJsonObject root;
    Json::writeString(root, "name", file->name);
    Json::writeString(root, "uid", file->uid);
    Json::writeString(root, "version", file->version);
    Meta::serializeFormatVersion(root, Meta::MetadataVersion::InitialRelease);
    MojangVersionFormat::writeVersionProperties(file.get(), root);
    // A main jar that the reader derived from the id is written out like a given one, so the next
    // read takes it from "mainJar".
    if (file->mainJar)
        root.insert("mainJar", libraryToJson(file->mainJar.get()));
    Json::writeString(root, "appletClass", file->appletClass);
    Json::writeStringList(root, "+tweakers", file->tweakers);
    // A set has no order of its own; sorting keeps the written file stable.
    QStringList traits(file->traits.begin(), file->traits.end());
    traits.sort();
    Json::writeStringList(root, "+traits", traits);
    Json::writeStringList(root, "+jvmArgs", file->jvmArgs);
    if (!file->agents.isEmpty()) {
        QJsonArray agents;
        for (const Agent& agent : file->agents) {
            // The argument goes into the library's own object, the flat form the reader expects.
            QJsonObject agentObj = libraryToJson(agent.library.get());
            Json::writeString(agentObj, "argument", agent.argument);
            agents.append(agentObj);
        }
        root.insert("+agents", agents);
    }
    writeLibraries(root, "libraries", file->libraries);
    writeLibraries(root, "mavenFiles", file->mavenFiles);
    writeLibraries(root, "jarMods", file->jarMods);
    writeLibraries(root, "mods", file->mods);
    if (!file->requirements.empty())
        Meta::serializeRequires(root, &file->requirements, "requires");
    if (!file->conflicts.empty())
        Meta::serializeRequires(root, &file->conflicts, "conflicts");
    // False is expressed by leaving the key out.
    if (file->isVolatile)
        root.insert("volatile", true);
    return QJsonDocument(root);
}
}  // namespace OneSixVersionFormat
