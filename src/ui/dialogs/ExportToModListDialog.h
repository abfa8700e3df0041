#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <functional>
#include <memory>

#include "export/ExportToModList.h"
#include "resources/Resource.h"

class Mod;
class Ui_ExportToModListDialog;

// Renders a list of mods in one of the mod list formats, or through the user's template, with a preview;
// copies the text or saves it to a file.
class ExportToModListDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExportToModListDialog)
public:
    // (parent, caption, proposed path, filter) to the chosen path, empty when cancelled.
    using SavePathChooser = std::function<QString(QWidget*, const QString&, const QString&, const QString&)>;

    // The example template shown for each fixed format.
    static const QHash<ExportToModList::Formats, QString> exampleLines;

    // The handles (of mods) keep what the dialog shows alive however the folder changes while it is open; `name`
    // names the file.
    ExportToModListDialog(const QString& name, const QList<Resource::Ptr>& mods, QWidget* parent = nullptr);
    ~ExportToModListDialog() override;

    void setSavePathChooser(SavePathChooser chooser) { m_choosePath = std::move(chooser); }

    void done(int result) override;

public Q_SLOTS:
    void formatChanged(int index);
    void triggerImp();
    void trigger(int);
    void addExtra(ExportToModList::OptionalData option);

private:
    void enableCustom(bool custom);
    QString extension() const;
    void templateEdited();

    const QList<Resource::Ptr> m_held;
    QList<Mod*> m_mods;
    bool m_templateChanged = false;
    QString m_name;
    ExportToModList::Formats m_format = ExportToModList::HTML;
    std::unique_ptr<Ui_ExportToModListDialog> m_ui;
    SavePathChooser m_choosePath;
};
