#pragma once
#include <optional>
#include <string>
#include <vector>

namespace sky {

// A sound as written in a .snd or .tune file (docs/sound-format.md), before rendering.
// Times are in beats; a beat lasts 60 / tempo seconds, one second unless a tempo is given.
struct SoundDescription {
  enum class Wave { kSquare, kTriangle, kSine, kNoise };

  // The settings a note is played with: every note keeps a copy, so a voice can change its
  // wave or envelope between notes.
  struct Tone {
    Wave wave = Wave::kSquare;
    double duty = 0.5;      // square only: the share of each cycle spent high
    double attack = 0.005;  // seconds from silence to full level
    double decay = 0.0;     // seconds from full level down to sustain
    double sustain = 1.0;   // level held until the release, 0..1
    double release = 0.02;  // seconds to fade out, inside the note's own length
    double volume = 1.0;    // 0..1
  };

  struct Note {
    bool rest = false;
    // Pitches in semitones, 69 = A4 = 440 Hz; they differ when the note slides.
    double fromPitch = 69.0;
    double toPitch = 69.0;
    double startBeat = 0.0;
    double beats = 1.0;
    Tone tone;
    int line = 0;  // where the note was written, for messages
    int column = 0;
  };

  struct Voice {
    std::string name;
    std::vector<Note> notes;
    double beats = 0.0;              // total length
    std::optional<double> loopBeat;  // where this voice's loop marker is, if it has one
    int line = 0;
    int column = 0;
  };

  double tempo = 60.0;  // beats per minute
  bool loops = false;
  double loopStartBeat = 0.0;
  std::vector<Voice> voices;

  double SecondsPerBeat() const { return 60.0 / tempo; }
  double Beats() const {
    double longest = 0.0;
    for (const Voice& voice : voices) longest = voice.beats > longest ? voice.beats : longest;
    return longest;
  }
  double Seconds() const { return Beats() * SecondsPerBeat(); }
};

}  // namespace sky
