#pragma once

namespace sky {

// What every kind of part of a SceneObject is (a sprite, a body, a text...): its object owns it
// and frees it through this base. Each kind's class names its PartKind as `static const
// PartKind kKind` and defines it in its own file.
class Part {
 public:
  virtual ~Part() = default;
};

}  // namespace sky
