// Synthesises the sound effects and the music from the text sources in assets/audio/ and encodes them as
// Ogg Vorbis.
#pragma once

#include <string>

// Writes one mono 44100 Hz Ogg Vorbis file per sound of the list and "sounds.json" naming them.
bool AudioBuilder_buildSounds(const std::string& soundsPath, const std::string& outDir);
// Writes the stereo 44100 Hz looping music.
bool AudioBuilder_buildMusic(const std::string& scorePath, const std::string& outPath);
