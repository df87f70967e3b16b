#pragma once

#include <string>
#include <vector>

// Sound effects by name. Until the mixer and the sound list are in place, playing a sound only records
// its name, so that game logic can be driven and checked without an audio device.

// Starts one instance of the named effect.
void AudioManager_play(const char* soundName);

// The looping music track. Until the mixer is in place these only keep the flags.
void AudioManager_startMusic(const char* fileName);
void AudioManager_stopMusic();
void AudioManager_pauseMusic();
void AudioManager_resumeMusic();
bool AudioManager_isMusicPlaying();
// Refills at most one second of the music ring; called once per drawn gameplay frame.
void AudioManager_singleThreadStreamMusic();

// The names AudioManager_play was asked for since the record was last cleared, oldest first. The record
// keeps at most AUDIO_MANAGER_RECORD_MAX names; later requests are still accepted but not recorded.
constexpr size_t AUDIO_MANAGER_RECORD_MAX = 65536;
const std::vector<std::string>& AudioManager_playedSounds();
void AudioManager_clearPlayedSounds();
