// SPDX-License-Identifier: GPL-3.0-or-later
// Sound files: WAV feedback, click and intro sounds played through the
// program's audio output. A file is read whole at its first play and
// converted to the output's rate. Two ways of playing: cached players, one per
// file name, rewound and restarted (frequent short sounds); and one-shot
// players, freed by a reaper thread shortly after they end. One volume in
// percent applies to all. What the players share is the audio module's
// (TSoundFiles, AudioModule().Sounds()).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/NonCopyable.h"

// The sound-file players' shared state: every player (the audio thread mixes
// them), the cached and one-shot players, the volume and the reaper thread.
// The audio module owns the program's; its stop calls Shutdown.
class TSoundFiles : private TNonCopyable {
 public:
  TSoundFiles();
  ~TSoundFiles();

  // Stops every player, frees the cached and one-shot ones, ends the reaper.
  void Shutdown();

  struct TState;  // AUUtils.cpp
  TState& State() { return *state_; }

 private:
  std::unique_ptr<TState> state_;
};

class TAudioFile : private TNonCopyable {
 public:
  explicit TAudioFile(const std::string& fileName);
  ~TAudioFile();

  // From the start, at the current sound-file volume; loads the file first
  // when needed. False (and not playing) when it can't be read.
  bool Play();
  void Stop();
  bool Open();
  void Close();
  // Percent, clamped to 100.
  void SetVolume(uint8_t volume);
  void SetFileName(const std::string& name);
  const std::string& FileName() const { return fileName_; }
  bool Playing() const { return playing_.load(); }
  bool Loaded() const { return loaded_; }
  float Gain() const { return gain_.load(); }
  int64_t Frames() const { return int64_t(data_.size() / 2); }

 private:
  friend struct TPlayerMixer;
  std::string fileName_;
  std::vector<float> data_;  // interleaved stereo at the output's rate
  size_t pos_ = 0;           // next frame
  bool loaded_ = false;
  std::atomic<float> gain_{0.5f};
  std::atomic<bool> playing_{false};
};

// Values up to 100 are percent; larger ones a 0..65535 scale.
void SetWaveVolume(uint16_t volume);
uint8_t GetWaveVolume();

bool PlayCachedSound(const std::string& fileName);
// An empty name stops every sound and frees the one-shot players; cached
// players and players that others hold are stopped, never freed.
bool PlayOneShotSound(const std::string& fileName);

// Stops every player, frees the cached ones, ends the reaper: the audio
// module's sounds' Shutdown.
void ShutdownSounds();

int CachedPlayerCount();
int OneShotPlayerCount();
int PlayerCount();  // every existing player
