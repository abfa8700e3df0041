/*
 * Gives the base task a read that works on the save's file info and returns a second step that
 * writes the format and directory name into the resource.
 */
#include "LocalWorldSaveParseTask.h"

#include "resources/WorldSaveUtils.h"

LocalWorldSaveParseTask::LocalWorldSaveParseTask(int ticket, WorldSave::Ptr save)
    : PackParseTask(ticket, save, "this is not a world", [file = save->fileinfo()] {
        // A private save of the pool's own; only its values cross over.
        WorldSave found(file);
        const bool read = WorldSaveUtils::process(found, WorldSaveUtils::ProcessingLevel::Complete);
        // Both values are captured as copies because found is destroyed on return.
        return Reading{read, [format = found.saveFormat(), name = found.saveDirName()](Resource& resource) {
                           auto& target = static_cast<WorldSave&>(resource);
                           target.setSaveFormat(format);
                           target.setSaveDirName(name);
                       }};
    })
{}
