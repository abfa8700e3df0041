/*
 * Answers whether a system key, processor name or version pattern fits the described runtime. The
 * processor checks go through mappedJavaRealArchitecture(), so differing spellings of one
 * processor compare equal.
 */
#include "RuntimeContext.h"

#include <QRegularExpression>

#include "settings/SettingsObject.h"

void RuntimeContext::updateFromInstanceSettings(SettingsObject* instanceSettings)
{
    // The system and its version are not touched here; the caller fills them in.
    javaArchitecture = instanceSettings->get("JavaArchitecture").toString();
    javaRealArchitecture = instanceSettings->get("JavaRealArchitecture").toString();
}

QString RuntimeContext::mappedJavaRealArchitecture() const
{
    if (javaRealArchitecture == "amd64")
        return "x86_64";
    if (javaRealArchitecture == "i386" || javaRealArchitecture == "i686")
        return "x86";
    if (javaRealArchitecture == "aarch64")
        return "arm64";
    if (javaRealArchitecture == "arm" || javaRealArchitecture == "armhf")
        return "arm32";
    // An unlisted name passes through unchanged, so "riscv64" stays "riscv64".
    return javaRealArchitecture;
}

QString RuntimeContext::getClassifier() const
{
    return system + '-' + mappedJavaRealArchitecture();
}

bool RuntimeContext::isLegacyArch() const
{
    const QString arch = mappedJavaRealArchitecture();
    return arch == "x86_64" || arch == "x86";
}

bool RuntimeContext::classifierMatches(const QString& key) const
{
    // On Linux, "amd64" matches both "linux-x86_64" and "linux", but "aarch64" matches only
    // "linux-arm64".
    return key == getClassifier() || (isLegacyArch() && key == system);
}

bool RuntimeContext::archMatches(const QString& arch) const
{
    return arch == mappedJavaRealArchitecture();
}

bool RuntimeContext::systemVersionMatches(const QString& pattern) const
{
    const QRegularExpression expression(pattern);
    return expression.isValid() && expression.match(systemVersion).hasMatch();
}
