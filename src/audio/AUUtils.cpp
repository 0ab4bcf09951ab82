// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/AUUtils.h"

#include "audio/AudioModule.h"
#include "audio/platform/AudioOutput.h"
#include "audio/platform/NullAudioRenderer.h"

#include <QString>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <sys/stat.h>

namespace {
// True only for a non-empty path naming a regular file, so a missing path or a directory never
// gets a player.
bool FileExists(const std::string& p) {
  struct stat st {};
  return !p.empty() && stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Lower-cased through QString, so "Click.WAV" and "click.wav" share one cached player, which keeps
// the spelling it was first made with.
std::string CacheKey(const std::string& name) { return QString::fromStdString(name).toLower().toStdString(); }

// Fills `out` with interleaved stereo at `outRate`. On any false return `out` is left untouched,
// because it is only assigned once a read has succeeded.
bool LoadWave(const std::string& path, int outRate, std::vector<float>& out) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return false;
  const bool sane = info.channels >= 1 && info.channels <= 16 && info.samplerate >= 1000 &&
                    info.samplerate <= 384000 && info.frames > 0 && info.frames < int64_t(1) << 26;
  if (!sane) {
    sf_close(f);
    return false;
  }
  // Read in pieces: the header's frame count is a claim, and a short damaged
  // file must not make us allocate what it claims.
  constexpr sf_count_t kPiece = 1 << 16;
  std::vector<float> raw;
  sf_count_t got = 0;
  // A short read leaves zeroed frames past `got` at the end of `raw`. Only the first `got` frames
  // are used below.
  while (got < info.frames) {
    const sf_count_t want = std::min(kPiece, info.frames - got);
    raw.resize(size_t(got + want) * size_t(info.channels));
    const sf_count_t n = sf_readf_float(f, raw.data() + size_t(got) * size_t(info.channels), want);
    if (n <= 0) break;
    got += n;
  }
  sf_close(f);
  if (got <= 0) return false;
  // Program sounds are short: at most about six minutes at the output rate.
  const double seconds = double(got) / info.samplerate;
  // The cap is 2^24 output frames. At 48000 Hz that is about 349.5 s, and `got` is cut to the
  // matching number of source frames.
  if (seconds * outRate > double(1 << 24)) got = sf_count_t(double(1 << 24) / outRate * info.samplerate);
  const int ch = info.channels;
  // Resample (linear) into stereo at the output's rate.
  const double step = double(info.samplerate) / outRate;
  // Example: 44100 frames at 44100 Hz to 48000 Hz gives step 0.91875 and floor(44099 / 0.91875) +
  // 1 = 47999 frames. The last one reads from 44098.9, which stays within `got`.
  const auto outFrames = size_t(std::floor(double(got - 1) / step)) + 1;
  out.assign(outFrames * 2, 0.0f);
  for (size_t i = 0; i < outFrames; ++i) {
    const double src = double(i) * step;
    const auto a = size_t(src);
    // `b` is clamped so the last output frame never reads past the final source frame. With `got`
    // = 1, `a` and `b` are both 0.
    const size_t b = std::min(a + 1, size_t(got - 1));
    const float t = float(src - double(a));
    for (int c = 0; c < 2; ++c) {
      // A mono source feeds both channels. Channels beyond the second are dropped.
      const int sc = std::min(c, ch - 1);
      const float va = raw[a * size_t(ch) + size_t(sc)], vb = raw[b * size_t(ch) + size_t(sc)];
      out[i * 2 + size_t(c)] = va + (vb - va) * t;
    }
  }
  return true;
}

}  // namespace

// Frees the one-shot players that have ended, every 100 ms while there are
// any.
class TSoundReaper {
 public:
  explicit TSoundReaper(TSoundFiles::TState& state) : state_(state) {}
  ~TSoundReaper() { Stop(); }
  // Joining before the assignment is required: assigning to a std::thread that is still joinable
  // terminates the program. `quit_` is reset, so a Kick after Stop starts a new run.
  void Kick() {
    RegisterAudioShutdownAtExit();
    std::lock_guard<std::mutex> g(lock_);
    if (running_) return;
    if (thread_.joinable()) thread_.join();  // an earlier run that has ended
    running_ = true;
    quit_ = false;
    thread_ = std::thread([this] { Run(); });
  }
  // Stop takes `lock_` only around the flag, so the reaper can take `lock_` on its way out while
  // Stop waits in join.
  void Stop() {
    {
      std::lock_guard<std::mutex> g(lock_);
      quit_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> g(lock_);
    running_ = false;
  }

 private:
  // Each pass waits up to 100 ms for `quit_`, then moves the ended one-shots out under the list
  // lock. They are destroyed only after that lock is released, since a player's destructor takes
  // PlayersLock.
  void Run() {
    for (;;) {
      {
        std::unique_lock<std::mutex> l(lock_);
        if (wake_.wait_for(l, std::chrono::milliseconds(100), [&] { return quit_; })) {
          running_ = false;
          return;
        }
      }
      std::vector<std::unique_ptr<TAudioFile>> finished;
      bool empty;
      {
        std::lock_guard<std::mutex> g(ListLock());
        auto& oneShots = OneShots();
        // While a stop-all is in force, nothing is reaped on this pass.
        if (!StopAll())
          for (size_t i = oneShots.size(); i-- > 0;)
            if (!oneShots[i]->Playing()) {
              finished.push_back(std::move(oneShots[i]));
              oneShots.erase(oneShots.begin() + long(i));
            }
        empty = oneShots.empty();
        if (empty) {
          std::lock_guard<std::mutex> g2(lock_);
          running_ = false;  // under the list lock: a new one-shot kicks a new run
        }
      }
      // The ended players are destroyed here, outside both locks.
      finished.clear();
      if (empty) return;
    }
  }
  // The state's parts (defined below, once the state is complete).
  std::mutex& ListLock();
  std::vector<std::unique_ptr<TAudioFile>>& OneShots();
  bool StopAll() const;

  TSoundFiles::TState& state_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::thread thread_;
  bool running_ = false;
  bool quit_ = false;
};

struct TPlayerMixer;

struct TSoundFiles::TState {
  // Percent, 0..100 (SetWaveVolume). Each Play reads it, so a change applies from the next play
  // on.
  std::atomic<uint8_t> WaveVolume{10};
  std::atomic<bool> StopAllSounds{false};
  // Guards the player list and every player's position and data while the
  // audio thread mixes. Never held while a player is destroyed.
  std::mutex PlayersLock;
  // Raw pointers: each TAudioFile adds itself in its constructor and removes itself in its
  // destructor. The list therefore holds every live player, including ones held outside the cache
  // and the one-shot list.
  std::vector<TAudioFile*> AllPlayers;
  // Main thread and reaper: the cache and the one-shot list.
  std::mutex ListLock;
  std::map<std::string, std::unique_ptr<TAudioFile>> Cache;  // key: lower-case name
  std::vector<std::unique_ptr<TAudioFile>> OneShots;
  // Mixed by the audio thread from the first player's opening on; the
  // output keeps it for the run.
  std::once_flag MixerMade;
  std::unique_ptr<TPlayerMixer> Mixer;
  // Last: stopped (joined) before the lists it reads go.
  TSoundReaper Reaper{*this};
};

std::mutex& TSoundReaper::ListLock() { return state_.ListLock; }
std::vector<std::unique_ptr<TAudioFile>>& TSoundReaper::OneShots() { return state_.OneShots; }
bool TSoundReaper::StopAll() const { return state_.StopAllSounds; }

namespace {
// The program's sound-file state (the audio module's).
TSoundFiles::TState& ProgramSounds() { return AudioModule().Sounds().State(); }
}  // namespace

// Adds every playing player into the output's interleaved stereo buffer, scaled by its gain, and
// advances its position. Marking an ended player not playing is what the reaper's Playing() check
// sees.
struct TPlayerMixer final : TNullAudioRenderer {
  explicit TPlayerMixer(TSoundFiles::TState& state) : state_(state) {}
  void RenderAdd(float* out, int frames) override {
    std::lock_guard<std::mutex> g(state_.PlayersLock);
    if (state_.StopAllSounds) return;
    for (TAudioFile* p : state_.AllPlayers) {
      if (!p->playing_) continue;
      const float gain = p->gain_;
      const size_t total = p->data_.size() / 2;
      // `pos_` is clamped to `total`, so a player already at its end adds nothing. Example: frames
      // 512, total 1000, pos 800 gives n = 200, and the player then stops.
      const size_t n = std::min(size_t(frames), total - std::min(p->pos_, total));
      const float* src = p->data_.data() + p->pos_ * 2;
      for (size_t i = 0; i < n * 2; ++i) out[i] += src[i] * gain;
      p->pos_ += n;
      if (p->pos_ >= total) p->playing_ = false;  // the sound has ended
    }
  }
  TSoundFiles::TState& state_;
};

TSoundFiles::TSoundFiles() : state_(std::make_unique<TState>()) {}
// The mixer is removed after Shutdown, so the output no longer calls into this state once it goes.
TSoundFiles::~TSoundFiles() {
  Shutdown();
  if (state_->Mixer) TAudioOutput::Instance().RemoveRenderer(state_->Mixer.get());
}

namespace {
// Runs at most once for the program's sound state: it makes the mixer, starts the output and adds
// the mixer to it.
void EnsureMixer() {
  TSoundFiles::TState& s = ProgramSounds();
  std::call_once(s.MixerMade, [&s] {
    s.Mixer = std::make_unique<TPlayerMixer>(s);
    TAudioOutput::Instance().Start();
    TAudioOutput::Instance().AddRenderer(s.Mixer.get());
  });
}
}  // namespace

TAudioFile::TAudioFile(const std::string& fileName) : fileName_(fileName) {
  std::lock_guard<std::mutex> g(ProgramSounds().PlayersLock);
  ProgramSounds().AllPlayers.push_back(this);
}

// Unregistering under PlayersLock means the audio thread never mixes a player that is being freed.
TAudioFile::~TAudioFile() {
  std::lock_guard<std::mutex> g(ProgramSounds().PlayersLock);
  std::erase(ProgramSounds().AllPlayers, this);
}

// EnsureMixer runs first, so the output has been started before its rate is read. The file is
// decoded outside PlayersLock, and only the move into `data_` happens under it.
bool TAudioFile::Open() {
  EnsureMixer();
  std::vector<float> data;
  if (!LoadWave(fileName_, TAudioOutput::Instance().SampleRate(), data)) return false;
  std::lock_guard<std::mutex> g(ProgramSounds().PlayersLock);
  data_ = std::move(data);
  pos_ = 0;
  loaded_ = true;
  return true;
}

void TAudioFile::Close() {
  std::lock_guard<std::mutex> g(ProgramSounds().PlayersLock);
  playing_ = false;
  data_.clear();
  data_.shrink_to_fit();
  pos_ = 0;
  loaded_ = false;
}

// Every play rewinds to frame 0. A player that was closed (no data loaded) is reopened first.
bool TAudioFile::Play() {
  if (!loaded_ && !Open()) {
    playing_ = false;
    return false;
  }
  SetVolume(ProgramSounds().WaveVolume);
  {
    std::lock_guard<std::mutex> g(ProgramSounds().PlayersLock);
    pos_ = 0;
    playing_ = !data_.empty();
  }
  if (playing_) TAudioOutput::Instance().Wake();  // an output paused while silent runs again
  return playing_;
}

void TAudioFile::Stop() { playing_ = false; }

// Example: 150 gives gain 1.0, and 50 gives 0.5.
void TAudioFile::SetVolume(uint8_t volume) { gain_ = float(std::min<int>(volume, 100)) / 100.0f; }

// Only a different name drops the loaded sound; the same name keeps it.
void TAudioFile::SetFileName(const std::string& name) {
  if (name != fileName_) Close();
  fileName_ = name;
}

// Example: 32768 gives lround(50.0008) = 50, and 101 gives lround(0.154) = 0.
void SetWaveVolume(uint16_t volume) {
  ProgramSounds().WaveVolume =
      volume <= 100 ? uint8_t(volume) : uint8_t(std::lround(volume / 65535.0 * 100.0));
}

uint8_t GetWaveVolume() { return ProgramSounds().WaveVolume; }

// Lock order is ListLock then PlayersLock, through Play, as in the other functions here. `failed`
// lives outside the locked block, so a freed player is destroyed after ListLock is released.
// Trace: a cached player that fails is erased, and the second pass builds a fresh one. A fresh
// player that fails sets `attempt` to 1, which ends the loop.
bool PlayCachedSound(const std::string& fileName) {
  TSoundFiles::TState& s = ProgramSounds();
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::unique_ptr<TAudioFile> failed;
    {
      std::lock_guard<std::mutex> g(s.ListLock);
      const std::string key = CacheKey(fileName);
      auto it = s.Cache.find(key);
      bool fresh = false;
      if (it == s.Cache.end()) {
        if (!FileExists(fileName)) return false;
        it = s.Cache.emplace(key, std::make_unique<TAudioFile>(fileName)).first;
        fresh = true;
      }
      // Playing lifts an earlier stop-all, so the mixer and the reaper resume.
      s.StopAllSounds = false;
      if (it->second->Play()) return true;
      // A player that fails is freed; an old one gets one fresh try.
      failed = std::move(it->second);
      s.Cache.erase(it);
      if (fresh) attempt = 1;
    }
  }
  return false;
}

bool PlayOneShotSound(const std::string& fileName) {
  TSoundFiles::TState& s = ProgramSounds();
  if (fileName.empty()) {
    std::vector<std::unique_ptr<TAudioFile>> freed;
    {
      std::lock_guard<std::mutex> g(s.ListLock);
      s.StopAllSounds = true;
      {
        std::lock_guard<std::mutex> g2(s.PlayersLock);
        auto& all = s.AllPlayers;
        // Stop only clears each player's playing flag; cached players stay cached.
        for (auto it = all.rbegin(); it != all.rend(); ++it) (*it)->Stop();
      }
      freed.swap(s.OneShots);
    }
    return true;  // the one-shot players are freed here, outside the locks
  }
  if (!FileExists(fileName)) return false;
  bool ok;
  {
    std::lock_guard<std::mutex> g(s.ListLock);
    s.StopAllSounds = false;
    // The player is kept even when Play fails. It is not playing, so the reaper frees it on its
    // next pass.
    s.OneShots.push_back(std::make_unique<TAudioFile>(fileName));
    ok = s.OneShots.back()->Play();
  }
  s.Reaper.Kick();
  return ok;
}

// The reaper is stopped first, so it no longer touches the lists. The swapped-out players are
// destroyed when this function returns, outside both locks, while players held elsewhere are only
// stopped.
void TSoundFiles::Shutdown() {
  TState& s = *state_;
  s.Reaper.Stop();
  std::map<std::string, std::unique_ptr<TAudioFile>> cache;
  std::vector<std::unique_ptr<TAudioFile>> oneShots;
  {
    std::lock_guard<std::mutex> g(s.ListLock);
    {
      std::lock_guard<std::mutex> g2(s.PlayersLock);
      for (TAudioFile* p : s.AllPlayers) p->Stop();
    }
    cache.swap(s.Cache);
    oneShots.swap(s.OneShots);
  }
}

void ShutdownSounds() { AudioModule().Sounds().Shutdown(); }

int CachedPlayerCount() {
  std::lock_guard<std::mutex> g(ProgramSounds().ListLock);
  return int(ProgramSounds().Cache.size());
}

int OneShotPlayerCount() {
  std::lock_guard<std::mutex> g(ProgramSounds().ListLock);
  return int(ProgramSounds().OneShots.size());
}

// Counted under PlayersLock, so this reflects every live TAudioFile, not only the cached and
// one-shot ones.
int PlayerCount() {
  std::lock_guard<std::mutex> g(ProgramSounds().PlayersLock);
  return int(ProgramSounds().AllPlayers.size());
}
