/*
 * Scrolls two text columns by rewriting their text from a chosen entry on. Update compares the
 * columns with the text last shown; a difference means a new list, which it splits into entries
 * and positions. Drags then go through ScrollTo to Show, which records what it writes, so the next
 * Update does not take a scrolled column for a new list.
 */
#include "services/board_scroll.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/input/input.h"
#include "platform/scene/engine.h"
#include "platform/ui/screen_rect.h"
#include "platform/ui/text.h"
#include "services/ranking_controller.h"

namespace sky {

namespace {

// A board's column, one entry per row: each entry is followed by three line breaks.
std::vector<std::string> Entries(const std::string& column) {
  std::vector<std::string> out;
  const std::string end = RankingController::kEntryEnd;
  // "A", end, "B", end gives two entries: after the last end the position equals the size, so no
  // empty entry follows. Text without a closing end still counts as one.
  for (size_t at = 0; at < column.size();) {
    const size_t next = column.find(end, at);
    if (next == std::string::npos) {
      out.push_back(column.substr(at));
      break;
    }
    out.push_back(column.substr(at, next - at));
    at = next + end.size();
  }
  return out;
}

std::string Joined(const std::vector<std::string>& entries, size_t from) {
  std::string out;
  for (size_t i = from; i < entries.size(); ++i) out += entries[i] + RankingController::kEntryEnd;
  return out;
}

// An entry is three lines; the pixel font's line is about 1.45 times its size.
constexpr float kLinesPerEntry = 3.0f;
constexpr float kLineHeight = 1.45f;

}  // namespace

void BoardScroll::Describe(Fields& f) {
  f.Object("namesObj", namesObj);
  f.Object("scoresObj", scoresObj);
  f.Object("rankObj", rankObj);
}

void BoardScroll::Start() {
  names_ = namesObj ? namesObj->GetPart<Text>() : nullptr;
  scores_ = scoresObj ? scoresObj->GetPart<Text>() : nullptr;
}

float BoardScroll::EntryPixels() const {
  if (!names_ || !namesObj->GetPart<ScreenRect>()) return 1.0f;
  const PixelRect box = ScreenRect::Resolve(*namesObj, GetEngine().Config().screen);
  const float scale = box.h / std::max(1.0f, namesObj->GetPart<ScreenRect>()->Size().y);
  return std::max(1.0f, kLinesPerEntry * kLineHeight * names_->Size() * scale);
}

int BoardScroll::Visible() const {
  if (!namesObj || !namesObj->GetPart<ScreenRect>()) return 1;
  const PixelRect box = ScreenRect::Resolve(*namesObj, GetEngine().Config().screen);
  return std::max(1, static_cast<int>(box.h / EntryPixels()));
}

void BoardScroll::ScrollTo(int first) {
  const int last = std::max(0, static_cast<int>(nameEntries_.size()) - 1);
  first = std::clamp(first, 0, last);
  // Also protects Show, which uses names_ unchecked: without names_ the list stays empty, the
  // clamp gives 0, and first_ is still 0.
  if (first == first_) return;
  first_ = first;
  Show();
}

void BoardScroll::Show() {
  shownNames_ = Joined(nameEntries_, static_cast<size_t>(first_));
  shownScores_ = Joined(scoreEntries_, std::min(scoreEntries_.size(), static_cast<size_t>(first_)));
  names_->SetValue(shownNames_);
  if (scores_) scores_->SetValue(shownScores_);
}

void BoardScroll::Update() {
  if (!names_) return;
  // A new list from RankingController: shown from the top, or around the own entry.
  if (names_->Value() != shownNames_ || (scores_ && scores_->Value() != shownScores_)) {
    nameEntries_ = Entries(names_->Value());
    scoreEntries_ = scores_ ? Entries(scores_->Value()) : std::vector<std::string>{};
    shownNames_ = names_->Value();
    shownScores_ = scores_ ? scores_->Value() : "";
    first_ = 0;
    const int own = rankObj && rankObj->GetPart<Text>() ? std::atoi(rankObj->GetPart<Text>()->Value().c_str()) : 0;
    // Ranks count from 1, entries from 0. Rank 30 with 7 visible gives 30 - 1 - 3 = 26, which puts
    // the own entry in the middle. A rank beyond the list, or a text that atoi reads as 0, leaves
    // the top in view.
    if (own > Visible() && own <= static_cast<int>(nameEntries_.size())) ScrollTo(own - 1 - Visible() / 2);
  }
  Input& in = GetInput();
  const Vector2 at = in.PointerPosition();
  if (in.PointerPressed()) {
    const PixelRect box = ScreenRect::Resolve(*namesObj, GetEngine().Config().screen);
    dragging_ = box.Contains(at) || (scoresObj && scoresObj->GetPart<ScreenRect>() &&
                                     ScreenRect::Resolve(*scoresObj, GetEngine().Config().screen).Contains(at));
    dragFrom_ = at.y;
    // Drags are measured from the press, not from the previous frame, so rounding to whole entries
    // does not add up and dragging back restores the starting entry.
    firstAtPress_ = first_;
  }
  if (dragging_ && in.PointerHeld()) {
    // Origin at the bottom: a drag upwards brings later entries up.
    ScrollTo(firstAtPress_ + static_cast<int>(std::lround((at.y - dragFrom_) / EntryPixels())));
  }
  if (in.PointerReleased() || !in.PointerHeld()) dragging_ = false;
}

}  // namespace sky
