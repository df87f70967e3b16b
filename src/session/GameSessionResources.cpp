/*
 * Registers the graphics resource types and a "vorbis" handler that loads an Ogg Vorbis file by
 * its resource name.
 */
#include "session/GameSessionResources.h"

#include "audio/VorbisAudioIO.h"
#include "graphics/GraphicsResourceTypes.h"

namespace {

std::unique_ptr<VarnObject> loadVorbis(const char* resourceName, void*) {
    return VorbisAudioIO_loadOggVorbisFile(resourceName);
}

// Nothing is done here: the passed unique_ptr frees the decoded audio when it goes out of scope.
void unloadVorbis(std::unique_ptr<VarnObject>, void*) {}

} // namespace

void GameSession_registerResourceTypes(ResourceManager& manager) {
    GraphicsResourceTypes_register(manager);
    manager.addTypeHandler("vorbis", loadVorbis, unloadVorbis, &manager);
}
