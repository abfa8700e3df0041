#pragma once

#include <QDateTime>
#include <QDialog>
#include <QIcon>
#include <QList>
#include <functional>
#include <memory>

#include "instances/PresentInstance.h"
#include "ui/dialogs/ShortcutUtils.h"

class IconList;

namespace Ui {
class CreateShortcutDialog;
}

// An account the shortcut may use instead of the default one.
struct ShortcutAccount
{
    QString profileName;
    // Used by a running instance right now.
    bool inUse = false;
    // The skin's face; null shows the "noaccount" icon.
    QIcon face;
};

// A world of the instance that the shortcut may join.
struct ShortcutWorld
{
    // The level name, or the folder name when the level has none.
    QString name;
    QString gameType;
    QDateTime lastPlayed;
};

// What the dialog offers besides the instance itself. The caller gathers the accounts and the instance's
// freshly scanned worlds.
struct ShortcutDialogSources
{
    // Not owned; must outlive the dialog.
    IconList* icons = nullptr;
    QList<ShortcutAccount> accounts;
    // Index into accounts; -1 when there is no default account.
    int defaultAccount = -1;
    QList<ShortcutWorld> worlds;
    // Passed to the launcher with "--dir"; empty for the data folder a plain start finds.
    QString dataFolder;
    // Found on the pool by the caller; a target without its folder is not offered.
    ShortcutUtils::Folders folders;
};

// Collects where a shortcut to an instance goes, its name and icon, and optionally an account and a world
// or server to join. Run it with exec(); after acceptance createShortcut() writes the shortcut. An instance that
// goes while it is open (deleted, or its folder vanished) ends it Rejected.
class CreateShortcutDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreateShortcutDialog)
public:
    CreateShortcutDialog(BaseInstance* instance, ShortcutDialogSources sources, QWidget* parent = nullptr);
    ~CreateShortcutDialog() override;

    // Writes the shortcut on the pool; `done` is told whether it was written and registered, unless the window
    // that opened the dialog (or, without one, the dialog) went meanwhile.
    void createShortcut(std::function<void(bool created)> done);

private Q_SLOTS:
    void iconButtonClicked();
    void overrideAccountCheckboxStateChanged(int state);
    void targetCheckboxStateChanged(int state);
    void worldTargetToggled(bool checked);
    void serverTargetToggled(bool checked);
    void worldSelectionBoxCurrentIndexChanged(int index);
    void serverAddressBoxTextChanged(const QString& text);

private:
    void stateChanged();

    std::unique_ptr<Ui::CreateShortcutDialog> ui;
    QString m_iconKey;
    PresentInstance<> m_instance;
    const QString m_instanceName;
    ShortcutDialogSources m_sources;
    bool m_quickPlay = false;
};
