#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// What a launch looks up on disk before it describes and starts the game: asked on the GUI thread, answered on
// the pool, and carried into the arguments and the launch script that the GUI thread writes.
struct LaunchFacts
{
    struct Question
    {
        QString assetsId;
        QString resourcesDir;
        // The agent jars and native library overrides the arguments would name.
        QStringList files;
    };

    // For the pool.
    static LaunchFacts answer(const Question& question);

    QString assetsId;
    // Absolute.
    QString assetsDir;
    // Those of the asked files that are there.
    QSet<QString> presentFiles;
};
