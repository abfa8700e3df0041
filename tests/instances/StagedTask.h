#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "instances/InstanceTask.h"
#include "settings/INIFile.h"

// An instance task that writes a small instance into its staging folder and then ends as told.
class StagedTask : public InstanceTask
{
    Q_OBJECT
public:
    // "ok", "abort", "fail:<reason>" or "wait" (the test ends it by hand).
    QString outcome = "ok";
    QMap<QString, QString> files{{"instance.cfg", "name=Staged\n"}};
    // The old version's files the update takes out, absolute.
    QStringList takeOut;
    int executions = 0;
    QString seenStagingPath;
    bool stagingFolderWasThere = false;

    QStringList oldFilesToTakeOut() const override { return takeOut; }
    void succeed() { emitSucceeded(); }
    void abortSelf() { emitAborted(); }
    void fail(const QString& reason) { emitFailed(reason); }

protected:
    void executeTask() override
    {
        ++executions;
        seenStagingPath = stagingPath();
        stagingFolderWasThere = QFileInfo(stagingPath()).isDir();
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            const QString path = QDir(stagingPath()).filePath(it.key());
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(it.value().toUtf8());
        }
        if (outcome == "ok")
            emitSucceeded();
        else if (outcome == "abort")
            emitAborted();
        else if (outcome.startsWith("fail:"))
            emitFailed(outcome.mid(5));
    }
};
