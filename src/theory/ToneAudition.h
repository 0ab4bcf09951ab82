// SPDX-License-Identifier: GPL-3.0-or-later
// How the screen instruments and their editors sound a tone without knowing
// the MIDI output: the audio layer (or a test) installs an implementation.
#pragma once

class IToneAudition {
 public:
  virtual ~IToneAudition() = default;
  // Queues Pitch for DurationMs on the guitar sound's channel with its
  // velocity. StopFirst stops what plays before; StartPlayback starts the
  // queue after this tone (a run of tones passes it on the last one only).
  virtual void QueueNote(int Pitch, int DurationMs, bool StopFirst, bool StartPlayback) = 0;
};

void SetToneAudition(IToneAudition* Audition);
