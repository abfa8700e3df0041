#pragma once

#include <QList>
#include <QString>
#include <functional>

class BasePage;
class BlockedModsPrompt;
class IconList;
class InstanceList;
class InstanceQuestions;
class SettingsObject;
class NewInstanceSuggestions;
namespace Meta {
class Context;
}  // namespace Meta
namespace ModPlatform {
class PlatformRegistry;
}  // namespace ModPlatform
namespace Net {
class Context;
}  // namespace Net

// Makes one creation-source page for the new-instance dialog; the page calls back the dialog with its
// suggestions. The container takes the page over.
using NewInstancePageMaker = std::function<BasePage*(NewInstanceSuggestions*)>;

namespace NewInstancePages {
// The creation sources in the dialog's order: custom game version, import, ATLauncher, CurseForge (only
// with `capabilities` saying a CurseForge key is there), FTB, FTB Legacy, FTB App import, Modrinth, Technic.
// Each source's page joins the list here as its area is built. The contexts outlive the pages.
// Pack installs install icons into `icons` and ask the player through `questions` and, for files a
// platform will not serve, `blockedMods`; `settings` are the launcher's, read by the platform pages (the FTB
// App import page keeps its chosen folder there); a pack of an instance in `instances` may update it; links to a
// platform's files resolve through `platforms`. All may be null.
QList<NewInstancePageMaker> standard(int capabilities,
                                     const Net::Context& net,
                                     Meta::Context& metadata,
                                     IconList* icons = nullptr,
                                     InstanceQuestions* questions = nullptr,
                                     SettingsObject* settings = nullptr,
                                     BlockedModsPrompt* blockedMods = nullptr,
                                     InstanceList* instances = nullptr,
                                     const ModPlatform::PlatformRegistry* platforms = nullptr);

// The flag of the application's capabilities that says a CurseForge key is available.
inline constexpr int CurseForgeCapability = 2;
}  // namespace NewInstancePages
