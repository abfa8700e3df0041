/*
 * Benchmarks two ways of filling a LaunchProfile: from one large JSON document, and from five
 * ready-made components with 2,000 library entries between them. The first includes parsing the
 * bytes and converting them to a VersionFile; the second measures merging alone, since its
 * components are built beforehand. In both, the input is made once outside the measured block and
 * each iteration starts with an empty profile. A size check inside the block confirms that the
 * merge kept the libraries.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include "versionfiles/OneSixVersionFormat.h"
#include "versionmodel/LaunchProfile.h"

namespace {
constexpr int vendorLibraryCount = 80;
constexpr int vendorDocumentBytes = 100 * 1024;
constexpr int profileComponentCount = 5;
constexpr int profileLibraryCount = 2000;

// Java architecture, the runtime's own architecture name, system.
const RuntimeContext linux64{"64", "amd64", "linux", {}};

QJsonObject download(const QString& path)
{
    return QJsonObject{
        {"path", path}, {"sha1", QString(40, 'a')}, {"size", 123456}, {"url", "https://libraries.example.net/" + path}};
}

// A game version document as the vendor publishes it: full download records, natives with their
// classifiers, extract excludes and rules.
QByteArray vendorDocument()
{
    // Of the 80 libraries, 20 carry natives (i % 4), 27 carry rules (i % 3) and 7 carry both.
    // Number 12 is one of those: org.example.group0:library-12:3.2.12, with its jar under
    // org/example/group0/library-12/3.2.12/.
    QJsonArray libraries;
    for (int i = 0; i < vendorLibraryCount; ++i) {
        const QString group = QString("org.example.group%1").arg(i % 12);
        const QString artifact = QString("library-%1").arg(i);
        const QString base = QString("org/example/group%1/%2/3.2.%3/%2-3.2.%3").arg(i % 12).arg(artifact).arg(i);
        QJsonObject downloads{{"artifact", download(base + ".jar")}};
        QJsonObject library{{"name", QString("%1:%2:3.2.%3").arg(group, artifact).arg(i)}};
        if (i % 4 == 0) {
            library.insert(
                "natives",
                QJsonObject{{"linux", "natives-linux"}, {"windows", "natives-windows"}, {"osx", "natives-macos"}});
            library.insert("extract", QJsonObject{{"exclude", QJsonArray{"META-INF/"}}});
            downloads.insert("classifiers", QJsonObject{{"natives-linux", download(base + "-natives-linux.jar")},
                                                        {"natives-windows", download(base + "-natives-windows.jar")},
                                                        {"natives-macos", download(base + "-natives-macos.jar")}});
        }
        if (i % 3 == 0) {
            library.insert("rules",
                           QJsonArray{QJsonObject{{"action", "allow"}},
                                      QJsonObject{{"action", "disallow"}, {"os", QJsonObject{{"name", "osx"}}}}});
        }
        // Inserted last because a QJsonObject stores a copy: classifiers added to downloads after
        // this point would not reach the library.
        library.insert("downloads", downloads);
        libraries.append(library);
    }
    QJsonObject document{
        {"uid", "net.minecraft"},
        {"id", "1.20.1"},
        {"type", "release"},
        {"mainClass", "net.minecraft.client.main.Main"},
        {"minecraftArguments", "--username ${auth_player_name} --version ${version_name}"},
        {"releaseTime", "2023-06-12T13:25:51+00:00"},
        {"time", "2023-06-12T13:25:51+00:00"},
        {"assets", "5"},
        {"assetIndex", QJsonObject{{"id", "5"},
                                   {"sha1", QString(40, 'b')},
                                   {"size", 410000},
                                   {"totalSize", 620000000},
                                   {"url", "https://meta.example.net/5.json"}}},
        {"downloads", QJsonObject{{"client", download("client.jar")}, {"server", download("server.jar")}}},
        {"libraries", libraries},
    };
    QByteArray bytes = QJsonDocument(document).toJson(QJsonDocument::Indented);
    // Pad with an ignored key to the size of a real document.
    if (bytes.size() < vendorDocumentBytes) {
        // The filler alone makes up the missing bytes, and its key and quotes come on top, so the
        // result is never below the target. A document of 90,000 bytes gets 102,400 - 90,000 =
        // 12,400 filler characters. The text has to be produced twice because the shortfall is
        // known only after the first time.
        document.insert("padding", QString(vendorDocumentBytes - bytes.size(), 'x'));
        bytes = QJsonDocument(document).toJson(QJsonDocument::Indented);
    }
    return bytes;
}

// Five components whose libraries partly overlap, so later ones replace earlier versions in place.
QList<VersionFile::Ptr> profileComponents()
{
    QList<VersionFile::Ptr> components;
    // 2000 / 5 = 400 libraries for each component.
    const int perComponent = profileLibraryCount / profileComponentCount;
    for (int c = 0; c < profileComponentCount; ++c) {
        auto file = std::make_shared<VersionFile>();
        file->uid = c == 0 ? "net.minecraft" : QString("org.example.component%1").arg(c);
        for (int i = 0; i < perComponent; ++i) {
            // Every tenth library is one an earlier component already brought, in a newer version.
            const int artifact = (i % 10 == 0 && c > 0) ? i : c * perComponent + i;
            // Group and artifact depend on the artifact number alone and the version on the
            // component, so a repeated library differs from the earlier one only in version. With
            // c = 2, i = 10 gives org.example.g10:artifact-10:1.2 where component 0 had 1.0, and i
            // = 11 gives the new artifact 811. Four components repeat 40 each, which leaves 2000 -
            // 160 = 1840 distinct libraries.
            auto library = std::make_shared<Library>(
                QString("org.example.g%1:artifact-%2:1.%3").arg(artifact % 50).arg(artifact).arg(c));
            // Multiples of 20 are also multiples of 10, so in later components natives fall on
            // repeated artifacts, the same 20 that have them in component 0.
            if (i % 20 == 0)
                library->setNatives({{"linux", "natives-linux"}});
            file->libraries.append(library);
        }
        components.append(file);
    }
    return components;
}
}  // namespace

class VersionMergeBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readAndMergeVendorDocument()
    {
        const QByteArray bytes = vendorDocument();
        QVERIFY(bytes.size() >= vendorDocumentBytes);
        const RuntimeContext context = linux64;
        // The sum of both lists must be 80: the rules only disallow osx, so under the Linux
        // context no library may drop out, whichever list it lands in.
        QBENCHMARK
        {
            const VersionFile::Ptr file =
                OneSixVersionFormat::versionFileFromJson(QJsonDocument::fromJson(bytes), "1.20.1.json", false);
            LaunchProfile profile;
            profile.applyVersionFile(*file, context);
            QCOMPARE(profile.getLibraries().size() + profile.getNativeLibraries().size(), vendorLibraryCount);
        }
    }

    void buildProfileOf2000LibrariesOver5Components()
    {
        const QList<VersionFile::Ptr> components = profileComponents();
        const RuntimeContext context = linux64;
        // The same VersionFile objects are applied again in each iteration; only the profile is
        // new.
        QBENCHMARK
        {
            LaunchProfile profile;
            for (const VersionFile::Ptr& file : components)
                profile.applyVersionFile(*file, context);
            QVERIFY(profile.getLibraries().size() > profileLibraryCount / 2);
        }
    }
};

QTEST_GUILESS_MAIN(VersionMergeBench)
#include "VersionMergeBench.moc"
