// MinecraftInstance's description of what a launch runs, as lines for its log.
#include "MinecraftInstance.h"

#include <algorithm>

#include "resources/ModFolderModel.h"
#include "util/Json.h"

namespace {
const QString indent = "  ";

// The mods of one folder by file name; nothing at all for an empty folder.
void printModSection(QStringList& out, const QString& label, const ModFolderModel* model)
{
    QList<Mod*> mods = model ? model->allMods() : QList<Mod*>();
    if (mods.isEmpty())
        return;
    std::sort(mods.begin(), mods.end(), [](const Mod* left, const Mod* right) {
        return left->fileinfo().completeBaseName().localeAwareCompare(right->fileinfo().completeBaseName()) < 0;
    });
    out << label + ":";
    for (const Mod* mod : std::as_const(mods)) {
        const QString name = mod->fileinfo().completeBaseName();
        if (mod->type() == ResourceType::FOLDER)
            out << indent + QStringLiteral("[\U0001F5BF] ") + name + " (folder)";
        else if (mod->enabled())
            out << indent + QStringLiteral("[\u2714] ") + name;
        else
            out << indent + QStringLiteral("[\u2718] ") + name + " (disabled)";
    }
    out << "";
}
}  // namespace

// What a launch runs, as lines for its log. No account value is ever part of it: the game arguments are
// filled without a session.
QStringList MinecraftInstance::verboseDescription(std::shared_ptr<AuthSession>, std::shared_ptr<MinecraftTarget> target)
{
    QStringList out;
    // Registering the settings on first use drops the built profile, so they come first. The traits and the
    // legacy flag are read from the profile, which must be built before them.
    SettingsObject* settings = this->settings();
    const auto profile = getPackProfile()->getProfile();

    out << "Components:";
    for (int row = 0; row < getPackProfile()->rowCount(); ++row) {
        const auto component = getPackProfile()->getComponent(size_t(row));
        out << indent + QString("%1) %2 (%3) %4")
                            .arg(row + 1)
                            .arg(component->getName(), component->getID(), component->getVersion());
    }
    out << "";
    out << "Launcher: " + QString(isLegacy() ? "legacy" : "standard");
    out << "Main class: " + getMainClass();
    out << "";

    printModSection(out, "Mods", loaderModList());
    printModSection(out, "Core Mods", coreModList());

    if (profile && !profile->getJarMods().isEmpty()) {
        out << "Jar Mods:";
        for (const auto& jarMod : profile->getJarMods()) {
            const QString displayName = jarMod->displayName(runtimeContext());
            const QString fileName = jarMod->filename(runtimeContext());
            out << indent + (displayName == fileName ? fileName : displayName + " (" + fileName + ")");
        }
        out << "";
    }

    const QSet<QString> instanceTraits = traits();
    if (!instanceTraits.isEmpty()) {
        out << "Traits:";
        for (const QString& trait : instanceTraits)
            out << indent + trait;
        out << "";
    }

    const bool nativeOpenAL = settings->get("UseNativeOpenAL").toBool();
    const bool nativeGLFW = settings->get("UseNativeGLFW").toBool();
    if (nativeOpenAL)
        out << "Using system OpenAL.";
    if (nativeGLFW)
        out << "Using system GLFW.";
    if (nativeOpenAL || nativeGLFW)
        out << "";

    QStringList jars, nativeJars;
    if (profile)
        profile->getLibraryFiles(runtimeContext(), jars, nativeJars, getLocalLibraryPath(), binRoot(), true);
    out << "Libraries:";
    for (const QString& jar : jars)
        out << indent + jar;
    out << "";
    out << "Native libraries:";
    for (const QString& jar : nativeJars)
        out << indent + jar;
    out << "";

    out << "Natives path:" << indent + getNativePath() << "";

    out << "Minecraft arguments:" << indent + processMinecraftArgs(nullptr, target).join(' ') << "";

    if (settings->get("LaunchMaximized").toBool())
        out << "Window size: max (if available)";
    else
        out << QString("Window size: %1 x %2")
                   .arg(settings->get("MinecraftWinWidth").toInt())
                   .arg(settings->get("MinecraftWinHeight").toInt());
    out << "";

    const QVariantMap environment = Json::toMap(settings->get("Env").toString());
    if (!environment.isEmpty()) {
        out << "Custom environment variables:";
        // QVariantMap iterates in ascending key order.
        for (auto it = environment.cbegin(); it != environment.cend(); ++it)
            out << indent + it.key() + "=" + it.value().toString();
        out << "";
    }
    return out;
}
