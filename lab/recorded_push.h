// RecordedPush: a push recorded by quivel-studio (F9), run through the
// program's own step in place of the scripted one, so quivel-lab measures a
// push made by hand.
//
// Each recorded tick is a tick of the scene: the key and button events that
// came before it go through quivel's key table, then the sphere steps and
// the controlled object is steered with the tick's mouse motion. The run
// starts from the recording's start: a fresh ball of its configuration,
// rand() seeded with its seed, the keypad and roll state and the controlled
// object as they stood. Where the recording holds a hash of the ball, the
// run's ball must match it bit for bit, so what is measured is the push the
// studio showed.
//
// The studio's own control of time has no place in a push the lab measures:
// a recording that pauses, steps one tick, resets, or reloads is refused.
#pragma once

#include <string>

#include "lab/push_run.h"

struct Recording;
class LatticeModes;
class SceneState;

// Reads FILE as a recording (recording/recording.h). False with a one-line
// reason when it cannot be opened, is no recording, or uses the studio's
// keys of time (P, O, R), a reload, or starts paused.
bool readRecordedPush(const std::string& path, Recording& recording, std::string& error);

// Runs the recording on the scene's ball, freshly built from its
// configuration, from the recording's start, and samples every tick as
// runPush does. False with the first tick whose hash differs when the ball
// parts from the recorded one.
bool runRecordedPush(SceneState& scene, const LatticeModes& modes, const Recording& recording,
                     PushRun& run, std::string& error);
