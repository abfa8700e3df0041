/*
 * Walks one old installation through the offer to migrate: a check whether it is pending, a
 * question, then the copy. A refusal and a successful copy both set the do-not-migrate marker,
 * which ends the matter; the other outcomes leave it unset.
 */
#include "DataMigrationPrompt.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMessageBox>

#include "app/DataMigration.h"
#include "app/DataMigrationTask.h"
#include "ui/framework/ProgressDialog.h"

namespace DataMigrationPrompt {
void handle(const QString& currentData, const QString& oldData, const QString& oldName, const QString& configFile)
{
    const DataMigration migration(currentData, oldData, oldName, configFile);
    if (!migration.isPending()) {
        qDebug() << "<> No migration needed from" << oldName;
        return;
    }

    // Yes does not override this: with data already in the current folder, the copy is skipped
    // whatever the answer.
    const bool currentExists = migration.hasCurrentData();
    const auto answer = QMessageBox::question(nullptr, QString(), migration.question(),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer != QMessageBox::Yes) {
        qDebug() << "<> Migration declined for" << oldName;
        migration.setDoNotMigrate();
        return;
    }
    if (currentExists) {
        // No marker: the question comes back at the next start.
        qWarning() << "<> Migration was skipped, due to existing data";
        return;
    }

    DataMigrationTask task(oldData, currentData, migration.matcher());
    ProgressDialog dialog;
    dialog.execWithTask(&task);
    if (task.wasSuccessful()) {
        qDebug() << "<> Migration succeeded";
        migration.setDoNotMigrate();
        return;
    }
    // The marker stays unset after a failed copy, so a later start can offer the migration again.
    QMessageBox::critical(
        nullptr, QString(),
        QCoreApplication::translate("DataMigration", "Migration failed! Reason: %1").arg(task.failReason()),
        QMessageBox::Ok);
}
}  // namespace DataMigrationPrompt
