/*
 * Hands the base task two steps: the first reads the pack's path and type into a separate contents
 * object, the second applies those contents to the resource.
 */
#include "LocalTexturePackParseTask.h"

#include "resources/TexturePackUtils.h"

LocalTexturePackParseTask::LocalTexturePackParseTask(int ticket, TexturePack::Ptr pack)
    : PackParseTask(ticket,
                    pack,
                    "this is not a texture pack",
                    [path = pack->fileinfo().filePath(), type = pack->type()] {
                        // Shared ownership keeps the contents alive in the returned lambda after
                        // this one has ended.
                        auto contents = std::make_shared<TexturePackUtils::Contents>();
                        const bool read =
                            TexturePackUtils::read(path, type, TexturePackUtils::ProcessingLevel::Complete, *contents);
                        return Reading{read, [contents](Resource& resource) {
                                           TexturePackUtils::apply(*contents, static_cast<TexturePack&>(resource));
                                       }};
                    })
{}
