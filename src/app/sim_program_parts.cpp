/*
 * Fills a SimParts with the in-process store's factory and a function that, when a run calls it,
 * copies the shots into requests for a new FrameShot.
 */
#include "app/sim_program_parts.h"

#include "app/in_process_store.h"
#include "platform/sdl/frame_shot.h"

namespace sky {

SimParts SimProgramParts() {
  SimParts parts;
  parts.localStore = InProcessStore::Factory();
  parts.shots = [](const std::vector<SimOptions::Shot>& shots, Vector2 screen, const std::filesystem::path& assets) {
    std::vector<FrameShot::Request> requests;
    for (const auto& shot : shots) requests.push_back({shot.time, shot.file});
    return std::make_unique<FrameShot>(std::move(requests), screen, assets);
  };
  return parts;
}

}  // namespace sky
