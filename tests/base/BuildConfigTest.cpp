/*
 * Checks how a Config derives its channel, printable version and commit from the three source
 * control texts handed to its constructor, and how it composes its identity strings. The table
 * rows give commit, tag and refspec first, then the three expected results. The remaining tests
 * look at the fallback values, at texts assembled from fields set after construction, and at the
 * global BuildConfig object. The version 0.2.10 is written out in the expectations, so they have
 * to change along with it.
 */
#include <QTest>

#include "TestRegistry.h"
#include "base/BuildConfig.h"

class BuildConfigTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void channelAndVersion_data()
    {
        QTest::addColumn<QString>("commit");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("refspec");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("printable");
        QTest::addColumn<QString>("finalCommit");

        // Forty hex digits, like a full SHA-1 commit id; its first eight, 01234567, reappear in
        // the detached row.
        const QString commit = "0123456789abcdef0123456789abcdef01234567";
        // The fallback discards the commit even though a full one was passed, so the last column
        // is empty.
        QTest::newRow("empty refspec falls back to stable") << commit << "v0.2.10"
                                                            << ""
                                                            << "stable"
                                                            << "0.2.10"
                                                            << "";
        // The marker text stands in the refspec, and the result is the same as for an empty
        // refspec.
        QTest::newRow("missing git dir") << commit << "v0.2.10"
                                         << "GITDIR-NOTFOUND"
                                         << "stable"
                                         << "0.2.10"
                                         << "";
        // One missing piece is enough: the refspec names a real branch, yet the channel becomes
        // stable and the commit is dropped.
        QTest::newRow("missing git tag") << commit << "GIT-NOTFOUND"
                                         << "refs/heads/develop"
                                         << "stable"
                                         << "0.2.10"
                                         << "";
        // Everything after refs/heads/ is the channel, including further slashes. Tag v9.9.9 does
        // not match version 0.2.10, so the channel is appended to the printable version.
        QTest::newRow("branch with slash, foreign tag") << commit << "v9.9.9"
                                                        << "refs/heads/feature/x"
                                                        << "feature/x"
                                                        << "0.2.10-feature/x" << commit;
        // A tag equal to the version marks a release build: the channel remains develop, but the
        // printable text is the bare version. The next row shows that the leading v is optional.
        QTest::newRow("matching v tag suppresses suffix") << commit << "v0.2.10"
                                                          << "refs/heads/develop"
                                                          << "develop"
                                                          << "0.2.10" << commit;
        QTest::newRow("matching plain tag suppresses suffix") << commit << "0.2.10"
                                                              << "refs/heads/develop"
                                                              << "develop"
                                                              << "0.2.10" << commit;
        // The tag differs from the version here, so it is the channel alone that keeps the suffix
        // away. The commit survives, which tells a real stable branch from the fallback.
        QTest::newRow("stable never gets a suffix") << commit << "v1.0.0"
                                                    << "refs/heads/stable"
                                                    << "stable"
                                                    << "0.2.10" << commit;
        // A refspec outside refs/heads/ has no branch name, so the first eight digits of the
        // commit serve as channel and as suffix. The tag v1.0.0 matches the refspec but not the
        // version, so it suppresses nothing.
        QTest::newRow("detached refspec uses commit prefix") << commit << "v1.0.0"
                                                             << "refs/tags/v1.0.0"
                                                             << "01234567"
                                                             << "0.2.10-01234567" << commit;
        // With no commit to shorten, the word unknown takes the place of the prefix. This is not
        // the fallback: the channel is not stable and the suffix is present.
        QTest::newRow("detached refspec without commit") << ""
                                                         << "v1.0.0"
                                                         << "refs/tags/v1.0.0"
                                                         << "unknown"
                                                         << "0.2.10-unknown"
                                                         << "";
    }
    void channelAndVersion()
    {
        QFETCH(QString, commit);
        QFETCH(QString, tag);
        QFETCH(QString, refspec);
        QFETCH(QString, channel);
        QFETCH(QString, printable);
        QFETCH(QString, finalCommit);

        // The three values are positional and share one type, so swapping two of them would still
        // compile; the order is commit, tag, refspec.
        const Config config(Config::SourceControl{commit, tag, refspec});
        QCOMPARE(config.buildChannel, channel);
        QCOMPARE(config.printableVersionString(), printable);
        QCOMPARE(config.gitCommit, finalCommit);
    }

    void fallbackSetsRefspecAndTag()
    {
        const Config config(Config::SourceControl{"abc", "v0.2.10", ""});
        // The fallback writes a full refspec, not just the channel name, and the tag ends up
        // without its v. The commit "abc" is cleared.
        QCOMPARE(config.gitRefspec, QString("refs/heads/stable"));
        QCOMPARE(config.gitTag, QString("0.2.10"));
        QVERIFY(config.gitCommit.isEmpty());
    }

    void identityTexts()
    {
        // Not const, because the compiler and system fields are overwritten below to make the
        // expected texts independent of the building machine.
        Config config(Config::SourceControl{});
        QCOMPARE(config.versionString(), QString("0.2.10"));
        QCOMPARE(config.userAgent, QString("QuillmereLauncher/0.2.10"));
        config.compilerName = "GNU";
        config.compilerVersion = "12.2.0";
        QCOMPARE(config.compilerID(), QString("GNU - 12.2.0"));
        // The ID is put together on each call, so clearing the version shows at once, and the " -
        // " separator goes with it.
        config.compilerVersion.clear();
        QCOMPARE(config.compilerID(), QString("GNU"));
        config.systemName = "Linux";
        config.systemVersion = "6.1";
        config.systemProcessor = "x86_64";
        QCOMPARE(config.systemID(), QString("Linux 6.1 x86_64"));
        // The two checks together demand a name in front of the suffix: a bare ".launcher" would
        // pass the first and fail the second.
        QVERIFY(config.desktopFileName.endsWith(".launcher"));
        QVERIFY(!config.desktopFileName.startsWith(".launcher"));
    }

    void globalRecordIsLinuxBuild()
    {
        QCOMPARE(BuildConfig.glfwLibraryName, QString("libglfw.so"));
        QCOMPARE(BuildConfig.openalLibraryName, QString("libopenal.so"));
        // Only the prefix is fixed; what follows it may differ between builds.
        QVERIFY(BuildConfig.buildPlatform.startsWith("quillmere-linux-"));
        QCOMPARE(BuildConfig.settingsFileName, QString("quillmere-launcher.cfg"));
    }
};

QUILL_TEST(BuildConfigTest)
#include "BuildConfigTest.moc"
