/*
 * Filters contacts by the player tag, then changes the body of the parent object; without a parent
 * or its body, nothing happens.
 */
#include "climb/eagle_sensor.h"

#include "platform/physics/body.h"
#include "platform/physics/contact.h"
#include "shell/names.h"

namespace sky {

void EagleSensor::OnCollisionEnter(const Contact& contact) {
  if (!contact.other || !contact.other->CompareTag(names::kPlayerTag)) return;
  SceneObject* eagle = Object().Parent();
  if (eagle && eagle->GetPart<Body>()) eagle->GetPart<Body>()->SetType(BodyType::Dynamic);
}

}  // namespace sky
