#pragma once

#include <QList>
#include <QString>

class QDebug;

// A pack file the platform will not hand to launchers: the player downloads it by hand and the installer
// copies (or moves) the local file in. The installer fills the first fields, the blocked files dialog the
// match.
struct BlockedMod
{
    QString name;
    QString websiteUrl;
    // Hex digest in the dialog's algorithm; empty when the platform gives none.
    QString hash;
    bool matched = false;
    QString localPath;
    // Folder below the game folder that receives the file.
    QString targetFolder;
    // Installed with ".disabled" appended.
    bool disabled = false;
    // The local file lies in the downloads folder and the player wants it moved rather than copied.
    bool move = false;
};

QDebug operator<<(QDebug debug, const BlockedMod& mod);

// Asks the player for the files of `mods`; the answer edits `matched`, `localPath` and `move` in place. False
// when the player refused. The widget side implements it, so installers stay free of widgets.
class BlockedModsPrompt
{
public:
    virtual ~BlockedModsPrompt() = default;
    virtual bool supplyBlockedMods(const QString& title,
                                   const QString& text,
                                   QList<BlockedMod>& mods,
                                   const QString& hashType) = 0;
};
