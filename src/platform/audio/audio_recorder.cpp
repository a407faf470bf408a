/*
 * Keeps one-shots as a growing list and loops as a map by source, so a stopped loop leaves no
 * trace.
 */
#include "platform/audio/audio_recorder.h"

namespace sky {

void AudioRecorder::PlayOneShot(const AudioClip& clip, float volume, double time) {
  plays_.push_back({time, clip.name, volume});
}

void AudioRecorder::PlayLoop(int sourceId, const AudioClip& clip, float volume, double) {
  loops_[sourceId] = {clip.name, volume};
}

void AudioRecorder::SetLoopVolume(int sourceId, float volume) {
  // Looked up with find, because operator[] would add a nameless loop for an unknown source.
  auto it = loops_.find(sourceId);
  if (it != loops_.end()) it->second.volume = volume;
}

void AudioRecorder::StopLoop(int sourceId) { loops_.erase(sourceId); }

}  // namespace sky
