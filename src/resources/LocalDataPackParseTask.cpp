/*
 * Reads the pack's file into separate contents and changes the pack only in the returned function,
 * which shares ownership of them.
 */
#include "LocalDataPackParseTask.h"

#include "resources/DataPackUtils.h"

LocalDataPackParseTask::LocalDataPackParseTask(int ticket, DataPack::Ptr pack)
    : PackParseTask(ticket, pack, "process failed", [path = pack->fileinfo().filePath(), type = pack->type()] {
        auto contents = std::make_shared<DataPackUtils::Contents>();
        const bool read = DataPackUtils::read(path, type, DataPackUtils::ProcessingLevel::Complete, *contents);
        return Reading{read, [contents](Resource& resource) {
                           // The cast relies on being handed the constructor's pack.
                           DataPackUtils::apply(*contents, static_cast<DataPack&>(resource));
                       }};
    })
{}
