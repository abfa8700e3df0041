/*
 * Puts one yes-or-no question to the user and returns the answer, changing no state of its own.
 */
#include "UnreadIgnoreListQuestion.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace UnreadIgnoreListQuestion {

bool exportEverything(QWidget* parent, const QString& listFile)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("UnreadIgnoreListQuestion", text); };
    const QString text =
        tr("The list of the files you left out of this instance's exports (%1) could not be read: it is larger "
           "than 4 MiB or cannot be opened. Every checked file below goes into the export, and the list stays as it "
           "is.\n\nExport every checked file?")
            .arg(QFileInfo(listFile).fileName());
    // No is the default button, so a hasty Enter does not export everything. Anything but Yes,
    // such as Escape, also counts as a refusal.
    return QMessageBox::question(parent, tr("Files left out unknown"), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace UnreadIgnoreListQuestion
