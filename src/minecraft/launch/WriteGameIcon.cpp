/*
 * Queues the PNG write with copies of the drawing and path, and succeeds whether or not it worked.
 */
#include "WriteGameIcon.h"

#include "minecraft/launch/LaunchFileChanges.h"

void WriteGameIcon::executeTask()
{
    LaunchFileChanges::queue().run(
        this, [icon = m_icon, path = m_path] { return IconList::writeIcon(icon, path, "PNG"); },
        [this](bool written) {
            // A step that has already ended must not end twice.
            if (!isRunning())
                return;
            if (!written)
                emit logLine(tr("Couldn't write the instance's icon to %1").arg(m_path), MessageLevel::Warning);
            emitSucceeded();
        });
}
