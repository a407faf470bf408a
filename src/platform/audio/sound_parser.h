#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/audio/sound_description.h"

namespace sky {

// Reads the text of a .snd effect or a .tune piece (docs/sound-format.md) into a
// SoundDescription. Anything malformed throws LoadError naming "file:line:column".
class SoundParser {
 public:
  // Longest sound a file may describe; keeps a typo such as "C4:4000" from filling memory.
  static constexpr double kMaxSeconds = 300.0;

  static SoundDescription Parse(std::string_view text, const std::string& fileName);

 private:
  struct Token {
    std::string_view text;
    int column = 0;
  };
  using Tokens = std::vector<Token>;

  explicit SoundParser(const std::string& fileName) : fileName_(fileName) {}
  void ReadLine(std::string_view line);
  void ReadDirective(const Tokens& tokens);
  void ReadTempo(const Tokens& tokens);
  void ReadLoop(const Tokens& tokens);
  void ReadVoice(const Tokens& tokens);
  void ReadWave(const Tokens& tokens);
  void ReadEnvelope(const Tokens& tokens);
  void ReadVolume(const Tokens& tokens);
  void ReadNotes(const Tokens& tokens);
  void ReadLoopMarker(const Token& token);
  SoundDescription::Note ReadNote(const Token& token) const;
  double ReadPitch(const Token& token, size_t& pos) const;
  double ReadBeats(const Token& token, size_t pos) const;

  void Finish();
  void CheckVoices() const;
  void CheckLoop();
  void CheckLength() const;

  SoundDescription::Voice& CurrentVoice();
  void ExpectArgs(const Tokens& tokens, size_t least, size_t most) const;
  void ExpectOnce(const Token& directive, std::optional<int>& seenLine);
  double ParseNumber(const Token& token, double lo, double hi) const;
  [[noreturn]] void Fail(int column, const std::string& message) const;
  [[noreturn]] void FailAt(int line, int column, const std::string& message) const;

  const std::string& fileName_;
  int line_ = 0;
  SoundDescription sound_;
  SoundDescription::Tone tone_;      // settings in force for the voice being read
  SoundDescription::Tone headTone_;  // settings every `voice` line starts from
  bool sawVoiceLine_ = false;
  std::optional<int> tempoLine_;
  std::optional<int> loopLine_;
  std::vector<std::pair<int, int>> loopMarks_;  // per voice: line and column of its marker
};

}  // namespace sky
