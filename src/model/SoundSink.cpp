/*
 * Routes each simulation sound to the current thread's sink, which starts as the audio manager,
 * and lets a scope swap in another sink until it ends.
 */
#include "model/SoundSink.h"

#include "audio/AudioManager.h"

namespace {

void playThroughAudioManager(void*, const char* soundName) {
    AudioManager_play(soundName);
}

const SoundSink audioManagerSink{playThroughAudioManager, nullptr};
thread_local const SoundSink* currentSink = &audioManagerSink;

} // namespace

void SoundSink_play(const char* soundName) {
    if (currentSink->play != nullptr) {
        currentSink->play(currentSink->context, soundName);
    }
}

// The sink is copied into the scope, so the installed pointer stays valid while the scope lives.
SoundSinkScope::SoundSinkScope(const SoundSink& sink) : previous(currentSink), installed(sink) {
    currentSink = &installed;
}

SoundSinkScope::~SoundSinkScope() {
    currentSink = previous;
}
