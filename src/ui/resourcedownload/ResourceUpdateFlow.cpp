/*
 * Runs an update of one kind of resource from request to finished downloads, with messages worded
 * for that kind. run() turns away what it cannot update, asks first if the game is running, lets a
 * ResourceUpdateDialog do the checks, and then reports an abort, reports that nothing is new, or
 * opens the review. Downloads go into one ConcurrentTask behind a progress dialog, and the folder
 * model is refreshed at the end. textsOf() picks the texts by kind, and pageText() translates them
 * at the moment they are needed.
 */
#include "ResourceUpdateFlow.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "instances/BaseInstance.h"
#include "resources/Resource.h"
#include "resources/ResourceDownloadTask.h"
#include "resources/ResourceFolderModel.h"
#include "settings/SettingsObject.h"
#include "tasks/ConcurrentTask.h"
#include "ui/dialogs/CustomMessageBox.h"
#include "ui/dialogs/ProgressDialog.h"
#include "ui/resourcedownload/ResourceUpdateDialog.h"

namespace {
// The members hold untranslated source strings. QT_TRANSLATE_NOOP only marks them for the
// translation tools, so each must pass through pageText() with the context it was marked under, or
// the lookup finds no translation. runName is the exception: it is unmarked and is used as it
// stands.
struct KindTexts
{
    const char* context;
    const char* metadataDisabled;
    const char* running;
    const char* aborted;
    const char* selectionUpToDate;
    const char* folderUpToDate;
    const char* runName;
};

// The tables are function-local statics, built once, so the returned reference stays valid for the
// rest of the program.
const KindTexts& textsOf(ResourceUpdateFlow::Kind kind)
{
    static const KindTexts s_mods{
        "ModFolderPage",
        QT_TRANSLATE_NOOP("ModFolderPage", "Mod updates are unavailable when metadata is disabled!"),
        QT_TRANSLATE_NOOP("ModFolderPage",
                          "Updating mods while the game is running may cause mod duplication and game crashes.\nThe "
                          "old files may not be deleted as they are in use.\nAre you sure you want to do this?"),
        QT_TRANSLATE_NOOP("ModFolderPage", "The mod updater was aborted!"),
        QT_TRANSLATE_NOOP("ModFolderPage", "All selected mods are up-to-date! :)"),
        QT_TRANSLATE_NOOP("ModFolderPage", "All mods are up-to-date! :)"),
        "Download Mods"};
    static const KindTexts s_dataPacks{
        "DataPackPage",
        QT_TRANSLATE_NOOP("DataPackPage", "Data pack updates are unavailable when metadata is disabled!"),
        QT_TRANSLATE_NOOP("DataPackPage",
                          "Updating data packs while the game is running may cause pack duplication and game "
                          "crashes.\nThe old files may not be deleted as they are in use.\nAre you sure you want to "
                          "do this?"),
        QT_TRANSLATE_NOOP("DataPackPage", "The data pack updater was aborted!"),
        QT_TRANSLATE_NOOP("DataPackPage", "All selected data packs are up-to-date! :)"),
        QT_TRANSLATE_NOOP("DataPackPage", "All data packs are up-to-date! :)"),
        "Download Data Packs"};
    static const KindTexts s_resourcePacks{
        "ResourcePackPage",
        QT_TRANSLATE_NOOP("ResourcePackPage", "Resource pack updates are unavailable when metadata is disabled!"),
        QT_TRANSLATE_NOOP("ResourcePackPage",
                          "Updating resource packs while the game is running may cause pack duplication and game "
                          "crashes.\nThe old files may not be deleted as they are in use.\nAre you sure you want to "
                          "do this?"),
        QT_TRANSLATE_NOOP("ResourcePackPage", "The resource pack updater was aborted!"),
        QT_TRANSLATE_NOOP("ResourcePackPage", "All selected resource packs are up-to-date! :)"),
        QT_TRANSLATE_NOOP("ResourcePackPage", "All resource packs are up-to-date! :)"),
        "Download Resource Packs"};
    static const KindTexts s_texturePacks{
        "TexturePackPage",
        QT_TRANSLATE_NOOP("TexturePackPage", "Texture pack updates are unavailable when metadata is disabled!"),
        QT_TRANSLATE_NOOP("TexturePackPage",
                          "Updating texture packs while the game is running may cause pack duplication and game "
                          "crashes.\nThe old files may not be deleted as they are in use.\nAre you sure you want to "
                          "do this?"),
        QT_TRANSLATE_NOOP("TexturePackPage", "The texture pack updater was aborted!"),
        QT_TRANSLATE_NOOP("TexturePackPage", "All selected texture packs are up-to-date! :)"),
        QT_TRANSLATE_NOOP("TexturePackPage", "All texture packs are up-to-date! :)"),
        "Download Texture Packs"};
    static const KindTexts s_shaderPacks{
        "ShaderPackPage",
        QT_TRANSLATE_NOOP("ShaderPackPage", "Shader pack updates are unavailable when metadata is disabled!"),
        QT_TRANSLATE_NOOP("ShaderPackPage",
                          "Updating shader packs while the game is running may cause pack duplication and game "
                          "crashes.\nThe old files may not be deleted as they are in use.\nAre you sure you want to "
                          "do this?"),
        QT_TRANSLATE_NOOP("ShaderPackPage", "The shader pack updater was aborted!"),
        QT_TRANSLATE_NOOP("ShaderPackPage", "All selected shader packs are up-to-date! :)"),
        QT_TRANSLATE_NOOP("ShaderPackPage", "All shader packs are up-to-date! :)"),
        "Download Shader Packs"};
    switch (kind) {
        case ResourceUpdateFlow::Kind::Mods:
            return s_mods;
        case ResourceUpdateFlow::Kind::DataPacks:
            return s_dataPacks;
        case ResourceUpdateFlow::Kind::ResourcePacks:
            return s_resourcePacks;
        case ResourceUpdateFlow::Kind::TexturePacks:
            return s_texturePacks;
        // Leaves the switch for the return below, which also serves a value outside the
        // enumeration; a new kind without a case of its own would get the shader pack texts.
        case ResourceUpdateFlow::Kind::ShaderPacks:
            break;
    }
    return s_shaderPacks;
}

QString pageText(const KindTexts& texts, const char* text)
{
    return QCoreApplication::translate(texts.context, text);
}

// Zero, a negative or non-numeric value and missing global settings all mean the fallback: with 6
// as fallback, 0 gives 6 and 12 gives 12.
int settingOf(const BaseInstance* instance, const char* key, int fallback)
{
    const SettingsObject* global = instance ? instance->globalSettings() : nullptr;
    const int value = global ? global->get(key).toInt() : 0;
    return value > 0 ? value : fallback;
}
}  // namespace

namespace ResourceUpdateFlow {

// Blocks while its dialogs wait in nested event loops. A request with no instance, another type of
// instance or no model returns without a message.
void run(QWidget* page, Request request)
{
    if (!request.instance || request.instance->typeName() != "Minecraft" || !request.model)
        return;
    const KindTexts& texts = textsOf(request.kind);
    const SettingsObject* global = request.instance->globalSettings();
    // Without global settings metadata counts as enabled. The test comes ahead of the running-game
    // question, so the player is not asked to confirm an update that cannot happen.
    if (global && global->get("ModMetadataDisabled").toBool()) {
        QMessageBox::critical(page, pageText(texts, "Error"), pageText(texts, texts.metadataDisabled), QMessageBox::Ok,
                              QMessageBox::NoButton);
        return;
    }
    if (request.instance->isRunning()) {
        auto* confirm =
            CustomMessageBox::selectable(page, pageText(texts, "Confirm Update"), pageText(texts, texts.running),
                                         QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        // Anything but an explicit Yes, closing the box included, ends the run here.
        if (confirm->exec() != QMessageBox::Yes)
            return;
    }

    ResourceUpdateDialog dialog(page, request.instance, request.model, request.candidates, request.includeDependencies,
                                request.loaders);
    dialog.checkCandidates();
    // The review has not been opened yet, so returning here or below just destroys the dialog, and
    // Qt drops a reject still queued for it.
    if (dialog.wasAborted()) {
        CustomMessageBox::selectable(page, pageText(texts, "Aborted"), pageText(texts, texts.aborted),
                                     QMessageBox::Warning)
            ->show();
        return;
    }
    if (dialog.hasNoUpdates()) {
        // first() needs a non-empty list, hence the empty text for no candidates, which the size
        // test then replaces. One candidate named Foo gives "'Foo' is up-to-date! :)"; none or
        // three give the text for the selection or the whole folder.
        QString text = request.candidates.isEmpty()
                           ? QString()
                           : pageText(texts, "'%1' is up-to-date! :)").arg(request.candidates.first()->name());
        if (request.candidates.size() != 1)
            text = pageText(texts, request.fromSelection ? texts.selectionUpToDate : texts.folderUpToDate);
        CustomMessageBox::selectable(page, pageText(texts, "Update checker"), text)->exec();
        return;
    }
    if (dialog.exec() != QDialog::Accepted)
        return;

    auto* downloads = new ConcurrentTask(texts.runName, settingOf(request.instance, "NumberOfConcurrentDownloads", 6));
    // Each of the three endings releases the task with deleteLater() and not delete, since the
    // task is still emitting the signal at that moment. The boxes use show(), so the handlers do
    // not wait for the player. The page is the context object, and texts is copied into the
    // handlers, a cheap copy of pointers to literals.
    QObject::connect(downloads, &Task::failed, page, [page, downloads, texts](const QString& reason) {
        CustomMessageBox::selectable(page, pageText(texts, "Error"), reason, QMessageBox::Critical)->show();
        downloads->deleteLater();
    });
    QObject::connect(downloads, &Task::aborted, page, [page, downloads, texts] {
        CustomMessageBox::selectable(page, pageText(texts, "Aborted"), pageText(texts, "Download stopped by user."),
                                     QMessageBox::Information)
            ->show();
        downloads->deleteLater();
    });
    QObject::connect(downloads, &Task::succeeded, page, [page, downloads, texts] {
        const QStringList warnings = downloads->warnings();
        if (!warnings.isEmpty())
            CustomMessageBox::selectable(page, pageText(texts, "Warnings"), warnings.join('\n'), QMessageBox::Warning)
                ->show();
        downloads->deleteLater();
    });
    for (const auto& task : dialog.getTasks())
        downloads->addTask(task);
    ProgressDialog progress(page);
    progress.setSkipButton(true, pageText(texts, "Abort"));
    // The handlers above must be connected before this runs the task. They schedule its deletion,
    // so downloads must not be used after this call.
    progress.execWithTask(downloads);
    // Done whatever the outcome, because a failed or stopped run may already have put some files
    // in place.
    request.model->update();
}

}  // namespace ResourceUpdateFlow
