/*
 * Checks when a game directory counts as verified, using real files, links and a FIFO in temporary
 * directories. Managed files are judged by the packwiz.json record and an expected pack hash, and
 * the two installer jars by a pair of digests. Each _data function fills a table of rows, and the
 * function of the same name without the suffix runs once per row, builds the directory and
 * compares the result. An empty error column means that verification must succeed, any other text
 * is the exact English message. The verifying calls run through offMain.
 */
#include <sys/stat.h>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "PackFixture.h"
#include "TestRegistry.h"

using namespace PackFixture;

namespace {
const QString packHash = sha256(manifest);
const QByteArray modA = "mod a";
const QByteArray optional = "optional mod";

// What a row changes on disk besides its record. Plain and NoRecord both reach the default branch
// of the switch in managedFiles(): NoRecord works by skipping the write of packwiz.json.
enum class Setup { Plain, NoRecord, OversizedRecord, LinkOut, DisabledOptional, DisabledLinkOut, DisabledFifo };
}  // namespace

// QTest needs the metatype to carry a Setup in a column and to fetch it. The macro specialises a
// Qt template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Setup)

class QuillmerePackVerifyTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void managedFiles_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QByteArray>("expectedHash");
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("error");  // empty: verified

        const QString unverified = "The pack has not yet been verified for the client profile.";
        const QString noMod = "The verified profile is missing the Quillmere mod.";
        const QString badPath = "Invalid managed file path.";
        QJsonObject files = verifiedFiles();
        files["mods/a.pw.toml"] = entry("mods/a.jar", digest(modA));
        const QJsonObject good = record(packHash, files);
        const QByteArray hash = packHash.toLatin1();
        // Works on a copy of the shared entries, so one row's change can't leak into the next. A
        // key already present is replaced, as with mods/a.pw.toml, while a new one such as
        // mods/b.pw.toml adds a further file to check.
        auto with = [&](const QString& key, const QJsonObject& value) {
            QJsonObject more = files;
            more[key] = value;
            return record(packHash, more);
        };

        QTest::newRow("complete") << Setup::Plain << hash << good << QString();
        QTest::newRow("no record") << Setup::NoRecord << hash << good << unverified;
        QTest::newRow("record larger than the bound")
            << Setup::OversizedRecord << hash << good
            << "packwiz.json is larger than 16.00 MiB: it is not the installer's.";
        // Without an expected hash even a good record proves nothing, and the message is the same
        // as for an absent record.
        QTest::newRow("no expected hash") << Setup::Plain << QByteArray() << good << unverified;
        // The record holds the right digest in capitals and is still refused, so hash text must
        // match in case too.
        QTest::newRow("upper-case pack hash")
            << Setup::Plain << hash << record(packHash.toUpper(), files) << unverified;
        QTest::newRow("server side") << Setup::Plain << hash << record(packHash, files, "server") << unverified;
        // The value stays equal to the expected hash and only the type differs, so this row fails
        // if the type is ignored.
        QJsonObject sha1Pack = good;
        sha1Pack["packFileHash"] = QJsonObject{{"type", "sha1"}, {"value", packHash}};
        QTest::newRow("pack hash of another type") << Setup::Plain << hash << sha1Pack << unverified;

        // The last two arguments of entry() mark the file as optional and as chosen. The community
        // mod has the right bytes here, yet being optional is enough for it not to count.
        QTest::newRow("community mod optional and chosen")
            << Setup::Plain << hash
            << with("mods/quillmere.pw.toml", entry("mods/quillmere.jar", digest(communityModContent), true, true))
            << noMod;
        QJsonObject noOptionValue = entry("mods/quillmere.jar", digest(communityModContent));
        noOptionValue.remove("optionValue");
        QTest::newRow("community mod without option value")
            << Setup::Plain << hash << with("mods/quillmere.pw.toml", noOptionValue) << noMod;
        QTest::newRow("community mod absent") << Setup::Plain << hash << record(packHash, {}) << noMod;

        // The first ".." cancels "a" and the second leaves the game directory, so "a/../../x"
        // cleans to "../x". Looking only at how the path begins would miss it.
        QTest::newRow("climbs after cleaning")
            << Setup::Plain << hash << with("mods/b.pw.toml", entry("a/../../x", digest(modA))) << badPath;
        QTest::newRow("parent step") << Setup::Plain << hash << with("mods/b.pw.toml", entry("..", digest(modA)))
                                     << badPath;
        QTest::newRow("absolute") << Setup::Plain << hash << with("mods/b.pw.toml", entry("/etc/passwd", digest(modA)))
                                  << badPath;
        // The link leads to a file whose bytes match the digest, so only the place it points to
        // can cause the refusal.
        QTest::newRow("link out") << Setup::LinkOut << hash
                                  << with("mods/b.pw.toml", entry("mods/link.jar", digest(modA))) << badPath;
        // Steps that stay inside are allowed: mods/x/../a.jar cleans to mods/a.jar, which exists
        // and matches, although mods/x is never created.
        QTest::newRow("a/../b is b") << Setup::Plain << hash
                                     << with("mods/b.pw.toml", entry("mods/x/../a.jar", digest(modA))) << QString();

        QTest::newRow("altered") << Setup::Plain << hash
                                 << with("mods/a.pw.toml", entry("mods/a.jar", digest("other bytes")))
                                 << "Managed file missing or modified: mods/a.jar";
        QTest::newRow("missing") << Setup::Plain << hash << with("mods/b.pw.toml", entry("mods/b.jar", digest(modA)))
                                 << "Managed file missing or modified: mods/b.jar";
        // This is the correct SHA-1 of the bytes on disk, so the refusal comes from the hash type
        // and not from a difference in content.
        const QJsonObject sha1{{"type", "sha1"},
                               {"value", QString(QCryptographicHash::hash(modA, QCryptographicHash::Sha1).toHex())}};
        QTest::newRow("sha1 never matches") << Setup::Plain << hash << with("mods/a.pw.toml", entry("mods/a.jar", sha1))
                                            << "Managed file missing or modified: mods/a.jar";
        QTest::newRow("sha512") << Setup::Plain << hash
                                << with("mods/a.pw.toml", entry("mods/a.jar", digest(modA, "sha512"))) << QString();
        // Written by hand because it leaves out the linked file part: the hash at the top level of
        // the entry must then be used.
        QJsonObject fallback{{"cachedLocation", "mods/a.jar"}, {"hash", digest(modA)}, {"optionValue", true}};
        QTest::newRow("hash when no linked hash")
            << Setup::Plain << hash << with("mods/a.pw.toml", fallback) << QString();

        // mods/opt.jar is never created for this row, so it passes only if an optional file that
        // isn't chosen is skipped.
        QTest::newRow("optional not chosen is never hashed")
            << Setup::Plain << hash << with("mods/opt.pw.toml", entry("mods/opt.jar", digest(optional), true, false))
            << QString();
        // Only mods/opt.jar.disabled exists here. A chosen file is accepted under that name when
        // its bytes match.
        QTest::newRow("chosen optional disabled by the player")
            << Setup::DisabledOptional << hash
            << with("mods/opt.pw.toml", entry("mods/opt.jar", digest(optional), true, true)) << QString();
        QTest::newRow("disabled form links out")
            << Setup::DisabledLinkOut << hash
            << with("mods/opt.pw.toml", entry("mods/opt.jar", digest(optional), true, true)) << badPath;
        // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a
        // verifier that simply opened it would hang the test. The message names the recorded path
        // without the .disabled suffix.
        QTest::newRow("disabled form is a FIFO")
            << Setup::DisabledFifo << hash
            << with("mods/opt.pw.toml", entry("mods/opt.jar", digest(optional), true, true))
            << "Managed file missing or modified: mods/opt.jar";
    }
    void managedFiles()
    {
        QFETCH(Setup, setup);
        QFETCH(QByteArray, expectedHash);
        QFETCH(QJsonObject, record);
        QFETCH(QString, error);
        // A separate directory, so that links made to it really leave the game directory.
        QTemporaryDir outside;
        QTemporaryDir game;
        QVERIFY(writeFile(outside.filePath("secret.jar"), modA));
        QVERIFY(writeFile(game.filePath("mods/quillmere.jar"), communityModContent));
        QVERIFY(writeFile(game.filePath("mods/a.jar"), modA));
        if (setup != Setup::NoRecord)
            QVERIFY(writeFile(game.filePath("packwiz.json"), QJsonDocument(record).toJson()));
        switch (setup) {
            case Setup::OversizedRecord:
                QVERIFY(writeOversizedRecord(game.path()));
                break;
            case Setup::LinkOut:
                QVERIFY(QFile::link(outside.filePath("secret.jar"), game.filePath("mods/link.jar")));
                break;
            case Setup::DisabledOptional:
                QVERIFY(writeFile(game.filePath("mods/opt.jar.disabled"), optional));
                break;
            case Setup::DisabledLinkOut:
                QVERIFY(writeFile(outside.filePath("opt.jar"), optional));
                QVERIFY(QFile::link(outside.filePath("opt.jar"), game.filePath("mods/opt.jar.disabled")));
                break;
            case Setup::DisabledFifo:
                QCOMPARE(::mkfifo(QFile::encodeName(game.filePath("mods/opt.jar.disabled")).constData(), 0600), 0);
                break;
            default:
                break;
        }
        // Both languages run on the same directory, so the second pass also relies on the first
        // having left the files as they were.
        for (const bool french : {false, true}) {
            // A marker instead of an empty string: on success it must survive, which shows that
            // verification writes to the error text only when it fails.
            QString text = "untouched";
            const bool verified =
                offMain([&] { return QuillmerePack::verifyManagedFiles(game.path(), expectedHash, &text, french); });
            QCOMPARE(verified, error.isEmpty());
            if (error.isEmpty())
                QCOMPARE(text, QString("untouched"));
            else if (!french)
                QCOMPARE(text, error);
            else
                QVERIFY(text != error && !text.isEmpty());
        }
    }

    // The jars on disk keep the same content in all rows. What varies is the digests handed to
    // verifyTools() and whether the second jar exists.
    void tools_data()
    {
        QTest::addColumn<QString>("bootstrapDigest");
        QTest::addColumn<QString>("installerDigest");
        QTest::addColumn<bool>("installerPresent");
        QTest::addColumn<QString>("error");
        const QString bootstrap = sha256("bootstrap");
        const QString installer = sha256("installer");
        const QString prefix = "The official installer does not match the expected hashes: ";
        QTest::newRow("both right") << bootstrap << installer << true << QString();
        QTest::newRow("bootstrap wrong") << sha256("x") << installer << true
                                         << prefix + "packwiz-installer-bootstrap.jar";
        // Both digests are wrong but one jar is named, which fixes the order: the bootstrap is
        // reported first.
        QTest::newRow("both wrong names the bootstrap")
            << sha256("x") << sha256("y") << true << prefix + "packwiz-installer-bootstrap.jar";
        // One empty digest is enough for the message about the build, even though the other
        // matches its jar. It is kept apart from a mismatch.
        QTest::newRow("installer digest empty: the build cannot verify")
            << bootstrap << QString() << true << unverifiableBuild;
        QTest::newRow("bootstrap digest empty: the build cannot verify")
            << QString() << installer << true << unverifiableBuild;
        QTest::newRow("installer digest in upper case")
            << bootstrap << installer.toUpper() << true << prefix + "packwiz-installer.jar";
        // An absent jar gives the same message as one with the wrong content.
        QTest::newRow("installer missing") << bootstrap << installer << false << prefix + "packwiz-installer.jar";
    }
    void tools()
    {
        QFETCH(QString, bootstrapDigest);
        QFETCH(QString, installerDigest);
        QFETCH(bool, installerPresent);
        QFETCH(QString, error);
        QTemporaryDir game;
        QVERIFY(writeFile(game.filePath("packwiz-installer-bootstrap.jar"), "bootstrap"));
        if (installerPresent)
            QVERIFY(writeFile(game.filePath("packwiz-installer.jar"), "installer"));
        QString text;
        QCOMPARE(offMain([&] {
                     return QuillmerePack::verifyTools(game.path(), {bootstrapDigest, installerDigest}, &text, false);
                 }),
                 error.isEmpty());
        QCOMPARE(text, error);
    }

    void builtInDigestsComeFromTheBuild()
    {
        // The default build names no installer: every jar is refused until the build says which.
        const QuillmereInstallerDigests builtIn = QuillmereInstallerDigests::builtIn();
        QTemporaryDir game;
        QVERIFY(writeFile(game.filePath("packwiz-installer-bootstrap.jar"), "bootstrap"));
        QVERIFY(writeFile(game.filePath("packwiz-installer.jar"), "installer"));
        QString text;
        const bool verified = offMain([&] { return QuillmerePack::verifyTools(game.path(), builtIn, &text, false); });
        // The expectation is worked out from the built-in digests, so the test holds for whatever
        // values the build sets: these dummy jars may pass only if both digests are theirs.
        QCOMPARE(verified, builtIn.bootstrap == sha256("bootstrap") && builtIn.installer == sha256("installer"));
        if (!builtIn.isComplete())
            QCOMPARE(text, unverifiableBuild);
        else
            QVERIFY(verified || text.startsWith("The official installer does not match the expected hashes: "));
    }
};

QUILL_TEST(QuillmerePackVerifyTest)
#include "QuillmerePackVerifyTest.moc"
