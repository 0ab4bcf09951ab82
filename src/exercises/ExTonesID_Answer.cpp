// SPDX-License-Identifier: GPL-3.0-or-later
// tExTonesID: answer entry (pending tone, answer tones, undo, instruments,
// MIDI, microphone, chord steps of progressions).
#include "data/ExerciseTraits.h"
#include "exercises/ExTonesID.h"

#include <algorithm>

#include "exercises/ExerciseScreen.h"
#include "theory/NoteUtils.h"
#include "theory/ScreenGuitar.h"

// Clamps the pitch into the MIDI range 0..127 before spelling it: 130 becomes 127 and -3 becomes
// 0. Every other field of the note stays value-initialized.
tBasicNote tExTonesID::DefaultSpelled(int Pitch) const {
  tBasicNote n{};
  n.Tone = int8_t(std::clamp(Pitch, 0, 127));
  // By the key the staff shows: a key kept back is not told by the spelling.
  n.Spelling = int8_t(PlainSpellingInKey(n.Tone, ShownStaffKey()));
  return n;
}

tNoteEx tExTonesID::GivenToneAsShown() const {
  // GivenTone is clamped into the question array, so a GivenTone of -1 (no given tone, as tested
  // elsewhere) reads QuestionTones[0].
  tNoteEx t = QuestionTones[size_t(std::clamp<int>(GivenTone, 0, int(QuestionTones.size()) - 1))];
  // Spelled as the item spells it, the tone would tell the item (a double
  // sharp only an augmented chord has) or a key kept back: until the answer
  // it is written as the key shown writes its pitch.
  if (!Answered) t.Note.Spelling = DefaultSpelled(t.Note.Tone).Spelling;
  return t;
}

bool tExTonesID::SpelledAsAsked() const {
  // Relative naming and chord progressions both return false. SpellAnswerAsAsked then matches only
  // the given tone (or nothing, for progressions), and SetPendingTone leaves an instrument's
  // spelling as it came.
  return !IsChordProg() && NoteIdentification() != niRelative;
}

void tExTonesID::SpellAnswerAsAsked() {
  // Called by EvaluateAnswer just before Answered is set, so the answer shown with the verdict
  // carries the question's spellings.
  if (IsChordProg()) return;
  // Named relatively, only the given tone, which is the question's own.
  const bool all = SpelledAsAsked();
  for (int i = 0; i < AnswerCount; ++i) {
    // A tone written on the staff keeps the user's spelling (the verdict
    // remarks on it where it is not the question's), a chosen item's tone
    // the item's.
    if (AnswerTones[size_t(i)].OwnSpelling) continue;
    tBasicNote& n = AnswerTones[size_t(i)].Note;
    for (int j = 0; j < ToneCount; ++j)
      if ((all || j == GivenTone) && FloorMod(QuestionTones[size_t(j)].Note.Tone - n.Tone, 12) == 0) {
        n.Spelling = QuestionTones[size_t(j)].Note.Spelling;
        break;
      }
  }
}

// ---------------------------------------------------------------------------
// Pending tone

void tExTonesID::SoundPending(const tBasicNote& Note, tInputInstrument Source) {
  // At most one pending tone sounds at a time: the previous one gets its note-off before the new
  // note-on.
  ReleasePendingSound();
  // The guitar voice is used when the tone comes from the guitar or the guitar sound is switched
  // on. A tone from the piano can therefore still sound as a guitar.
  const bool guitar = Source == iiGuitar || Settings.GuitarSoundOn;
  const tSoundVoice v = guitar ? Settings.GuitarSound : Settings.PianoSound;
  // With GuitarOctave set, a guitar tone sounds an octave lower than written. For example, tone 64
  // with transpose 0 sends 52.
  int p = Note.Tone + Settings.InstrumentTranspose - (guitar && Settings.GuitarOctave ? 12 : 0);
  p = std::clamp(p, 0, 127);
  ExSound().SendNoteOn(v.Channel, p, v.Velocity);
  // Packs the channel (low four bits) above the pitch byte and stores pitch + 1 in the low byte,
  // so that 0 can mean nothing is sounding. For example, channel 2 and pitch 60 give 2*256 + 61 =
  // 573.
  SoundingPending_ = ((v.Channel & 0x0F) << 8) | (p + 1);
}

void tExTonesID::ReleasePendingSound() {
  if (SoundingPending_ == 0) return;
  // Undoes the packing: the channel is the upper byte and the pitch is the low byte minus one.
  ExSound().SendNoteOff(SoundingPending_ >> 8, (SoundingPending_ & 0xFF) - 1);
  SoundingPending_ = 0;
}

void tExTonesID::SetPendingTone(tInputInstrument Source, tBasicNote Note) {
  // The same note from the same source is ignored, so it is not sounded and redrawn again.
  if (Note.Tone == PendingTone.Tone && Note.Spelling == PendingTone.Spelling && Source == PendingSource) return;
  // Pending tones are held to 21..108, the range of an 88-key piano.
  Note.Tone = int8_t(std::clamp<int>(Note.Tone, 21, 108));
  // Until the answer a tone from an instrument is written as the key shown
  // writes it: a question tone's spelling would tell the item (a double sharp
  // only an augmented chord has) or that its pitch is in the question. The
  // answer brings the question's spellings (SpellAnswerAsAsked).
  if (SpelledAsAsked() && Source != iiStaff && !Answered) Note.Spelling = DefaultSpelled(Note.Tone).Spelling;
  // Any input other than the staff turns a rubber note value into a whole note.
  if (Source != iiStaff && CurrentNoteValue == nvRubber) CurrentNoteValue = nvWhole;
  // A microphone tone is not echoed, nor is a tone with no source, nor anything in a chord
  // progression.
  if (Settings.PlayToneOnClick && !IsChordProg() && Source != iiNone && Source != iiMicrophone)
    SoundPending(Note, Source);
  PendingTone = Note;
  PendingSource = Source;
  DrawInstruments();
}

void tExTonesID::CommitInputTone(bool Remove, bool Discard) {
  const tInputInstrument src = PendingSource;
  const tBasicNote tone = PendingTone;
  // The pending state is cleared before EnterTone runs, so nothing called from there sees the tone
  // still pending.
  PendingTone = tBasicNote{};
  PendingSource = iiNone;
  if (src != iiNone) TonicPlaying = false;
  // A Tone of 0 means there is no pending tone. Answered or discarded input still releases the
  // sound and redraws below.
  if (!Answered && !Discard && tone.Tone != 0) {
    // For iiStaffToneremove, Tone holds a 1-based answer index, not a pitch: Tone 3 removes
    // AnswerTones[2]. An index out of range does nothing.
    if (src == iiStaffToneremove) {
      const int index = tone.Tone - 1;
      if (index >= 0 && index < AnswerCount) EnterTone(AnswerTones[size_t(index)], true, auUndoFirstInGroup, index);
    } else {
      tNoteEx t{};
      t.Note = tone;
      t.NoteValue = uint8_t(CurrentNoteValue == nvRubber ? nvWhole : CurrentNoteValue);
      // Only a tone written on the staff keeps its own spelling. SpellAnswerAsAsked respells all
      // others at the answer.
      t.OwnSpelling = src == iiStaff;
      EnterTone(t, Remove, auUndoFirstInGroup, -1);
    }
  }
  ReleasePendingSound();
  DrawInstruments();
}

void tExTonesID::InsertPendingTone() {
  if (PendingTone.Tone != 0) {
    // In a chord progression, the pending tone becomes the root of the step under StepCursor.
    // ChordType 255 keeps the step's chord type (see SetStepChord), and the change is recorded for
    // undo but not played.
    if (IsChordProg()) {
      PendingStep_ = PendingTone;
      PendingStep_.ChordType = 255;
      PendingTone = tBasicNote{};
      PendingSource = iiNone;
      SetStepChord(false, StepCursor, iiMidi, true, false, PendingStep_);
    } else {
      CommitInputTone(false, false);
    }
  }
}

// ---------------------------------------------------------------------------
// Answer tones

void tExTonesID::EnterTone(tNoteEx Tone, bool Remove, tAllowUndo UndoMode, int Position) {
  // Once answered, the answer is frozen: every later input returns here.
  if (Answered) return;
  const int pitch = Tone.Note.Tone;
  // Counts exact pitches, not pitch classes, so 60 and 72 are different tones for MaxSamePitch.
  auto occurrences = [&](int p) {
    int n = 0;
    for (int i = 0; i < AnswerCount; ++i) n += AnswerTones[size_t(i)].Note.Tone == p;
    return n;
  };
  if (Remove) {
    const bool givenShown = GivenTone >= 0 && (GivenToneState == psInserted || GivenToneState == psGrayedVisible);
    // The only copy of the given tone cannot be removed while it is shown, whether inserted or
    // greyed.
    if (givenShown && QuestionTones[size_t(GivenTone)].Note.Tone == pitch && occurrences(pitch) == 1) return;
    int index = -1;
    // An explicit Position wins. Otherwise the last tone with that pitch is removed, searching
    // from the end.
    if (Position >= 0 && Position < AnswerCount)
      index = Position;
    else
      for (int i = AnswerCount - 1; i >= 0; --i)
        if (AnswerTones[size_t(i)].Note.Tone == pitch) {
          index = i;
          break;
        }
    if (index < 0) return;
    RemoveAnswerTone(index, UndoMode);
    // An emptied answer gets the greyed given tone back as a placeholder, without an undo entry.
    if (AnswerCount == 0 && GivenTone >= 0 && GivenToneState == psGrayedInvisible) {
      GivenToneState = psGrayedVisible;
      InsertAnswerTone(0, GivenToneAsShown(), auNoUndo);
    }
  } else {
    // The greyed placeholder at index 0 gives way to the first real tone. Position is shifted down
    // because the tones behind it moved one place.
    if (GivenTone >= 0 && GivenToneState == psGrayedVisible && AnswerCount > 0) {
      RemoveAnswerTone(0, auNoUndo);
      GivenToneState = psGrayedInvisible;
      if (Position > 0) --Position;
    }
    // A tone beyond MaxSamePitch copies or MaxTones is dropped, but the display and auto-answer
    // are still refreshed.
    if (occurrences(pitch) >= MaxSamePitch || AnswerCount >= MaxTones) {
      AfterAnswerChange();
      return;
    }
    int index;
    // Ordered answers go at Position, and -1 lets InsertAnswerTone append. Unordered answers stay
    // sorted: inserting 64 into 60 64 67 stops at index 2, after the existing 64.
    if (ExTraits(ExNo).OrderedAnswerTones) {
      index = Position >= 0 && Position <= AnswerCount ? Position : -1;
    } else {
      index = AnswerCount;
      while (index > 0 && AnswerTones[size_t(index - 1)].Note.Tone > pitch) --index;
    }
    // These display fields are cleared here; InsertAnswerTone sets Mark and DuplicateCount.
    Tone.Note.ChordType = 0;
    Tone.Letter = 0;
    Tone.EndMark = 0;
    Tone.LowerStaff = 0;
    if (Tone.Step < 0) Tone.Step = 0;
    InsertAnswerTone(index, Tone, UndoMode);
  }
  AfterAnswerChange();
}

void tExTonesID::AfterAnswerChange() {
  if (ExNo == ex9MeloDict && WithRhythm) QuestionBuilt();
  DrawInstruments();
  // Button 2 is enabled only when there are answer tones and they may be played: after the answer,
  // or with PlayToneOnClick.
  SetControlButton(2, (Answered || Settings.PlayToneOnClick) && AnswerCount > 0);
  // A lone inserted given tone counts as an empty answer, so the question info stays in place of
  // the tone names.
  if (AnswerCount == 0 || (AnswerCount == 1 && GivenTone >= 0 && GivenToneState == psInserted))
    ShowQuestionInfo();
  else
    SelectedToneNames();
  // Auto-answer checks as soon as the count reaches the question's tone count: either the number
  // of answer tones or the number of right tones.
  if (Settings.AutoAnswer != aaDisabled && !Answered && ToneCount > 0) {
    int count = Settings.AutoAnswer == aaToneCount ? AnswerCount : CountRightTones();
    // A sung interval is answered with one tone against a two-tone question, so one is added. One
    // sung tone gives 1 + 1 = 2, which triggers CheckAnswer.
    if (ExNo == ex12IntvSing) ++count;
    if (count == ToneCount) CheckAnswer();
  }
}

void tExTonesID::InsertAnswerTone(int Index, const tNoteEx& Tone, tAllowUndo UndoMode) {
  // A full answer drops the tone silently, with no undo entry.
  if (AnswerCount >= MaxTones) return;
  tNoteEx t = Tone;
  // A tone on the pitch of the visible greyed given tone is marked preselected, not selected.
  const bool greyed = GivenTone >= 0 && GivenToneState == psGrayedVisible &&
                      QuestionTones[size_t(GivenTone)].Note.Tone == t.Note.Tone;
  t.Mark = greyed ? qrPreselected : qrSelected;
  if (Index < 0 || Index > AnswerCount) Index = AnswerCount;
  for (int i = AnswerCount; i > Index; --i) AnswerTones[size_t(i)] = AnswerTones[size_t(i - 1)];
  AnswerTones[size_t(Index)] = t;
  ++AnswerCount;
  // Renumbers all tones of the inserted pitch 1, 2, … in array order, so DuplicateCount reflects
  // the new position.
  for (int i = 0, n = 0; i < AnswerCount; ++i)
    if (AnswerTones[size_t(i)].Note.Tone == t.Note.Tone) AnswerTones[size_t(i)].DuplicateCount = uint8_t(++n);
  // String placement only applies to unordered answers when the exercise is on screen with a
  // fretboard.
  if (!ExTraits(ExNo).OrderedAnswerTones && OnScreen())
    if (const tGuitar* guitar = Screen()->Fretboard()) {
      PlaceOnStrings(*guitar, AnswerTones.data(), AnswerCount);
      guitar->AssignStrings(AnswerTones.data(), AnswerCount);
    }
  // The undo entry records the final index, after any out-of-range Index was turned into an
  // append.
  if (UndoMode != auNoUndo) PushUndo(ctInsertTone, Index, UndoMode == auUndoFirstInGroup, t);
}

void tExTonesID::RemoveAnswerTone(int Index, tAllowUndo UndoMode) {
  if (Index < 0 || Index >= AnswerCount) return;
  // The entry is pushed before the shift so that it holds the tone being removed.
  if (UndoMode != auNoUndo) PushUndo(ctRemoveTone, Index, UndoMode == auUndoFirstInGroup, AnswerTones[size_t(Index)]);
  const int pitch = AnswerTones[size_t(Index)].Note.Tone;
  for (int i = Index; i + 1 < AnswerCount; ++i) AnswerTones[size_t(i)] = AnswerTones[size_t(i + 1)];
  --AnswerCount;
  // Clears the freed last slot, so no stale tone stays beyond AnswerCount.
  AnswerTones[AnswerCount] = tNoteEx{};
  // The remaining tones of the removed pitch are renumbered from 1.
  for (int i = 0, n = 0; i < AnswerCount; ++i)
    if (AnswerTones[size_t(i)].Note.Tone == pitch) AnswerTones[size_t(i)].DuplicateCount = uint8_t(++n);
}

void tExTonesID::PushUndo(tUndoChangeType Change, int Index, bool FirstInGroup, const tNoteEx& Tone) {
  // Starting a new group lifts any refusal left from an earlier group.
  if (FirstInGroup) UndoRefusedGroup_ = false;
  // The rest of a group that no longer fits is not kept: its first part is
  // gone, and undoing only its end would leave half of it in place.
  if (!FirstInGroup && UndoRefusedGroup_) return;
  // When the buffer is full, k finds the start of the second group and the whole oldest group is
  // dropped. An item that starts a new group while one group fills the buffer drops everything.
  if (UndoCount >= kUndoItems) {
    int k = 1;
    while (k < UndoCount && !UndoItems[size_t(k)].FirstInGroup) ++k;
    // No second group exists and this item continues the only one: the history is cleared, and the
    // rest of this group is refused until the next group starts.
    if (k >= UndoCount && !FirstInGroup) {
      // One group fills every place and grows further: refuse it whole.
      UndoCount = 0;
      UndoRefusedGroup_ = true;
      UndoEnabled = false;
      if (OnScreen()) Screen()->SetUndoEnabled(false);
      return;
    }
    std::move(UndoItems.begin() + k, UndoItems.begin() + UndoCount, UndoItems.begin());
    UndoCount -= k;
  }
  UndoItems[size_t(UndoCount++)] = tChordUndoItem{Tone, Change, Index, FirstInGroup};
  UndoEnabled = true;
  if (OnScreen()) Screen()->SetUndoEnabled(true);
}

void tExTonesID::Undo() {
  if (Answered) return;
  bool groupDone = false;
  // Items are popped from the end until one marked FirstInGroup has been applied, so a whole group
  // is undone in reverse order.
  while (UndoCount > 0 && !groupDone) {
    const tChordUndoItem u = UndoItems[size_t(--UndoCount)];
    groupDone = u.FirstInGroup;
    // For a progression, each item holds the step's earlier content, which is written back as it
    // stands.
    if (IsChordProg()) {
      if (u.Index >= 0 && u.Index < ToneCount) AnswerTones[size_t(u.Index)] = u.Tone;
      continue;
    }
    if (u.Change == ctInsertTone)
      RemoveAnswerTone(std::min<int>(u.Index, AnswerCount - 1), auNoUndo);
    else
      InsertAnswerTone(u.Index, u.Tone, auNoUndo);
  }
  UndoRefusedGroup_ = false;
  if (IsChordProg()) VoiceAnswerSteps();
  // Undoing down to an empty answer restores the greyed given tone, as EnterTone does.
  if (!IsChordProg() && AnswerCount == 0 && GivenTone >= 0 && GivenToneState == psGrayedInvisible) {
    GivenToneState = psGrayedVisible;
    InsertAnswerTone(0, GivenToneAsShown(), auNoUndo);
  }
  UndoEnabled = UndoCount > 0;
  if (OnScreen()) Screen()->SetUndoEnabled(UndoEnabled);
  SetControlButton(2, (Answered || Settings.PlayToneOnClick) && AnswerCount > 0);
  DrawInstruments();
}

void tExTonesID::RemoveAllAnswerTones() {
  // Removing from the end keeps the indices of the tones still to be removed valid.
  for (int i = AnswerCount - 1; i >= 0; --i)
    RemoveAnswerTone(i, i == AnswerCount - 1 ? auUndoFirstInGroup : auUndoNotFirstInGroup);
}

// ---------------------------------------------------------------------------
// Instruments, MIDI, microphone, keys

void tExTonesID::InstrumentMouseDown(tInputInstrument Source, int Pitch, int Spelling, int StringNo) {
  // Instrument clicks are ignored while TonicPlaying is set, which MicrophoneTone sets while a
  // tone is heard.
  if (TonicPlaying) return;
  tBasicNote n = DefaultSpelled(Pitch);
  // The staff gives the spelling written, a natural too; an instrument's
  // accidental choice (none: 0) may spell its tone.
  if (Spelling != 0 || Source == iiStaff) n.Spelling = int8_t(Spelling);
  if (Source == iiGuitar) n.StringNo = uint8_t(std::clamp(StringNo, 0, 8));
  // In a progression, the root waits in PendingStep_ and is applied only on mouse-up by
  // InstrumentMouseUp.
  if (IsChordProg()) {
    n.ChordType = 255;  // a root alone keeps the step's chord type
    PendingStep_ = n;
    PendingSource = Source;
    return;
  }
  SetPendingTone(Source, n);
}

void tExTonesID::InstrumentMouseUp(bool RightButton) {
  if (IsChordProg()) {
    if (PendingSource == iiNone || PendingStep_.Tone == 0) return;
    const tInputInstrument src = PendingSource;
    PendingSource = iiNone;
    const tBasicNote n = PendingStep_;
    PendingStep_ = tBasicNote{};
    ExSound().Stop();
    const int step = StepCursor;
    // The right button clears the step instead of setting it.
    SetStepChord(RightButton, step, src, true, Settings.PlayToneOnClick, n);
    // A left click moves the cursor on only when the next step is still empty, so filled steps are
    // not skipped over.
    if (!RightButton && StepCursor + 1 < ToneCount && AnswerTones[size_t(StepCursor + 1)].Note.Tone == 0)
      ++StepCursor;
    return;
  }
  // The right button commits the pending tone as a removal.
  if (PendingTone.Tone != 0) CommitInputTone(RightButton, false);
}

void tExTonesID::StaffKeyAreaClick() {
  // The tonic of a key kept back would tell it (in minor it is another tone);
  // a tonic the question is introduced with anyway may be heard again.
  if ((Settings.ShowKeySignature && KeyNameShown()) || PlayTonic) PlayTones(4);
}

void tExTonesID::InsertStaffTone(int Step) {
  if (Answered || ToneCount == 0) return;
  // The staff step is counted from the reference question tone, clamped into the question.
  const tNoteEx& ref = QuestionTones[size_t(std::clamp<int>(RefIndex, 0, ToneCount - 1))];
  // The reference's pitch plus its Spelling is reduced to a letter through FlatSpelling.
  const int natural = ref.Note.Tone + ref.Note.Spelling;
  const int letter = FlatSpelling[size_t(FloorMod(natural, 12))].Letter;
  // Two octaves below the octave that holds the reference: a natural of 60 gives a base of 36.
  const int base = 12 * (natural / 12) - 24;
  const int l = letter + Step;
  // Floor division of the letter count by 7 gives the octave. For l = -1 this is -((6+1)/7) = -1,
  // with letter FloorMod(-1,7) = 6, so base + (-12) + LetterPitch[6].
  const int pitch = base + 12 * (l >= 0 ? l / 7 : -((6 - l) / 7)) + LetterPitch[size_t(FloorMod(l, 7))];
  // Steps that fall outside 0..127 are ignored.
  if (pitch < 0 || pitch > 127) return;
  tNoteEx t{};
  t.Note.Tone = int8_t(pitch);
  t.NoteValue = uint8_t(CurrentNoteValue == nvRubber ? nvWhole : CurrentNoteValue);
  // A staff tone keeps its spelling, which stays the value-initialized 0.
  t.OwnSpelling = true;
  EnterTone(t, false, auUndoFirstInGroup, -1);
}

void tExTonesID::MidiInput(int32_t Message) {
  // The status is the low byte; both data bytes are masked to 7 bits.
  const int status = Message & 0xFF, d1 = (Message >> 8) & 0x7F, d2 = (Message >> 16) & 0x7F;
  const bool noteOn = status >= 144 && status <= 159 && d2 > 0;
  // A note-on with velocity 0 counts as a note-off, as MIDI allows.
  const bool noteOff = (status >= 128 && status <= 143) || (status >= 144 && status <= 159 && d2 == 0);
  if (noteOff) {
    HeldKeys.erase(std::remove(HeldKeys.begin(), HeldKeys.end(), d1), HeldKeys.end());
    // EchoedMidi_ holds the echo channel + 1 for each key, with 0 meaning no echo, so the note-off
    // goes to the channel the echo used.
    if (EchoedMidi_[d1]) {
      ExSound().SendNoteOff(EchoedMidi_[d1] - 1, d1);
      EchoedMidi_[d1] = 0;
    }
    // In pending mode, releasing the key drops a MIDI tone that was not inserted in time.
    if (Settings.MidiPendingMode && PendingSource == iiMidi) {
      PendingTone = tBasicNote{};
      PendingSource = iiNone;
    }
    return;
  }
  if (!noteOn) return;
  // With the guitar sound on, the accepted range reaches an octave lower.
  const int low = Settings.PianoLowest - (Settings.GuitarSoundOn ? 12 : 0);
  if (d1 < low || d1 > Settings.PianoHighest) return;
  if (std::find(HeldKeys.begin(), HeldKeys.end(), d1) == HeldKeys.end()) HeldKeys.push_back(d1);
  const tBasicNote n = DefaultSpelled(d1);
  // The echo keeps the key's velocity. In pending mode nothing is echoed here.
  if (Settings.PlayToneOnClick && !Settings.MidiPendingMode) {
    const tSoundVoice v = Settings.GuitarSoundOn ? Settings.GuitarSound : Settings.PianoSound;
    const int p = std::clamp(d1 + Settings.InstrumentTranspose, 0, 127);
    ExSound().SendNoteOn(v.Channel, p, d2);
    EchoedMidi_[d1] = (v.Channel & 0x0F) + 1;
  }
  // After the answer, keys are still tracked and echoed but change nothing.
  if (Answered) return;
  if (IsChordProg()) {
    // The lowest held key is the root; the chord type that covers most held
    // pitch classes among the shown chord-quality buttons is the type.
    const int root = *std::min_element(HeldKeys.begin(), HeldKeys.end());
    tBasicNote step = DefaultSpelled(root);
    step.ChordType = 255;
    // Fewer than three held keys only set the root, and ChordType 255 keeps the step's type.
    if (HeldKeys.size() >= 3) {
      const tChordTypeTable table = ChordTypeTableOf(Library());
      int best = -1, bestScore = -1;
      // When no quality button is shown, all 19 tags are tried.
      bool anyShown = std::any_of(ChordQualityShown.begin(), ChordQualityShown.end(), [](bool b) { return b; });
      for (int tag = 0; tag <= 18; ++tag) {
        if (anyShown && !ChordQualityShown[size_t(tag)]) continue;
        const int type = ChordQualityType(tag);
        if (type < 0 || type >= kLibraryItems || table.Counts[type] == 0) continue;
        unsigned classes = 0;
        for (int k = 0; k < table.Counts[type]; ++k)
          classes |= 1u << FloorMod(table.Defs[type][size_t(k)].Tone - 60 + root, 12);
        // The score is the number of held keys inside the chord, plus one when all of them fit. A
        // greater score is needed to replace the best type, so on a tie the lower tag wins.
        int score = 0;
        bool all = true;
        for (int key : HeldKeys) {
          if (classes & (1u << FloorMod(key, 12)))
            ++score;
          else
            all = false;
        }
        if (all) ++score;
        if (score > bestScore) {
          bestScore = score;
          best = type;
        }
      }
      if (best >= 0) step.ChordType = uint8_t(best);
    }
    // Only the first held key records undo, so a chord built key by key over the same step is one
    // undo item.
    SetStepChord(false, StepCursor, iiMidi, HeldKeys.size() == 1, false, step);
    return;
  }
  const bool firstKey = HeldKeys.size() == 1;
  // In chord mode, a first key starts a new chord and clears the answer, unless it repeats a
  // single tone already there.
  if (ChordMode && firstKey && AnswerCount > 0) {
    const bool repeatsSingle = AnswerCount == 1 && AnswerTones[0].Note.Tone == d1;
    if (!repeatsSingle) RemoveAllAnswerTones();
  }
  if (Settings.MidiPendingMode) {
    SetPendingTone(iiMidi, n);
    return;
  }
  tNoteEx t{};
  t.Note = n;
  t.NoteValue = uint8_t(CurrentNoteValue == nvRubber ? nvWhole : CurrentNoteValue);
  // Keys pressed while others are held join the undo group opened by the first key.
  EnterTone(t, false, firstKey ? auUndoFirstInGroup : auUndoNotFirstInGroup, -1);
  // In interval identification, two held keys that leave out an inserted given tone replace it:
  // the given tone's first copy is removed.
  if (ExNo == ex2IntvID && HeldKeys.size() == 2 && GivenTone >= 0 && GivenToneState == psInserted &&
      AnswerCount > 2) {
    const int given = QuestionTones[size_t(GivenTone)].Note.Tone;
    if (std::find(HeldKeys.begin(), HeldKeys.end(), given) == HeldKeys.end())
      for (int i = 0; i < AnswerCount; ++i)
        if (AnswerTones[size_t(i)].Note.Tone == given) {
          RemoveAnswerTone(i, auUndoNotFirstInGroup);
          break;
        }
  }
}

void tExTonesID::MicrophoneTone(int Pitch) {
  // Pitches below 36 are taken as silence.
  if (Pitch >= 36) {
    // A tone pending from another source is dropped before the sung one is taken.
    if (PendingTone.Tone != 0 && PendingSource != iiMicrophone) {
      PendingTone = tBasicNote{};
      PendingSource = iiNone;
    }
    if (PendingTone.Tone != Pitch) SetPendingTone(iiMicrophone, DefaultSpelled(Pitch));
    // TonicPlaying stays set while a tone is heard and blocks instrument clicks
    // (InstrumentMouseDown).
    TonicPlaying = true;
    if (!Answered) SetInfoText(ExKernel().LanguageText(txSingNow), true);
  } else {
    if (PendingSource == iiMicrophone) {
      PendingTone = tBasicNote{};
      PendingSource = iiNone;
    }
    TonicPlaying = false;
  }
}

void tExTonesID::HandleKey(uint16_t& Key, bool Command) {
  switch (Key) {
    // Keys 17 and 45 insert a pending MIDI or microphone tone; 46 undoes.
    case 17:
    case 45:
      if (PendingSource == iiMicrophone || PendingSource == iiMidi) InsertPendingTone();
      break;
    case 46: Undo(); break;
    case 37:
      // The cursor moves only with Command in a progression and stops at the first and last steps.
      if (IsChordProg() && Command && StepCursor > 0) --StepCursor;
      break;
    case 39:
      if (IsChordProg() && Command && StepCursor + 1 < ToneCount) ++StepCursor;
      break;
    default: break;
  }
}

// ---------------------------------------------------------------------------
// Chord steps (exercise 10)

bool tExTonesID::StepComplete(int Step) const {
  const tNoteEx& a = AnswerTones[size_t(Step)];
  // A step is complete only when it has both a root and a chord type (255 means none).
  return a.Note.Tone != 0 && a.Note.ChordType != 255;
}

void tExTonesID::VoiceAnswerSteps() {
  std::array<int32_t, kMaxVoicingSteps + 1> starts{};
  // The reference is the last voiced tone of the question's progression (StepStart[ToneCount] is
  // one past it), or 0 when nothing is voiced.
  const int refPitch = StepStart[ToneCount] > 0 ? VoicedChords[size_t(StepStart[ToneCount] - 1)].Note.Tone : 0;
  bool any = false;
  for (int j = 0; j < ToneCount; ++j) any |= AnswerTones[size_t(j)].Note.Tone != 0;
  // With no root in any step there is nothing to voice, and all step starts are zeroed.
  if (!any || ToneCount == 0) {
    for (int j = 0; j <= ToneCount; ++j) StepChord[size_t(j)] = 0;
    return;
  }
  // A voicing failure zeroes the starts, so no step plays.
  try {
    BuildVoicing(std::span<const tNoteEx>(AnswerTones.data(), ToneCount), ToneCount, refPitch, StaffKey, StaffMode,
                 ProgVoicing, AddBassRoot, Remove5thInDom7, ChordTypeTableOf(Library()), ProgAnswer, starts);
    // Tones of step j lie in ProgAnswer from StepChord[j] to StepChord[j+1] - 1, which
    // SetStepChord plays.
    for (int j = 0; j <= ToneCount; ++j) StepChord[size_t(j)] = starts[size_t(j)];
  } catch (const std::exception&) {
    for (int j = 0; j <= ToneCount; ++j) StepChord[size_t(j)] = 0;
  }
}

void tExTonesID::SetStepChord(bool Clear, int Step, tInputInstrument Source, bool WithUndo, bool Play,
                              tBasicNote Note) {
  if (Answered || Step < 0 || Step >= ToneCount) return;
  const tNoteEx old = AnswerTones[size_t(Step)];
  tNoteEx now = old;
  if (Clear) {
    // The first step cannot be cleared while it is shown as given.
    if (Step == 0 && ShowFirstTone) return;
    now = tNoteEx{};
    now.Note.ChordType = 255;
  } else {
    if (Note.Tone != 0) {
      // The root is folded into the octave from RootBase: with RootBase 60, tone 74 becomes 62.
      now.Note.Tone = int8_t(RootBase + FloorMod(Note.Tone - RootBase, 12));
      now.Note.Spelling = Note.Spelling;
      try {
        now.Step = int8_t(DegreeInKey(now, StaffKey, StaffMode));
      } catch (const std::exception&) {
        // A key past the degree table leaves the step as it was; the tone still counts.
      }
    }
    // ChordType 255 on input keeps the step's type. A quality button sends Tone 0, so only the
    // type changes.
    if (Note.ChordType != 255) now.Note.ChordType = Note.ChordType;
  }
  // EndMark 2 marks the last step and 1 every other step.
  now.EndMark = uint8_t(Step == ToneCount - 1 ? 2 : 1);
  now.Mark = qrSelected;
  // Each step change is its own undo group and stores the step before the change.
  if (WithUndo) PushUndo(ctInsertTone, Step, true, old);
  AnswerTones[size_t(Step)] = now;
  VoiceAnswerSteps();
  DrawInstruments();
  ChordQualityPressed = now.Note.ChordType == 255 ? -1 : ChordSuffixIndex(now.Note.ChordType);
  // Sounds only when the voiced step holds tones.
  if (Play && StepChord[size_t(Step + 1)] > StepChord[size_t(Step)]) {
    ExSound().Stop();
    tSoundVoice v = Settings.GuitarSoundOn ? Settings.GuitarSound : Settings.PianoSound;
    ExSound().QueueTones(ProgAnswer, StepChord[size_t(Step)], StepChord[size_t(Step + 1)] - 1, ptSimul, v);
    ExSound().Play();
  }
  SetControlButton(2, Settings.PlayToneOnClick);
  if (Settings.AutoAnswer != aaDisabled) {
    bool all = true;
    // Auto-answer needs every step either complete or right in root class and type, depending on
    // the setting.
    for (int j = 0; j < ToneCount && all; ++j) {
      const tNoteEx& a = AnswerTones[size_t(j)];
      const tNoteEx& q = QuestionTones[size_t(j)];
      all = Settings.AutoAnswer == aaToneCount
                ? StepComplete(j)
                : a.Note.Tone != 0 && FloorMod(a.Note.Tone - q.Note.Tone, 12) == 0 && a.Note.ChordType == q.Note.ChordType;
    }
    if (all) CheckAnswer();
  }
}

void tExTonesID::ChordQualityButtonClick(int Tag) {
  if (Answered || !IsChordProg()) return;
  tBasicNote n{};
  // Tone stays 0, so SetStepChord keeps the step's root and sets only the type.
  n.ChordType = uint8_t(ChordQualityType(Tag));
  SetStepChord(false, StepCursor, iiNone, true, false, n);
}
