#pragma once

#include <QString>

// Offers to migrate an older installation's data folder into the current one: asks, copies under a
// progress dialog and records a final answer so the offer is not repeated.
namespace DataMigrationPrompt {
void handle(const QString& currentData, const QString& oldData, const QString& oldName, const QString& configFile);
}
