#pragma once

// Where the simulation's sounds go. Each thread has its own sink, so that simulations running in several
// threads (a solver's jobs beside the game) never share one; a thread that installs none plays through
// the audio manager, as the game does.
struct SoundSink {
    void (*play)(void* context, const char* soundName) = nullptr; // nullptr: the sounds are dropped
    void* context = nullptr;
};

// Hands the sound to the current thread's sink.
void SoundSink_play(const char* soundName);

// Installs a sink on the current thread for the scope's lifetime, then puts the previous one back.
struct SoundSinkScope {
    explicit SoundSinkScope(const SoundSink& sink);
    ~SoundSinkScope();
    SoundSinkScope(const SoundSinkScope&) = delete;
    SoundSinkScope& operator=(const SoundSinkScope&) = delete;

  private:
    const SoundSink* previous;
    SoundSink installed;
};
