/*
 * Checks on the file's path and type whether it is a shader pack, and leaves marking the pack as
 * valid to the returned function.
 */
#include "LocalShaderPackParseTask.h"

#include "resources/ShaderPackUtils.h"

LocalShaderPackParseTask::LocalShaderPackParseTask(int ticket, ShaderPack::Ptr pack)
    : PackParseTask(ticket,
                    pack,
                    "this is not a shader pack",
                    [path = pack->fileinfo().filePath(), type = pack->type()] {
                        const bool read = ShaderPackUtils::read(path, type);
                        return Reading{
                            read, [read](Resource& resource) {
                                // After a failed reading the pack keeps the format it had.
                                if (read)
                                    static_cast<ShaderPack&>(resource).setPackFormat(ShaderPackFormat::VALID);
                            }};
                    })
{}
