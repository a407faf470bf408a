/*
 * Start measures the box's vertical extent once; each Update then compares the stored top with the
 * camera's top edge and resizes the box upwards only.
 */
#include "climb/column_wall.h"

#include "platform/scene/scene_object.h"
#include "platform/gfx/camera.h"
#include "platform/physics/box.h"
#include "shell/names.h"

namespace sky {

void ColumnWall::Start() {
  if (!Object().GetPart<Box>()) {
    Log("ColumnWall on " + Object().Path() + " has no box to stand with");
    // view_ stays null here, so Update returns before GrowTo can dereference the absent box.
    return;
  }
  view_ = FindWithTag(names::kMainCameraTag);
  const float half = Object().GetPart<Box>()->Size().y * 0.5f;
  foot_ = Object().Position().y - half;
  top_ = Object().Position().y + half;
  Update();
}

void ColumnWall::Update() {
  if (!view_ || !view_->GetPart<Camera>()) return;  // a scene without a view has nothing to follow
  const float reach = ViewTop() + kHeadroom;
  // With the view's top at 10, reach is 30; a lower wall top jumps to 230.
  if (top_ < reach) GrowTo(reach + kStretch);
}

float ColumnWall::ViewTop() const {
  return view_->Position().y + view_->GetPart<Camera>()->Height() * 0.5f;
}

void ColumnWall::GrowTo(float top) {
  Box& box = *Object().GetPart<Box>();
  top_ = top;
  box.SetSize({box.Size().x, top_ - foot_});
  // The box is centred on the object, so the midpoint keeps the foot fixed while the height
  // changes.
  Object().SetPosition({Object().Position().x, (foot_ + top_) * 0.5f});
}

}  // namespace sky
