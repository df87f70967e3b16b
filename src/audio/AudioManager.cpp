#include "audio/AudioManager.h"

namespace {

std::vector<std::string>& playedSounds() {
    static std::vector<std::string> record;
    return record;
}

bool musicPlaying = false;
bool musicPaused = false;

} // namespace

void AudioManager_play(const char* soundName) {
    std::vector<std::string>& record = playedSounds();
    if (soundName == nullptr || record.size() >= AUDIO_MANAGER_RECORD_MAX) {
        return;
    }
    record.emplace_back(soundName);
}

const std::vector<std::string>& AudioManager_playedSounds() {
    return playedSounds();
}

void AudioManager_clearPlayedSounds() {
    playedSounds().clear();
}

void AudioManager_startMusic(const char*) {
    musicPlaying = true;
    musicPaused = false;
}

void AudioManager_stopMusic() {
    musicPlaying = false;
    musicPaused = false;
}

void AudioManager_pauseMusic() {
    musicPaused = true;
}

void AudioManager_resumeMusic() {
    musicPaused = false;
}

bool AudioManager_isMusicPlaying() {
    return musicPlaying;
}

void AudioManager_singleThreadStreamMusic() {}
