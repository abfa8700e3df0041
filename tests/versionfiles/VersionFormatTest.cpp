/*
 * Checks how component documents are parsed into a VersionFile and written back as JSON. Faults of
 * structure throw Json::JsonException and end the read, while faults of meaning are collected as
 * problems on a file that is still returned. The helpers follow that split: thrownBy catches the
 * first kind and problemTexts lists the second. Most tests build a small JSON object, pass it
 * through read and look at the fields, the problems or the object written again; the vendor
 * document alone comes from fixture files.
 */
#include <QFile>
#include <QJsonArray>
#include <QTest>

#include "TestRegistry.h"
#include "util/Json.h"
#include "versionfiles/OneSixVersionFormat.h"

namespace {
QByteArray fixture(const QString& name)
{
    QFile file(QString(QUILL_TEST_DATA_DIR) + "/" + name);
    // A missing fixture stops the whole test program here, so it can't pass for an empty document
    // further on.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// The name "f.json" given here is what the expected messages start with when they name the file.
// The last argument leaves "order" unread, which orderIsReadOnlyWhenAsked checks.
VersionFile::Ptr read(const QJsonObject& object)
{
    return OneSixVersionFormat::versionFileFromJson(QJsonDocument(object), "f.json", false);
}

// The indented form matters because the bytes are compared with a fixture. QJsonObject keeps its
// keys sorted, so the same file gives the same text each time.
QByteArray write(const VersionFile::Ptr& file)
{
    return OneSixVersionFormat::versionFileToJson(file).toJson(QJsonDocument::Indented);
}

// Returns an empty string when the read goes through, so a row that expects a message fails if its
// fault is accepted. Other exception types are not caught and would surface as errors of their
// own.
QString thrownBy(const QJsonDocument& doc)
{
    try {
        OneSixVersionFormat::versionFileFromJson(doc, "f.json", false);
    } catch (const Json::JsonException& e) {
        return e.cause();
    }
    return {};
}

// Keeps the order in which the problems were added, which lets rows check it. Any severity other
// than Error is shown as a warning.
QStringList problemTexts(const VersionFile::Ptr& file)
{
    QStringList texts;
    for (const PatchProblem& problem : file->getProblems())
        texts.append(QString(problem.severity == ProblemSeverity::Error ? "error: " : "warning: ") +
                     problem.description);
    return texts;
}

// Expected both for a missing uid and for a malformed one, which the reader does not tell apart.
const QString illegalUid = "error: The component's 'uid' contains illegal characters! This can cause security issues.";

QJsonObject library(const QString& name)
{
    return QJsonObject{{"name", name}};
}

QJsonObject checksum(const QString& type)
{
    return QJsonObject{{"type", type}, {"hash", "0123abcd"}};
}
}  // namespace

// Reading and writing component documents, which carry the vendor's version document inside them.
class VersionFormatTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void vendorDocumentIsWrittenInCanonicalForm()
    {
        const VersionFile::Ptr file = OneSixVersionFormat::versionFileFromJson(
            QJsonDocument::fromJson(fixture("vendor-1.7.10.json")), "1.7.10.json", false);
        const QByteArray written = write(file);
        QCOMPARE(written, fixture("vendor-1.7.10.canonical.json"));

        // Reading the written text and writing it once more must change nothing. Without this, a
        // value that shifts a little with each save could still match the fixture on the first
        // pass.
        const VersionFile::Ptr again =
            OneSixVersionFormat::versionFileFromJson(QJsonDocument::fromJson(written), "1.7.10.json", false);
        QCOMPARE(write(again), written);

        QCOMPARE(file->mainJar->name().serialize(), QString("com.mojang:minecraft:1.7.10:client"));
        QCOMPARE(file->mainJar->mojangDownloads()->artifact, file->downloads.value("client"));
        QCOMPARE(file->libraries.size(), 3);
        QCOMPARE(file->libraries[2]->extractExcludes(), QStringList{"META-INF/"});
        // QDateTime compares moments, so this holds whatever UTC offset the document spells the
        // time with.
        QCOMPARE(file->releaseTime, QDateTime(QDate(2014, 5, 14), QTime(17, 29, 23), Qt::UTC));
    }

    // Each row carries one fault in an otherwise acceptable document, and its message is compared
    // whole. Messages name the key where the reader looks one up, and say just "Value" where it
    // converts a bare value such as a list entry.
    void structuralFaultsEndTheRead_data()
    {
        QTest::addColumn<QJsonDocument>("doc");
        QTest::addColumn<QString>("message");

        auto doc = [](const QJsonObject& object) { return QJsonDocument(object); };
        QTest::newRow("top-level array") << QJsonDocument(QJsonArray{1}) << "f.json is not an object";
        QTest::newRow("empty document") << QJsonDocument() << "f.json is empty or null";
        // Both the number 2 and the text "1" are refused, so the type counts as well as the value.
        // Leaving the key out is accepted: the rows below have no formatVersion and still get as
        // far as their own fault.
        QTest::newRow("format version 2")
            << doc({{"formatVersion", 2}}) << "f.json does not contain a recognizable version of the metadata format.";
        QTest::newRow("format version as text")
            << doc({{"formatVersion", "1"}})
            << "f.json does not contain a recognizable version of the metadata format.";
        QTest::newRow("library without name") << doc({{"libraries", QJsonArray{QJsonObject{{"url", "x"}}}}})
                                              << "f.json contains a library that doesn't have a 'name' field";
        QTest::newRow("volatile as text") << doc({{"volatile", "yes"}}) << "'volatile' is not a bool";
        QTest::newRow("library list entry not an object")
            << doc({{"libraries", QJsonArray{"a:b:1"}}}) << "Value is not an object";
        // An "extract" object may not be empty: the absent "exclude" is read as a value that isn't
        // an array.
        QTest::newRow("extract without exclude")
            << doc({{"libraries", QJsonArray{QJsonObject{{"name", "a:b:1"}, {"extract", QJsonObject()}}}}})
            << "Value is not an array";
        // The other four fields are filled in, so the message can come from the absent "totalSize"
        // alone.
        QTest::newRow("asset index without total size")
            << doc({{"assetIndex", QJsonObject{{"id", "x"}, {"sha1", "s"}, {"url", "u"}, {"size", 1}}}})
            << "'totalSize's parent does not contain 'totalSize'";
        QTest::newRow("download without sha1")
            << doc({{"downloads", QJsonObject{{"client", QJsonObject{{"url", "u"}, {"size", 1}}}}}})
            << "'sha1's parent does not contain 'sha1'";
        // A size of 1.5 is refused, not rounded to 1 or 2.
        QTest::newRow("size with a fraction")
            << doc({{"downloads", QJsonObject{{"client", QJsonObject{{"sha1", "s"}, {"url", "u"}, {"size", 1.5}}}}}})
            << "'size' is not an integer";
        QTest::newRow("main class not a string") << doc({{"mainClass", 3}}) << "Value is not a string";
        QTest::newRow("hint not a string")
            << doc({{"libraries", QJsonArray{QJsonObject{{"name", "a:b:1"}, {"OVX-hint", 1}}}}})
            << "Value is not a string";
        QTest::newRow("main jar not an object") << doc({{"mainJar", "x"}}) << "'mainJar' is not an object";
        QTest::newRow("legacy jar mod without name")
            << doc({{"+jarMods", QJsonArray{QJsonObject{{"originalName", "x"}}}}})
            << "f.json contains a jarmod that doesn't have a 'name' field";
        QTest::newRow("runtime checksum not an object")
            << doc({{"runtimes", QJsonArray{QJsonObject{{"checksum", "x"}}}}}) << "'checksum' is not an object";
    }
    void structuralFaultsEndTheRead()
    {
        QFETCH(QJsonDocument, doc);
        QFETCH(QString, message);
        QCOMPARE(thrownBy(doc), message);
    }

    void semanticFaultsBecomeProblems_data()
    {
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<QStringList>("problems");

        // A legal uid goes into each object built with this base; otherwise the illegal-uid error
        // would join every expected list.
        const QJsonObject game{{"uid", "net.minecraft"}};
        auto with = [&](const QJsonObject& extra) {
            QJsonObject object = game;
            for (auto it = extra.begin(); it != extra.end(); ++it)
                object.insert(it.key(), it.value());
            return object;
        };
        QTest::newRow("clean") << game << QStringList();
        // 18 is the highest supported value and passes silently; 19 is the first that gives a
        // warning.
        QTest::newRow("minimum launcher version 18") << with({{"minimumLauncherVersion", 18}}) << QStringList();
        QTest::newRow("minimum launcher version 19")
            << with({{"minimumLauncherVersion", 19}})
            << QStringList{
                   "warning: The 'minimumLauncherVersion' value of this version (19) is higher than "
                   "supported by Quillmere Launcher (18). It might not work properly!"};
        // An id marks the document as having a main jar, and without a "client" download there is
        // no address to fetch it from.
        QTest::newRow("id without client download")
            << with({{"id", "1.2.5"}})
            << QStringList{
                   "error: URL for the main jar could not be determined - Mojang removed the server that we "
                   "used as fallback."};
        // The read still returns a file here. A missing uid is a problem, not an exception.
        QTest::newRow("no uid") << QJsonObject() << QStringList{illegalUid};
        QTest::newRow("broken library name")
            << with({{"libraries", QJsonArray{library("not-a-coordinate")}}})
            << QStringList{"error: Library not-a-coordinate name is broken and cannot be processed."};
        // Both lists are empty, so it is the presence of the two keys that causes the warning, not
        // their content.
        QTest::newRow("both library lists")
            << with({{"libraries", QJsonArray()}, {"+libraries", QJsonArray()}})
            << QStringList{"warning: Version file has both '+libraries' and 'libraries'. This is no longer supported."};
        // QJsonObject sorts its keys, so walking the object would give '+minecraftArguments',
        // '-libraries', 'tweakers'. The expected order is a different one, so the reader has to
        // check the keys in a sequence of its own.
        QTest::newRow("unsupported keys, in fixed order")
            << with({{"+minecraftArguments", ""}, {"tweakers", QJsonArray()}, {"-libraries", QJsonArray()}})
            << QStringList{"error: Version file contains unsupported element 'tweakers'",
                           "error: Version file contains unsupported element '-libraries'",
                           "error: Version file contains unsupported element '+minecraftArguments'"};
    }
    void semanticFaultsBecomeProblems()
    {
        QFETCH(QJsonObject, object);
        QFETCH(QStringList, problems);
        QCOMPARE(problemTexts(read(object)), problems);
    }

    // A uid is made of non-empty parts joined by single dots. Dashes and underscores may stand
    // anywhere in a part, even first, as in "-a_.b-_". Two dots in a row, or a dot at either end,
    // leave an empty part and are refused, which also rules out "..".
    void uidsThatCouldNameAnythingButOneFileAreRefused_data()
    {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<bool>("valid");
        QTest::newRow("dotted") << "net.minecraft" << true;
        QTest::newRow("dash and underscore") << "-a_.b-_" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("two dots") << "net..minecraft" << false;
        QTest::newRow("leading dot") << ".net" << false;
        QTest::newRow("trailing dot") << "net." << false;
        QTest::newRow("parent folder") << ".." << false;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        QTest::newRow("blank") << "a b" << false;
        // Letters are limited to ASCII; what Unicode counts as a letter is not enough.
        QTest::newRow("non-ASCII letter") << QString::fromUtf8("caf\u00e9") << false;
    }
    void uidsThatCouldNameAnythingButOneFileAreRefused()
    {
        QFETCH(QString, uid);
        QFETCH(bool, valid);
        QCOMPARE(OneSixVersionFormat::isValidUid(uid), valid);
        // The same rule has to show through the full read: a refused uid leaves the illegal-uid
        // error on the file, and an accepted one does not.
        QCOMPARE(problemTexts(read({{"uid", uid}})).contains(illegalUid), !valid);
    }

    void uidFallsBackToFileId()
    {
        QCOMPARE(read({{"fileId", "org.example"}})->uid, QString("org.example"));
        // With both keys present "uid" wins; "fileId" is used only in its absence.
        QCOMPARE(read({{"uid", "a.b"}, {"fileId", "c.d"}})->uid, QString("a.b"));
    }

    void orderIsReadOnlyWhenAsked()
    {
        const QJsonDocument doc(QJsonObject{{"uid", "a"}, {"order", 7}});
        QCOMPARE(OneSixVersionFormat::versionFileFromJson(doc, "f.json", true)->order, 7);
        // The document says 7, but without the flag the field keeps its default of 0.
        QCOMPARE(OneSixVersionFormat::versionFileFromJson(doc, "f.json", false)->order, 0);
    }

    // "mcVersion" is turned into a requirement on net.minecraft, unless "requires" already has
    // one. In the second row 1.7.10 stays and 1.12.2 is dropped, so the count is 1; in the third
    // the org.lwjgl entry and the added game entry make 2.
    void gameVersionRequirement_data()
    {
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<QString>("gameVersion");
        QTest::addColumn<int>("count");
        QTest::newRow("mcVersion alone") << QJsonObject{{"mcVersion", "1.12.2"}} << "1.12.2" << 1;
        QTest::newRow("requires wins over mcVersion")
            << QJsonObject{{"mcVersion", "1.12.2"},
                           {"requires", QJsonArray{QJsonObject{{"uid", "net.minecraft"}, {"equals", "1.7.10"}}}}}
            << "1.7.10" << 1;
        QTest::newRow("mcVersion next to another requirement")
            << QJsonObject{{"mcVersion", "1.12.2"}, {"requires", QJsonArray{QJsonObject{{"uid", "org.lwjgl"}}}}}
            << "1.12.2" << 2;
    }
    void gameVersionRequirement()
    {
        QFETCH(QJsonObject, object);
        QFETCH(QString, gameVersion);
        QFETCH(int, count);
        const VersionFile::Ptr file = read(object);
        QCOMPARE(int(file->requirements.size()), count);
        // The key has no version, yet it finds an entry that has one, so requirements are matched
        // by uid alone.
        QCOMPARE(file->requirements.find(Meta::Require{"net.minecraft", {}, {}})->equals, gameVersion);
        QVERIFY(file->conflicts.empty());
        const QJsonObject written = OneSixVersionFormat::versionFileToJson(file).object();
        // What was read from "mcVersion" goes out under "requires", so the next read takes the
        // ordinary path.
        QVERIFY(!written.contains("mcVersion"));
        QCOMPARE(written.value("requires").toArray().size(), count);
    }

    void bothLibraryListsAreReadInOrder()
    {
        // '+' sorts before 'l', so "+libraries" comes first in the object, yet the entries of
        // "libraries" must lead the result.
        const VersionFile::Ptr file = read({{"uid", "a"},
                                            {"+libraries", QJsonArray{library("g:second:1")}},
                                            {"libraries", QJsonArray{library("g:first:1")}}});
        QCOMPARE(file->libraries.size(), 2);
        QCOMPARE(file->libraries[0]->name().artifactId(), QString("first"));
        QCOMPARE(file->libraries[1]->name().artifactId(), QString("second"));
        // Both lists are written back as one, so a rewritten file no longer has the double key
        // that gives a warning.
        QVERIFY(OneSixVersionFormat::versionFileToJson(file).object().contains("libraries"));
        QVERIFY(!OneSixVersionFormat::versionFileToJson(file).object().contains("+libraries"));
    }

    void legacyJarModsBecomeLocalLibraries()
    {
        const QJsonObject object{
            {"uid", "a"}, {"name", "Old mod (jar mod)"}, {"+jarMods", QJsonArray{QJsonObject{{"name", "old.zip"}}}}};
        const VersionFile::Ptr first = read(object);
        QCOMPARE(first->jarMods.size(), 1);
        const Library::Ptr jarMod = first->jarMods.first();
        QVERIFY(jarMod->isLocal());
        QCOMPARE(jarMod->storedFilename(), QString("old.zip"));
        // The display name is taken from the document's own name, with the " (jar mod)" ending
        // removed.
        QCOMPARE(jarMod->storedDisplayName(), QString("Old mod"));
        QCOMPARE(jarMod->name().groupId(), QString("org.orvidex.jarmods"));
        // The artifact id is a newly made UUID. Reading the same object twice gives two different
        // ids, so callers can't rely on it until the file has been written in the current form.
        QVERIFY(!QUuid::fromString(jarMod->name().artifactId()).isNull());
        QCOMPARE(jarMod->name().version(), QString("1"));
        QVERIFY(read(object)->jarMods.first()->name().artifactId() != jarMod->name().artifactId());

        const QJsonObject written = OneSixVersionFormat::versionFileToJson(first).object();
        QVERIFY(!written.contains("+jarMods"));
        // The written entry keeps the file name, without which the made-up coordinate would no
        // longer lead to old.zip.
        QCOMPARE(written.value("jarMods").toArray().first().toObject().value("OVX-filename").toString(),
                 QString("old.zip"));

        // With a current "jarMods" list present the old one is ignored, and no problem is
        // reported, unlike with the two library lists.
        QJsonObject both = object;
        both.insert("jarMods", QJsonArray{library("g:current:1")});
        const VersionFile::Ptr current = read(both);
        QCOMPARE(current->jarMods.size(), 1);
        QCOMPARE(current->jarMods.first()->name().artifactId(), QString("current"));
        QCOMPARE(current->getProblemSeverity(), ProblemSeverity::None);
    }

    void olderAbsoluteUrlKeyIsReadAndNeverWritten()
    {
        QJsonObject lib = library("g:a:1");
        // The two addresses differ so that the result shows which key was used when both are
        // there.
        lib.insert("OVX-absulute_url", "https://old.example.net/a.jar");
        lib.insert("OVX-absoluteUrl", "https://new.example.net/a.jar");
        const VersionFile::Ptr file = read({{"uid", "a"}, {"libraries", QJsonArray{lib}}});
        QCOMPARE(file->libraries.first()->absoluteUrl(), QString("https://new.example.net/a.jar"));
        const QJsonObject written =
            OneSixVersionFormat::versionFileToJson(file).object().value("libraries").toArray().first().toObject();
        QCOMPARE(written.value("OVX-absoluteUrl").toString(), QString("https://new.example.net/a.jar"));
        QVERIFY(!written.contains("OVX-absulute_url"));
    }

    void emptiesAreLeftOut()
    {
        // A file with nothing set still gets its format version, and nothing more.
        QCOMPARE(OneSixVersionFormat::versionFileToJson(std::make_shared<VersionFile>()).object(),
                 (QJsonObject{{"formatVersion", 1}}));

        // Being empty is judged key by key. A false "volatile" and an empty "runtimes" are
        // dropped, but a "minimumLauncherVersion" of 0 is written back because the document did
        // set it. The trait given twice is kept once.
        const VersionFile::Ptr file =
            read({{"uid", "a"},
                  {"volatile", false},
                  {"minimumLauncherVersion", 0},
                  {"+traits", QJsonArray{"t", "t"}},
                  {"mods", QJsonArray{library("g:mod:1")}},
                  {"libraries", QJsonArray{QJsonObject{{"name", "g:a:1"}, {"downloads", QJsonObject()}}}},
                  {"runtimes", QJsonArray()}});
        QCOMPARE(file->traits.size(), 1);
        const QJsonObject written = OneSixVersionFormat::versionFileToJson(file).object();
        QCOMPARE(written.keys(),
                 (QStringList{"+traits", "formatVersion", "libraries", "minimumLauncherVersion", "mods", "uid"}));
        // An empty "downloads" object inside a library survives, so being present but empty is
        // kept apart from being absent.
        QCOMPARE(written.value("libraries").toArray().first().toObject(),
                 (QJsonObject{{"name", "g:a:1"}, {"downloads", QJsonObject()}}));
    }

    // A runtime is kept only with a hash and a type of sha1 or sha256, the type in upper or lower
    // case. The others are dropped from the list, and the read goes on without failing.
    void runtimesWithoutUsableChecksumAreNeverOffered_data()
    {
        QTest::addColumn<QJsonValue>("checksum");
        QTest::addColumn<bool>("offered");
        QTest::newRow("sha1") << QJsonValue(checksum("sha1")) << true;
        QTest::newRow("SHA256 in capitals") << QJsonValue(checksum("SHA256")) << true;
        QTest::newRow("md5") << QJsonValue(checksum("md5")) << false;
        QTest::newRow("no type") << QJsonValue(QJsonObject{{"hash", "0123abcd"}}) << false;
        QTest::newRow("no hash") << QJsonValue(QJsonObject{{"type", "sha256"}}) << false;
        // Undefined stands for leaving the key out altogether; the test then skips the insert.
        QTest::newRow("no checksum") << QJsonValue(QJsonValue::Undefined) << false;
    }
    void runtimesWithoutUsableChecksumAreNeverOffered()
    {
        QFETCH(QJsonValue, checksum);
        QFETCH(bool, offered);
        QJsonObject runtime{{"name", "java-runtime"}, {"version", QJsonObject{{"major", 17}, {"security", 8}}}};
        if (!checksum.isUndefined())
            runtime.insert("checksum", checksum);
        const VersionFile::Ptr file = read({{"uid", "net.minecraft.java"}, {"runtimes", QJsonArray{runtime}}});
        QCOMPARE(file->runtimes.size(), offered ? 1 : 0);
        // The version object has no minor number, which counts as 0: major 17 and security 8 give
        // "17.0.8".
        if (offered)
            QCOMPARE(file->runtimes.first()->descriptor(), QString("17.0.8"));
        // Runtimes are read but not written back, so this holds for the rows with an accepted
        // checksum too.
        QVERIFY(!OneSixVersionFormat::versionFileToJson(file).object().contains("runtimes"));
    }
};

QUILL_TEST(VersionFormatTest)
#include "VersionFormatTest.moc"
