#pragma once

#include <QString>

// Where the launcher keeps its data, and why there: the command line, the environment, a portable
// install beside the program, or the user's application data.
struct DataFolderChoice
{
    QString path;
    // Shown in the start banner as "Adjusted by".
    QString reason;
    bool portable = false;

    // "<APPLICATION NAME>_DATA_DIR", the environment variable that names the data folder.
    static QString environmentVariable();

    // `dirOption` and `environmentValue` win in that order when not empty. Otherwise a "UserData" folder
    // or a "portable.txt" file in `rootPath` (the program's folder) makes the install portable, and
    // without them the data lives in `persistentPath`.
    static DataFolderChoice choose(const QString& dirOption,
                                   const QString& environmentValue,
                                   const QString& rootPath,
                                   const QString& persistentPath);

    // The absolute folder that another start (a desktop shortcut) must name with "--dir" to land on this
    // data folder; empty when a plain start, without option or variable, finds the same folder anyway.
    // Relative paths count from the working folder, so ask before changing into the data folder.
    QString folderToNameForOtherStarts(const QString& rootPath, const QString& persistentPath) const;
};
