/*
 * Fills one constant object with the side libraries of old game versions and the core mod cutoff
 * date. The lists are built from each other where versions share files. All of it happens while
 * static objects are constructed, so a static initializer in another source file cannot count on
 * finding the tables filled.
 */
#include "VersionFilterData.h"

#include "versionfiles/TimeStamps.h"

const VersionFilterData g_VersionFilterData;

VersionFilterData::VersionFilterData()
{
    const QList<FMLlib> libs132 = {{"argo-2.25.jar", "bb672829fde76cb163004752b86b0484bd0a7f4b"},
                                   {"guava-12.0.1.jar", "b8e78b9af7bf45900e14c6f958486b6ca682195f"},
                                   {"asm-all-4.0.jar", "98308890597acb64047f7e896638e0d98753ae82"}};
    legacyFmlLibraries.insert("1.3.2", libs132);

    // The 1.3.2 list with one file appended, so each 1.4 release has four.
    const QList<FMLlib> libs14 =
        libs132 + QList<FMLlib>{{"bcprov-jdk15on-147.jar", "b6f5d9926b0afbde9f4dbe3db88c5247be7794bb"}};
    for (const char* version : {"1.4", "1.4.1", "1.4.2", "1.4.3", "1.4.4", "1.4.5", "1.4.6", "1.4.7"})
        legacyFmlLibraries.insert(version, libs14);

    // The 1.5 releases differ only in their deobfuscation data, the fifth file.
    const auto libs15 = [](const FMLlib& deobfuscationData) {
        // The order of the entries is kept in the table; only the fifth comes from the caller.
        return QList<FMLlib>{{"argo-small-3.2.jar", "58912ea2858d168c50781f956fa5b59f0f7c6b51"},
                             {"guava-14.0-rc3.jar", "931ae21fa8014c3ce686aaa621eae565fefb1a6a"},
                             {"asm-all-4.1.jar", "054986e962b88d8660ae4566475658469595ef58"},
                             {"bcprov-jdk15on-148.jar", "960dea7c9181ba0b17e8bab0c06a43f0a5f04e65"},
                             deobfuscationData,
                             {"scala-library.jar", "458d046151ad179c85429ed7420ffb1eaf6ddf85"}};
    };
    legacyFmlLibraries.insert("1.5",
                              libs15({"deobfuscation_data_1.5.zip", "5f7c142d53776f16304c0bbe10542014abad6af8"}));
    legacyFmlLibraries.insert("1.5.1",
                              libs15({"deobfuscation_data_1.5.1.zip", "22e221a0d89516c1f721d6cab056a7e37471d0a6"}));
    legacyFmlLibraries.insert("1.5.2",
                              libs15({"deobfuscation_data_1.5.2.zip", "446e55cd986582c70fcf12cb27bc00114c5adfd9"}));

    // The text carries its own offset, so the instant is 13:08:56 UTC in whatever time zone the
    // machine runs.
    coreModCutoffDate = timeFromS3Time("2013-06-25T15:08:56+02:00");
}
