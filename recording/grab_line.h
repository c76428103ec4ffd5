// A recording's grab lines played on a scene: the one reading of `grab`,
// `pull`, `letgo` and `grabspring` that the studio's replay and quivel-lab
// (--input) share, so that both hold the same masses at the same ticks.
#pragma once

struct RecordingItem;
class SceneState;

// Plays one grab line on the scene's grabs. False when the line cannot be
// played on this ball: a grab of a mass that is no outer mass of it, a slot
// out of range, or an item that is no grab line at all.
bool playGrabLine(const RecordingItem& item, SceneState& scene);
