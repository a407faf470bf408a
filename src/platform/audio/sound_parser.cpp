/*
 * Turns the text of a sound file into a SoundDescription, or throws a LoadError that names file,
 * line and column. Each line is cut into words, and its first word picks a directive. The wave,
 * envelope and volume directives change tone_, the current settings, and every note read
 * afterwards takes a copy. Notes go to the last voice and are timed in beats, so a tempo line may
 * come anywhere in the file. Checks that need the whole sound, on loops and length, wait for
 * Finish. Code after a Fail call relies on it throwing.
 */
#include "platform/base/text_lines.h"
#include "platform/audio/sound_parser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include "platform/base/load_error.h"

namespace sky {
namespace {

using Wave = SoundDescription::Wave;

constexpr double kBeatTolerance = 1e-9;
constexpr double kMaxEnvelopeSeconds = 10.0;
constexpr int kMaxOctave = 8;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Numbers in messages: short, and never in a locale's format.
std::string Format(double value) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << value;
  return out.str();
}

// The allowance grows with the beat (1e-6 at beat 1000), so rounding in long sums of fractions
// such as 1/3 does not count as a difference.
bool SameBeat(double a, double b) {
  return std::fabs(a - b) <= kBeatTolerance * std::max(1.0, std::fabs(a));
}

// Semitones above C of a note letter, or -1: each letter sits at its semitone in kScale.
int LetterSemitone(char letter) {
  constexpr std::string_view kScale = "C D EF G A B";
  // A space is refused first, because kScale has spaces where the sharps lie and find would match
  // one; G is found at 7.
  const size_t at = letter == ' ' ? std::string_view::npos : kScale.find(letter);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

}  // namespace

SoundDescription SoundParser::Parse(std::string_view text, const std::string& fileName) {
  SoundParser reader(fileName);
  TextLines::ForEach(text, [&](std::string_view line) {
    ++reader.line_;
    reader.ReadLine(line);
  });
  reader.Finish();
  return std::move(reader.sound_);
}

void SoundParser::ReadLine(std::string_view line) {
  Tokens tokens;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsSpace(line[i])) ++i;
    if (i == line.size() || line[i] == '#') break;  // no word starts with '#': a comment
    const size_t begin = i;
    while (i < line.size() && !IsSpace(line[i])) ++i;
    // Words are views into the text, so whatever is kept has to be copied to a string; columns
    // count bytes from 1.
    tokens.push_back({line.substr(begin, i - begin), static_cast<int>(begin) + 1});
  }
  if (!tokens.empty()) ReadDirective(tokens);
}

void SoundParser::ReadDirective(const Tokens& tokens) {
  const std::string_view word = tokens.front().text;
  if (word == "notes") return ReadNotes(tokens);
  if (word == "wave") return ReadWave(tokens);
  if (word == "envelope") return ReadEnvelope(tokens);
  if (word == "volume") return ReadVolume(tokens);
  if (word == "voice") return ReadVoice(tokens);
  if (word == "tempo") return ReadTempo(tokens);
  if (word == "loop") return ReadLoop(tokens);
  Fail(tokens.front().column, "unknown directive '" + std::string(word) + "'");
}

void SoundParser::ReadTempo(const Tokens& tokens) {
  ExpectOnce(tokens.front(), tempoLine_);
  ExpectArgs(tokens, 1, 1);
  sound_.tempo = ParseNumber(tokens[1], 1.0, 1000.0);
}

void SoundParser::ReadLoop(const Tokens& tokens) {
  ExpectOnce(tokens.front(), loopLine_);
  ExpectArgs(tokens, 0, 0);
  sound_.loops = true;
}

void SoundParser::ReadVoice(const Tokens& tokens) {
  ExpectArgs(tokens, 1, 1);
  const Token& name = tokens[1];
  // The voice made for notes before any voice line is in this list too, so a later 'voice main' is
  // then refused as a duplicate.
  for (const SoundDescription::Voice& voice : sound_.voices) {
    if (voice.name == name.text) {
      Fail(name.column,
           "voice '" + voice.name + "' is already defined on line " + std::to_string(voice.line));
    }
  }
  // Settings written before the first voice line are every voice's starting point.
  if (!sawVoiceLine_) headTone_ = tone_;
  sawVoiceLine_ = true;
  // Settings do not leak from one voice to the next: with volume 0.5 before the first voice line
  // and 0.2 inside the first voice, the second starts at 0.5 again.
  tone_ = headTone_;
  SoundDescription::Voice voice;
  voice.name = std::string(name.text);
  voice.line = line_;
  voice.column = name.column;
  sound_.voices.push_back(std::move(voice));
  // loopMarks_ runs parallel to the voices, so each voice added needs an entry; CheckLoop reads
  // both by the same index.
  loopMarks_.emplace_back(0, 0);
}

void SoundParser::ReadWave(const Tokens& tokens) {
  ExpectArgs(tokens, 1, 2);
  const Token& kind = tokens[1];
  if (kind.text == "square") {
    tone_.wave = Wave::kSquare;
    // A plain square goes back to 0.5 rather than keeping an earlier duty.
    tone_.duty = tokens.size() > 2 ? ParseNumber(tokens[2], 0.01, 0.99) : 0.5;
    return;
  }
  if (kind.text == "triangle") {
    tone_.wave = Wave::kTriangle;
  } else if (kind.text == "sine") {
    tone_.wave = Wave::kSine;
  } else if (kind.text == "noise") {
    tone_.wave = Wave::kNoise;
  } else {
    Fail(kind.column,
         "unknown wave '" + std::string(kind.text) + "': expected square, triangle, sine or noise");
  }
  if (tokens.size() > 2) Fail(tokens[2].column, "only a square wave takes a duty");
}

void SoundParser::ReadEnvelope(const Tokens& tokens) {
  ExpectArgs(tokens, 4, 4);
  tone_.attack = ParseNumber(tokens[1], 0.0, kMaxEnvelopeSeconds);
  tone_.decay = ParseNumber(tokens[2], 0.0, kMaxEnvelopeSeconds);
  tone_.sustain = ParseNumber(tokens[3], 0.0, 1.0);
  tone_.release = ParseNumber(tokens[4], 0.0, kMaxEnvelopeSeconds);
}

void SoundParser::ReadVolume(const Tokens& tokens) {
  ExpectArgs(tokens, 1, 1);
  tone_.volume = ParseNumber(tokens[1], 0.0, 1.0);
}

void SoundParser::ReadNotes(const Tokens& tokens) {
  if (tokens.size() < 2) Fail(tokens.front().column, "'notes' needs at least one note");
  if (sound_.voices.empty()) {
    // Notes before any voice line make up a voice of their own.
    SoundDescription::Voice voice;
    voice.name = "main";
    voice.line = line_;
    voice.column = tokens.front().column;
    sound_.voices.push_back(std::move(voice));
    loopMarks_.emplace_back(0, 0);
  }
  for (size_t i = 1; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    if (token.text == "|") continue;  // a bar line, only there to be read
    if (token.text == "|:") {
      ReadLoopMarker(token);
      continue;
    }
    SoundDescription::Voice& voice = CurrentVoice();
    SoundDescription::Note note = ReadNote(token);
    // Notes lie end to end: lengths 1, 1/2 and 2 start at beats 0, 1 and 1.5 and leave voice.beats
    // at 3.5, where the voice's next note starts.
    note.startBeat = voice.beats;
    voice.beats += note.beats;
    voice.notes.push_back(note);
  }
}

void SoundParser::ReadLoopMarker(const Token& token) {
  SoundDescription::Voice& voice = CurrentVoice();
  std::pair<int, int>& mark = loopMarks_.back();
  if (voice.loopBeat) {
    Fail(token.column, "voice '" + voice.name + "' already has a loop marker on line " +
                           std::to_string(mark.first));
  }
  // This is the beat where the next note will start. A marker before the first note gives 0, which
  // still counts as set because loopBeat is an optional.
  voice.loopBeat = voice.beats;
  mark = {line_, token.column};
}

// Reads the pitch, an optional slide target and an optional length from left to right, with pos
// marking how far it got. C4>G4:1/2 gives pitches 60 and 67 and 0.5 beats; without a colon the
// length stays at the default of 1 beat.
SoundDescription::Note SoundParser::ReadNote(const Token& token) const {
  SoundDescription::Note note;
  note.tone = tone_;
  note.line = line_;
  note.column = token.column;
  size_t pos = 0;
  if (token.text.front() == 'r') {
    note.rest = true;
    pos = 1;
  } else {
    note.fromPitch = ReadPitch(token, pos);
    note.toPitch = note.fromPitch;
    if (pos < token.text.size() && token.text[pos] == '>') {
      ++pos;
      note.toPitch = ReadPitch(token, pos);
    }
  }
  if (pos < token.text.size()) {
    if (token.text[pos] != ':') {
      Fail(token.column + static_cast<int>(pos), "unexpected '" + std::string(1, token.text[pos]) +
                                                     "' in note '" + std::string(token.text) + "'");
    }
    note.beats = ReadBeats(token, pos + 1);
  }
  return note;
}

// Leaves pos just after the octave, so ReadNote can go on with '>' or ':'. The letter and one
// octave digit are required, the accidental is not.
double SoundParser::ReadPitch(const Token& token, size_t& pos) const {
  const std::string_view text = token.text;
  const int column = token.column + static_cast<int>(pos);
  const int semitone = pos < text.size() ? LetterSemitone(text[pos]) : -1;
  if (semitone < 0) {
    Fail(column,
         "expected a note such as C4, F#3 or Bb5, or r for a rest, in '" + std::string(text) + "'");
  }
  ++pos;
  int accidental = 0;
  if (pos < text.size() && (text[pos] == '#' || text[pos] == 'b')) {
    accidental = text[pos] == '#' ? 1 : -1;
    ++pos;
  }
  if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') {
    Fail(column, "note '" + std::string(text.substr(0, pos)) + "' needs an octave, e.g. " +
                     std::string(text.substr(0, pos)) + "4");
  }
  const int octave = text[pos] - '0';
  // A second digit is caught here, so C10 is refused as a bad octave rather than read as C1
  // followed by a stray 0.
  if (octave > kMaxOctave ||
      (pos + 1 < text.size() && text[pos + 1] >= '0' && text[pos + 1] <= '9')) {
    Fail(token.column + static_cast<int>(pos), "octave must be 0 to 8");
  }
  ++pos;
  // A4 gives (4 + 1) * 12 + 9 = 69. Accidentals may cross the octave: Cb4 is 59, the same pitch as
  // B3.
  return static_cast<double>((octave + 1) * 12 + semitone + accidental);
}

double SoundParser::ReadBeats(const Token& token, size_t pos) const {
  const std::string_view text = token.text.substr(pos);
  const int column = token.column + static_cast<int>(pos);
  const char* begin = text.data();
  const char* end = begin + text.size();
  double beats = 0.0;
  auto [ptr, ec] = std::from_chars(begin, end, beats);
  if (ec == std::errc() && ptr != end && *ptr == '/') {
    // A fraction such as 1/3, which no decimal writes exactly.
    int denominator = 0;
    // The denominator's result replaces ptr and ec, so the one test below covers both forms. 3/2
    // gives 1.5, while 1.5/2 and 1/0 end as invalid_argument.
    const auto [denominatorEnd, denominatorError] = std::from_chars(ptr + 1, end, denominator);
    const bool whole = std::floor(beats) == beats;
    ec = whole && denominator > 0 ? denominatorError : std::errc::invalid_argument;
    ptr = denominatorEnd;
    beats = denominator > 0 ? beats / denominator : 0.0;
  }
  // The isfinite test is needed because from_chars accepts "inf" and "nan".
  if (ec != std::errc() || ptr != end || !std::isfinite(beats) || beats <= 0.0) {
    Fail(column, "bad length '" + std::string(text) +
                     "': expected beats greater than 0, such as 2, 1/2 or 0.25");
  }
  return beats;
}

void SoundParser::Finish() {
  // This check has to come first: CheckLoop takes the front voice of a looping sound, and a file
  // holding only 'loop' has none.
  CheckVoices();
  CheckLoop();
  CheckLength();
}

void SoundParser::CheckVoices() const {
  if (sound_.voices.empty()) FailAt(1, 1, "no notes: a sound needs at least one 'notes' line");
  for (const SoundDescription::Voice& voice : sound_.voices) {
    if (voice.notes.empty()) {
      FailAt(voice.line, voice.column, "voice '" + voice.name + "' has no notes");
    }
  }
}

// A marker alone makes the sound loop, even without a loop line; with a loop line and no marker,
// loopStartBeat stays 0. Only voices that have a marker must agree on its beat, and each is
// compared with the first one found.
void SoundParser::CheckLoop() {
  const SoundDescription::Voice* marked = nullptr;
  for (size_t i = 0; i < sound_.voices.size(); ++i) {
    const SoundDescription::Voice& voice = sound_.voices[i];
    if (!voice.loopBeat) continue;
    const auto [line, column] = loopMarks_[i];
    if (SameBeat(*voice.loopBeat, voice.beats)) {
      FailAt(line, column, "nothing follows the loop marker of voice '" + voice.name + "'");
    }
    if (marked && !SameBeat(*voice.loopBeat, *marked->loopBeat)) {
      FailAt(line, column,
             "loop marker at beat " + Format(*voice.loopBeat) + " does not match voice '" +
                 marked->name + "', which loops at beat " + Format(*marked->loopBeat));
    }
    if (!marked) marked = &voice;
  }
  if (marked) {
    sound_.loops = true;
    sound_.loopStartBeat = *marked->loopBeat;
  }
  if (!sound_.loops) return;
  // Voices that drift apart on every pass are a miscounted bar, not a choice.
  const SoundDescription::Voice& first = sound_.voices.front();
  for (const SoundDescription::Voice& voice : sound_.voices) {
    if (!SameBeat(voice.beats, first.beats)) {
      FailAt(voice.line, voice.column,
             "voice '" + voice.name + "' lasts " + Format(voice.beats) + " beats but voice '" +
                 first.name + "' lasts " + Format(first.beats) +
                 ": the voices of a looping sound must end together");
    }
  }
}

// The tempo is final by now, so beats can become seconds: at tempo 120 a note that starts at beat
// 6 and lasts 2 ends at 4 seconds. The message points to the first note, in voice order, that ends
// too late.
void SoundParser::CheckLength() const {
  const double secondsPerBeat = sound_.SecondsPerBeat();
  for (const SoundDescription::Voice& voice : sound_.voices) {
    for (const SoundDescription::Note& note : voice.notes) {
      const double endSeconds = (note.startBeat + note.beats) * secondsPerBeat;
      if (endSeconds > kMaxSeconds) {
        FailAt(
            note.line, note.column,
            "the sound would last past " + Format(kMaxSeconds) + " seconds, the longest allowed");
      }
    }
  }
}

SoundDescription::Voice& SoundParser::CurrentVoice() { return sound_.voices.back(); }

// The directive word itself is not counted. Callers index tokens on the strength of this check, so
// it must run before they touch tokens[1].
void SoundParser::ExpectArgs(const Tokens& tokens, size_t least, size_t most) const {
  const Token& word = tokens.front();
  const size_t given = tokens.size() - 1;
  if (given < least) {
    Fail(word.column, "'" + std::string(word.text) + "' needs " + std::to_string(least) +
                          (least == 1 ? " value" : " values"));
  }
  if (given > most) {
    Fail(tokens[most + 1].column, "unexpected '" + std::string(tokens[most + 1].text) +
                                      "' after '" + std::string(word.text) + "'");
  }
}

// seenLine belongs to one directive and remembers where it first stood, so the message for a
// repeat can name that line.
void SoundParser::ExpectOnce(const Token& directive, std::optional<int>& seenLine) {
  if (seenLine) {
    Fail(directive.column, "'" + std::string(directive.text) + "' is already set on line " +
                               std::to_string(*seenLine));
  }
  seenLine = line_;
}

double SoundParser::ParseNumber(const Token& token, double lo, double hi) const {
  double value = 0.0;
  const char* end = token.text.data() + token.text.size();
  const auto [ptr, ec] = std::from_chars(token.text.data(), end, value);
  // The range test is negated so that NaN, for which both comparisons are false, is refused; ptr
  // != end refuses trailing text, as in 0.5x.
  if (ec != std::errc() || ptr != end || !(value >= lo && value <= hi)) {
    Fail(token.column, "expected a number from " + Format(lo) + " to " + Format(hi) + ", got '" +
                           std::string(token.text) + "'");
  }
  return value;
}

// For errors in the line being read; the checks run by Finish pass a position to FailAt instead.
void SoundParser::Fail(int column, const std::string& message) const {
  FailAt(line_, column, message);
}

void SoundParser::FailAt(int line, int column, const std::string& message) const {
  throw LoadError(fileName_ + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " +
                  message);
}

}  // namespace sky
