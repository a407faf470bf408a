#pragma once
#include <string>
#include <vector>

#include "platform/scene/component.h"

namespace sky {

class Text;

// Lets the full board be dragged like a phone's list: a drag on the board moves its names and
// scores columns by whole entries, and when the board is filled the player's own entry, if it
// lies beyond the first screen, is brought into view. The columns' texts stay whatever
// RankingController last set (each text it sets becomes the list); the board shows them from the
// entry the drag reached.
class BoardScroll : public Component {
 public:
  void Describe(Fields& f) override;
  void Start() override;
  void Update() override;

  // The first entry shown (0: the top of the board).
  int FirstShown() const { return first_; }
  void ScrollTo(int first);

 private:
  // Entries that fit the names column, and one entry's height in screen pixels.
  int Visible() const;
  float EntryPixels() const;
  void Show();

  SceneObject* namesObj = nullptr;
  SceneObject* scoresObj = nullptr;
  SceneObject* rankObj = nullptr;  // the own rank, as RankingController shows it

  Text* names_ = nullptr;
  Text* scores_ = nullptr;
  std::vector<std::string> nameEntries_, scoreEntries_;
  std::string shownNames_, shownScores_;
  int first_ = 0;
  bool dragging_ = false;
  float dragFrom_ = 0.0f;
  int firstAtPress_ = 0;
};

}  // namespace sky
