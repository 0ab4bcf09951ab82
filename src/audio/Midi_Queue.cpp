// SPDX-License-Identifier: GPL-3.0-or-later
// Turning tones, notes and rhythm notes into sequencer events.
#include "audio/Midi.h"

#include "data/DataAxs_Records.h"
#include "data/Seams.h"
#include "theory/ChordUtils.h"
#include "theory/NoteUtils.h"

#include <algorithm>

namespace {
// Packs a short MIDI message into one value, with the status in the low byte and then the two data
// bytes, each masked to 8 bits. For example, status 0x91, pitch 60 and velocity 100 give 0x643C91.
constexpr int32_t MidiValue(int status, int data1, int data2) {
  return int32_t(status & 0xFF) | int32_t(data1 & 0xFF) << 8 | int32_t(data2 & 0xFF) << 16;
}

// Progression k of the built-in item library, voiced around refPitch in
// C major with progression voicing 2 and a bass tone.
bool LibraryTestChord(int progression, int refPitch, std::vector<tNoteEx>& tones,
                      std::vector<int>& stepStart) {
  const TToneDataV5& library = DefaultItemLibrary();
  // Progressions are numbered from 1, so progression k reads entry k-1 of both Defs and Count.
  if (progression < 1 || progression > kLibraryItems) return false;
  const tBasicChord& def = library.Progressions.Defs[progression - 1];
  const int n = library.Progressions.Count[progression - 1];
  if (n < 1 || n > kMaxVoicingSteps) return false;
  std::vector<tNoteEx> steps(static_cast<size_t>(n));
  for (int j = 0; j < n; ++j) {
    tNoteEx& s = steps[size_t(j)];
    s.Note.Tone = def[size_t(j)].Tone;
    s.Note.ChordType = def[size_t(j)].ChordType;
    s.Letter = int8_t(ToneLetter(def[size_t(j)]));
    s.Step = s.Letter;
    s.Note.Spelling = int8_t(SpellInKey(s, 0, 0, false));
    s.EndMark = 1;
  }
  // Tones starts as 37 empty entries for BuildVoicing to fill. start[j] is where step j's tones
  // begin, so start[n] is the count kept by the resize below.
  tones.assign(37, tNoteEx{});
  std::vector<int32_t> start(static_cast<size_t>(n) + 1);
  try {
    // A voicing that throws is turned into a false result, and PlayTestChord then plays nothing.
    BuildVoicing(steps, n, refPitch, 0, 0, 2, true, false, ChordTypeTableOf(library), tones, start);
  } catch (const std::exception&) {
    return false;
  }
  tones.resize(size_t(start[size_t(n)]));
  stepStart.assign(start.begin(), start.end());
  return true;
}
}  // namespace

void TMidiOut::QueueTones(std::span<const tNoteEx> tones, int first, int last,
                          TPlayType playType, bool useGuitarSound) {
  if (!ready_) return;
  // Rejects a negative first, a reversed range and a first index past the end; last is then
  // clipped to the final tone.
  if (first < 0 || first > last || size_t(first) >= tones.size()) return;
  last = std::min(last, int(tones.size()) - 1);
  // A zero tone at the first index means nothing is queued.
  if (tones[size_t(first)].Note.Tone == 0) return;

  const tInstrumentSound& sound = useGuitarSound ? Settings.GuitarSound : Settings.PianoSound;
  // Guitar sound with octave transposing on sounds one octave lower.
  const int shift = useGuitarSound && Settings.GuitarOctaveTransposing ? -12 : 0;
  const int channel = sound.Channel & 0x0F;
  // The attack never falls below 15, even for a lower configured velocity.
  const int attack = std::max(int(sound.Velocity & 0xFF), 15);

  auto pitch = [&](int i) {
    return std::clamp(tones[size_t(i)].Note.Tone + shift + Settings.InstrumentTranspose, 1, 127);
  };
  auto on = [&](int i) {
    // Weight shifts the velocity in steps of 10. For example, weight 3 with attack 80 gives 30 +
    // 80 - 30 = 80, and the result stays within 1 to 127.
    const int velocity = std::clamp(tones[size_t(i)].Weight * 10 + attack - 30, 1, 127);
    seq_->AddPlayEvent(1, MidiValue(0x90 + channel, pitch(i), velocity), 0, dtMidi);
  };
  auto off = [&](int i) { seq_->AddPlayEvent(1, MidiValue(0x80 + channel, pitch(i), 0), 0, dtMidi); };
  // Waits are timer events in the sequencer's units; a negative count becomes 0.
  auto wait = [&](int units) { seq_->AddPlayEvent(1, std::max(units, 0), 0, dtTimer); };

  // Omv queues nothing.
  switch (playType) {
    case Simul:
      for (int i = first; i <= last; ++i) on(i);
      // All notes start together, share one wait of 1344 and are released together.
      wait(1344);
      for (int i = first; i <= last; ++i) off(i);
      break;
    case ArpUp:
      for (int i = first; i <= last; ++i) {
        on(i);
        wait(622);
        off(i);
        wait(50);
      }
      break;
    case ArpDown:
      for (int i = last; i >= first; --i) {
        on(i);
        wait(622);
        off(i);
        wait(50);
      }
      break;
    case Omv:
      break;
    case Melodic:
      for (int i = first; i <= last; ++i) {
        on(i);
        wait(tones[size_t(i)].Duration - 50);  // a short note gets no negative wait
        off(i);
        wait(50);
      }
      break;
    case ArpUpKling:
    case ArpDownKling:
      if (playType == ArpUpKling)
        for (int i = first; i <= last; ++i) {
          on(i);
          wait(622);
        }
      else
        for (int i = last; i >= first; --i) {
          on(i);
          wait(622);
        }
      // Each Kling note rings until the end. After the last onset there is one more wait, then all
      // notes are released in ascending order whatever the direction.
      wait(622);
      for (int i = first; i <= last; ++i) off(i);
      break;
  }
}

void TMidiOut::QueueNote(uint8_t channel, uint8_t note, int velocity, int program, int duration,
                         bool stopFirst, bool playNow) {
  if (!ready_) return;
  if (stopFirst) Stop();
  const int ch = channel & 0x0F;
  // A program outside 0 to 127 sends no program change, so the channel keeps its current one.
  if (program >= 0 && program <= 127)
    seq_->AddPlayEvent(1, MidiValue(0xC0 + ch, program, 0), 0, dtMidi);
  seq_->AddPlayEvent(1, MidiValue(0x90 + ch, note & 0x7F, std::clamp(velocity, 0, 127)), 0, dtMidi);
  seq_->AddPlayEvent(1, std::max(duration, 0), 0, dtTimer);
  seq_->AddPlayEvent(1, MidiValue(0x80 + ch, note & 0x7F, 0), 0, dtMidi);
  if (playNow) Play();
}

void TMidiOut::QueueRhythmNote(uint16_t duration, uint8_t accentSteps, bool isRest,
                               const tInstrumentSound& sound, uint16_t callValue) {
  if (!ready_) return;
  // Rhythm events go to track 2. A positive callValue first queues a call event with value 255 and
  // callValue as its parameter.
  if (callValue > 0) seq_->AddPlayEvent(2, 255, callValue, dtCall);
  if (isRest) {
    // A rest queues only its wait.
    seq_->AddPlayEvent(2, duration, 0, dtTimer);
    return;
  }
  const int ch = sound.Channel & 0x0F;
  const int note = sound.Tone & 0x7F;
  // Each accent step lowers the velocity by 10. For example, velocity 100 with 2 steps gives 80,
  // and the result is clamped to 0 to 127.
  const int velocity = std::clamp(int(sound.Velocity & 0xFF) - 10 * accentSteps, 0, 127);
  seq_->AddPlayEvent(2, MidiValue(0x90 + ch, note, velocity), 0, dtMidi);
  seq_->AddPlayEvent(2, duration, 0, dtTimer);
  seq_->AddPlayEvent(2, MidiValue(0x80 + ch, note, 0), 0, dtMidi);
}

void TMidiOut::QueueProgramChange(uint8_t program, uint8_t channel) {
  if (!ready_) return;
  seq_->AddPlayEvent(1, MidiValue(0xC0 + (channel & 0x0F), program & 0x7F, 0), 0, dtMidi);
}

void PlayTestChord(TMidiOut& out, const TTestChordVoicing& voicing) {
  // The tempo is set before anything is queued, even when the voicing then fails.
  out.Sequencer().SetPlayTempo(150);  // stays until someone sets another tempo
  const int progression = Random(3) * 2 + 11;
  const int refPitch = 60 + Random(20);
  std::vector<tNoteEx> tones;
  std::vector<int> start;
  // A given voicing callback replaces the library voicing. When either fails, nothing is stopped
  // or queued.
  if (!(voicing ? voicing(progression, refPitch, tones, start)
                : LibraryTestChord(progression, refPitch, tones, start)))
    return;
  out.Stop();
  // Each step, from start[i] to start[i+1]-1, is queued as one simultaneous chord, in step order.
  for (size_t i = 0; i + 1 < start.size(); ++i)
    out.QueueTones(tones, start[i], start[i + 1] - 1, Simul, false);
  out.Play();
}

void PlayTestChord() {
  // Nothing plays when MidiOut() returns null.
  if (TMidiOut* out = MidiOut()) PlayTestChord(*out);
}
