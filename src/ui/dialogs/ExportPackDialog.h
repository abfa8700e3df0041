#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

#include "instances/PresentInstance.h"
#include "modplatform/PlatformRegistry.h"

class FileIgnoreProxy;
class MinecraftInstance;
class Ui_ExportPackDialog;
namespace Net {
class Context;
}  // namespace Net

// Exports a game instance in a platform's pack format: the pack's texts, the files to take, and the export under
// the progress dialog. What the user chose is remembered per instance.
class ExportPackDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExportPackDialog)
public:
    // Asks for the file to write: (parent, caption, proposed path, filter) to the chosen path, empty when
    // cancelled.
    using SavePathChooser = std::function<QString(QWidget*, const QString&, const QString&, const QString&)>;

    // The platform must have a pack format (see offersExport). `net` (not owned) outlives the dialog; the dialog
    // closes when the instance goes, and an export that runs then ends with nothing written.
    ExportPackDialog(MinecraftInstance* instance,
                     QWidget* parent,
                     ModPlatform::PlatformRegistry::Entry platform,
                     const Net::Context& net);
    ~ExportPackDialog() override;

    // The registered platform under the byte when it has a pack format; null otherwise.
    static ModPlatform::PlatformRegistry::Entry exporter(const ModPlatform::PlatformRegistry& platforms,
                                                         ModPlatform::ResourceProvider provider);

    // "NumberOfConcurrentTasks": how many files an export that hashes them does at once.
    void setConcurrentTasks(int count) { m_concurrentTasks = count; }
    void setSavePathChooser(SavePathChooser chooser) { m_choosePath = std::move(chooser); }

    void validate();
    static QString ignoreFileName(const MinecraftInstance& instance);

    void done(int result) override;

private:
    // Saves what the player chose; the list of the files left out only when `withList`.
    void saveChoices(bool withList);
    void listLanded();

    PresentInstance<MinecraftInstance> m_instance;
    std::unique_ptr<Ui_ExportPackDialog> m_ui;
    FileIgnoreProxy* m_proxy;
    // An export asked for while the list of the files left out before was still being read: it starts once
    // the list landed, so it leaves them out too.
    bool m_acceptWhenListed = false;
    ModPlatform::PlatformRegistry::Entry m_platform;
    ModPlatform::PackExportFormat m_format;
    const Net::Context& m_net;
    int m_concurrentTasks = 10;
    SavePathChooser m_choosePath;
};
