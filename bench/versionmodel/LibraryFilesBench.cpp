/*
 * Times how long it takes to pick the active libraries out of 2,000 for a 64-bit Linux context and
 * collect their files. The libraries are built once outside the measured block, while the result
 * lists start empty in each iteration.
 */
#include <QTest>

#include "versionfiles/Library.h"

namespace {
constexpr int benchLibraryCount = 2000;

// A launch profile's worth of libraries: mostly plain jars, some natives, some with "${arch}" and rules.
QList<Library::Ptr> makeBenchLibraries()
{
    QList<Library::Ptr> libraries;
    for (int i = 0; i < benchLibraryCount; ++i) {
        auto library =
            std::make_shared<Library>(QString("org.example.group%1:artifact-%2:1.%3.0").arg(i % 40).arg(i).arg(i % 7));
        // 200 libraries get natives here. The 40 whose index is a multiple of 50 also pass this
        // test and then get the "${arch}" map from the next one, so the order of the two matters.
        // For example, 10 takes only the first call, 50 takes both and 83 takes neither, being
        // just org.example.group3:artifact-83:1.6.0.
        if (i % 10 == 0)
            library->setNatives({{"linux", "natives-linux"}, {"windows", "natives-windows"}});
        if (i % 50 == 0)
            library->setNatives({{"linux", "natives-linux-${arch}"}});
        if (i % 5 == 0)
            library->setRules(
                {Rule(RuleAction::Allow, std::nullopt), Rule(RuleAction::Disallow, Rule::OsCondition{"osx", {}, {}})});
        if (i % 3 == 0)
            library->setRepositoryUrl("https://maven.example.org/releases/");
        libraries.append(library);
    }
    return libraries;
}
}  // namespace

class LibraryFilesBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void applicableFilesOf2000Libraries()
    {
        const QList<Library::Ptr> libraries = makeBenchLibraries();
        RuntimeContext context;
        context.system = "linux";
        context.javaArchitecture = "64";
        context.javaRealArchitecture = "amd64";
        QBENCHMARK
        {
            QStringList jar, native, native32, native64;
            for (const Library::Ptr& library : libraries) {
                if (library->isActive(context))
                    library->getApplicableFiles(context, jar, native, native32, native64, {});
            }
            QVERIFY(jar.size() + native.size() > benchLibraryCount / 2);
        }
    }
};

QTEST_GUILESS_MAIN(LibraryFilesBench)
#include "LibraryFilesBench.moc"
