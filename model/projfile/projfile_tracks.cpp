/*
 * Lays a project's tracks, objects, automation, ranges, cursors and mixer settings out as RIFF
 * chunks and reads them back. The writers go from the track list down to single records and put
 * fields one after another into a ChunkBuilder; the readers pick the same fields out of a
 * RecordReader by byte offset, so a change of field order or width on one side must be made on the
 * other. Readers share a ProjektLoad, which holds the project being filled, its sources, the
 * counts of skipped items and the failed mark. The project's tracks and load.sources must be in
 * place before a track list is read, and ReportSkipped makes sense only after the reading.
 */
#include "model/projfile/projfile_tracks.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <string>
#include <unordered_map>

#include "model/project/mix.h"
#include "model/services/views.h"
#include "model/services/mixer.h"
#include "model/services/projectwindow.h"
#include "model/project/objects.h"
#include "model/soundfile/openfile.h"
#include "model/base/pools.h"
#include "model/base/prim.h"
#include "model/project/projekt.h"
#include "model/project/ranges.h"
#include "model/project/vipinsert.h"
#include "model/store/sample.h"
#include "platform/ui/messages.h"
#include "res/text.h"

using namespace projfile;

namespace {

// This bit is a matter of the file's flags word: PutObjectChunk works it out anew for each object,
// and BuildObjectFromRecord acts on it and strips it, so it does not stay in ple_Flags.
constexpr uint32_t kNamedAfterSource = 0x1000;
constexpr uint32_t kSourceOnDisk = 0x80;
constexpr char kChainEnd[] = "END_OF_FILTERGRAF";
// A chain record has a head of 128 + 16 + 8 = 152 bytes (name, class id, length of the data) and
// then its data. The end marker is a name field alone.
constexpr size_t kChainNameSize = 128;
constexpr size_t kChainClassIdSize = 16;

// Values outside the range stick to its ends instead of wrapping: 3,000,000,000 becomes
// 2,147,483,647, where a plain cast would give a negative position.
int32_t ClampToInt32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// --- mixer records, field by field

void PutBand(ChunkBuilder& b, const EQBand& e) {
  b.PutF32(e.eqb_Level);
  b.PutF32(e.eqb_Freq);
  b.PutF32(e.eqb_Q);
}
// Each field's fallback is the value already in the band, so a chunk of 8 bytes replaces level and
// frequency and leaves eqb_Q as it was. The other Get functions for mixer records follow the same
// rule.
void GetBand(const RecordReader& r, EQBand& e) {
  e.eqb_Level = r.F32(0, e.eqb_Level);
  e.eqb_Freq = r.F32(4, e.eqb_Freq);
  e.eqb_Q = r.F32(8, e.eqb_Q);
}

void PutState(ChunkBuilder& b, const EQFilterState& s) {
  b.PutF32(s.flt_InGain);
  b.Put32(s.flt_Kind);
  for (float v : {s.flt_AllpassB, s.flt_AllpassC, s.flt_DryMix, s.flt_WetMix, s.flt_In1, s.flt_In2,
                  s.flt_In1B, s.flt_In2B, s.flt_Out1, s.flt_Out2, s.flt_Out1B, s.flt_Out2B})
    b.PutF32(v);
}
void GetState(const RecordReader& r, EQFilterState& s) {
  s.flt_InGain = r.F32(0, s.flt_InGain);
  s.flt_Kind = r.U32(4, s.flt_Kind);
  float* rest[] = {&s.flt_AllpassB, &s.flt_AllpassC, &s.flt_DryMix, &s.flt_WetMix,
                   &s.flt_In1,      &s.flt_In2,      &s.flt_In1B,   &s.flt_In2B,
                   &s.flt_Out1,     &s.flt_Out2,     &s.flt_Out1B,  &s.flt_Out2B};
  // The pointers stand in the order PutState writes the values. The last one, i = 11, is read at 8
  // + 44 = 52 and ends at 56, the size of the record.
  for (size_t i = 0; i < std::size(rest); i++) *rest[i] = r.F32(8 + 4 * i, *rest[i]);
}

// The float words of a DynamicsRecord after its three int words.
float* DynamicsFloats(DynamicsRecord& d, size_t i) {
  // The order here is the order in the file, for writing and reading alike, so moving an entry
  // changes the format. The index must stay below kDynamicsFloats, which has to match the number
  // of pointers.
  float* f[] = {&d.dyn_AttackSamples, &d.dyn_ReleaseSamples, &d.dyn_ThresLevel, &d.dyn_GateLevel,
                &d.dyn_LowGain,       &d.dyn_OutKnee,        &d.dyn_InKnee,     &d.dyn_Slope,
                &d.dyn_Offset,        &d.dyn_Peak,           &d.dyn_PrevPeak,   &d.dyn_Level,
                &d.dyn_MakeUp,        &d.dyn_GainNow,        &d.dyn_GainStep};
  return f[i];
}
constexpr size_t kDynamicsFloats = 15;

void PutDynamics(ChunkBuilder& b, const DynamicsRecord& src) {
  // DynamicsFloats hands out pointers to non-const floats, so the const source is copied first.
  DynamicsRecord d = src;
  for (float v : {d.dyn_Attack, d.dyn_Release, d.dyn_Thres, d.dyn_Ratio, d.dyn_Gate}) b.PutF32(v);
  b.PutI32(d.dyn_Distortion);
  b.PutI32(d.dyn_DistDB);
  b.PutI32(d.dyn_Typ);
  for (size_t i = 0; i < kDynamicsFloats; i++) b.PutF32(*DynamicsFloats(d, i));
  b.PutI32(d.dyn_BlockLen);
  b.PutI32(d.dyn_Countdown);
  b.Put32(0);  // the distortion table's reference means nothing in a file
}
// The table reference stays the record's own; the mixer sets it up again.
void GetDynamics(const RecordReader& r, DynamicsRecord& d) {
  float* lead[] = {&d.dyn_Attack, &d.dyn_Release, &d.dyn_Thres, &d.dyn_Ratio, &d.dyn_Gate};
  for (size_t i = 0; i < 5; i++) *lead[i] = r.F32(4 * i, *lead[i]);
  d.dyn_Distortion = r.I32(20, d.dyn_Distortion);
  d.dyn_DistDB = r.I32(24, d.dyn_DistDB);
  d.dyn_Typ = r.I32(28, d.dyn_Typ);
  // Fifteen floats from offset 32 on fill the bytes up to 32 + 60 = 92, where dyn_BlockLen begins.
  for (size_t i = 0; i < kDynamicsFloats; i++)
    *DynamicsFloats(d, i) = r.F32(32 + 4 * i, *DynamicsFloats(d, i));
  d.dyn_BlockLen = r.I32(92, d.dyn_BlockLen);
  d.dyn_Countdown = r.I32(96, d.dyn_Countdown);
}

void PutEcho(ChunkBuilder& b, const EchoRecord& e) {
  b.PutI32(e.echo_Delay);
  b.PutI32(e.echo_DelaySamples);
  b.PutI32(e.echo_Decay);
  b.PutI32(e.echo_Mode);
  b.PutI32(0);  // buffer size and buffer belong to the running mixer
  b.PutI32(e.echo_Pos);
  b.Put32(0);
}
// The words at offsets 16 and 24, written as zero, are passed over, so the buffer and its size in
// a live record are not touched by a load.
void GetEcho(const RecordReader& r, EchoRecord& e) {
  e.echo_Delay = r.I32(0, e.echo_Delay);
  e.echo_DelaySamples = r.I32(4, e.echo_DelaySamples);
  e.echo_Decay = r.I32(8, e.echo_Decay);
  e.echo_Mode = r.I32(12, e.echo_Mode);
  e.echo_Pos = r.I32(20, e.echo_Pos);
}

// The chunk's size comes from what body lays out, not from the record size constants. A body that
// puts a field too many or too few still gives a well-formed chunk, but one whose later offsets no
// longer fit the reader.
void PutFixed(ChunkBuilder& b, FOURCC id, auto&& body) {
  b.Begin(id);
  body();
  b.End();
}

// --- chain blobs

// Keeps a chain's data when it is well formed; an empty chain is no chain.
void TakeChain(ProjektLoad& load, const ChunkView& ck, std::string& slot) {
  // The slot is cleared on a damaged chain as well, so no earlier chain survives under a chunk
  // that could not be used. Only the damaged case is counted for ReportSkipped.
  bool empty = false;
  if (!CheckChainBlob(ck.data, ck.size, &empty)) {
    load.badChains++;
    slot.clear();
    return;
  }
  if (empty)
    slot.clear();
  else
    slot.assign(reinterpret_cast<const char*>(ck.data), ck.size);
}

std::string BaseName(const std::string& path) { return SplitFilePath(path).name; }

// Gives the name a VIP track takes from a source. A closing M is dropped when the source has a
// single track that is not stereo: DrumsM gives Drums, while a stereo source or one of two tracks
// keeps DrumsM.
std::string SourceBaseName(const ProjektInfo* source) {
  std::string base = BaseName(source->pi_Name);
  if (source->pi_Tracks.count == 1 && !base.empty() && (base.back() == 'M' || base.back() == 'm')) {
    auto* first = FirstEntry<SampleInfo>(const_cast<ListHeader*>(&source->pi_Tracks.list));
    if (first && !(first->si_Flags & MEM_STEREO)) base.pop_back();
  }
  return base;
}

}  // namespace

// The result is always 0, the failure value of the readers, so a caller can report and return in
// one statement.
int ReportShortRead(const std::string& path, int64_t wanted, int64_t got) {
  MessageBoxText(FillResText(61225, {path, wanted, got}));
  return 0;
}

// --- writing

int WriteRangeList(ProjektInfo* p, ChunkBuilder& b) {
  b.BeginList(kRngs);
  for (auto* r = FirstEntry<PlayListEntry>(&p->pi_Ranges.list); r; r = NextEntry(r)) {
    PutFixed(b, kRnge, [&] {
      b.PutI64(r->ple_StartSample);
      b.PutI64(r->ple_EndSample);
      b.PutI32(r->ple_LevelLow);
      b.PutI32(r->ple_LevelHigh);
      // Start, end and the two levels take 24 bytes, and these 16 zeros bring the name to offset
      // 40, where ReadRangeList looks for it.
      b.PutZeros(16);
      b.PutText(r->ple_Name, 32);
      b.PutI32(r->ple_TakeTime);
      b.PutI32(r->ple_OrgTrack);
      b.PutI64(r->ple_OrgPosition);
    });
  }
  b.End();
  return 1;
}

int WriteCursorList(ProjektInfo* p, ChunkBuilder& b) {
  b.BeginList(kCrss);
  for (auto* c = FirstEntry<PlayListEntry>(&p->pi_Cursors.list); c; c = NextEntry(c)) {
    PutFixed(b, kCrsr, [&] {
      b.PutI64(c->ple_StartSample);
      b.Put32(c->ple_Flags);
      b.PutText(c->ple_Name, 30);
      b.PutText(c->ple_ISRC, 22);
    });
  }
  b.End();
  return 1;
}

namespace {

// What an object's record takes from its source track: its number in its
// project and whether the VIP track is named after the project. Both are the
// same for every object playing that source track, and a large VIP plays
// thousands of objects from a few sources, so each is worked out once per VIP
// track rather than per object (a walk of the source's tracks and two path
// splits each).
class SourceLookup {
 public:
  // The default track of -1 marks an entry not yet worked out, which is also what a failed search
  // leaves behind.
  struct Source {
    const ProjektInfo* projekt = nullptr;
    int track = -1;
    bool named = false;
  };
  explicit SourceLookup(const SampleInfo* track) : track_(track) {}

  // The source of o; a track number below zero when o plays from nothing
  // its project holds.
  Source For(const PlayListEntry* o) {
    // Runs of objects from one source end here without a map lookup. The test on the track is
    // needed for the first call too: an object with neither sample nor project would otherwise
    // match the empty starting values.
    if (o->ple_Sample == lastSample_ && o->ple_Projekt == last_.projekt && last_.track >= 0) return last_;
    Source& s = known_[o->ple_Sample];
    // The map is keyed by sample alone, so an entry found under another project is worked out
    // again and replaced. A failed search is repeated at the next object, since its track stays
    // below zero.
    if (s.projekt != o->ple_Projekt || s.track < 0) {
      ProjektInfo* source = o->ple_Projekt;
      s.projekt = source;
      s.track = source ? FindSampleInfoNum(source, o->ple_Sample) : -1;
      s.named = s.track >= 0 && IsTrackNamedAfterSource(o, track_);
    }
    lastSample_ = o->ple_Sample;
    last_ = s;
    return s;
  }

 private:
  const SampleInfo* track_;
  const SampleInfo* lastSample_ = nullptr;
  Source last_;
  std::unordered_map<const SampleInfo*, Source> known_;
};

// Asks for an object's record ahead of its use: the objects of a track lie
// scattered through memory, and waiting for each of their cache lines in turn
// took half the time of laying out a large VIP.
void Prefetch(const PlayListEntry* o) {
  const char* p = reinterpret_cast<const char*>(o);
  for (size_t at = 0; at < sizeof(PlayListEntry); at += 64) __builtin_prefetch(p + at);
}

// The source is looked up before anything is laid out, so a refused object leaves no bytes of its
// own. A track number of zero or more also proves that ple_Projekt is not null, which the record
// below relies on.
int PutObjectChunk(SourceLookup& sources, PlayListEntry* o, ChunkBuilder& b) {
  const SourceLookup::Source source = sources.For(o);
  const int sourceTrack = source.track;
  if (sourceTrack < 0) {
    MessageBoxId(61388, MB_OK);
    return 0;
  }
  uint32_t flags = o->ple_Flags & ~kNamedAfterSource;
  if (source.named) flags |= kNamedAfterSource;
  b.BeginList(kObjs);
  PutFixed(b, kObjc, [&] {
    // ReadObjectList uses this number as an index into load.sources, so the sources must be listed
    // in the file under the same numbering.
    b.PutI32(o->ple_Projekt->pi_FileNumber);
    b.PutI32(sourceTrack);
    b.PutI32(o->ple_StartSample);
    b.PutI32(o->ple_EndSample);
    b.PutI64(o->ple_Position);
    b.PutI64(o->ple_EndPosition);
    b.PutZeros(4);
    // BuildObjectFromRecord does not read this word at offset 36; on loading, the sample is found
    // through the source project and the track number.
    b.Put32(o->ple_Sample && (o->ple_Sample->si_Flags & MEM_HD) ? kSourceOnDisk : 0);
    b.PutI64(o->ple_Hotspot);
    b.Put32(flags);
    b.Put32(o->ple_ForeColor);
    b.Put32(o->ple_BackColor);
    b.PutI32(o->ple_Group);
    b.PutI32(o->ple_PrevGroup);
    b.PutZeros(4);
    b.PutI64(o->ple_FadeIn);
    b.PutI64(o->ple_FadeOut);
    b.Put32(o->ple_Volume);
    b.PutI32(o->ple_TakeTime);
    b.PutI32(o->ple_LoopStart);
    b.PutI32(o->ple_LoopEnd);
    b.PutZeros(4);
    b.PutI32(o->ple_FadeCurveState);
    b.PutI32(o->ple_FadeInCurve);
    b.PutI32(o->ple_FadeOutCurve);
    b.PutText(o->ple_Name, 30);
    // The name ends at 120 + 30 = 150; these 14 bytes bring ple_OrgTrack to 164 and
    // ple_OrgPosition to 168, which closes the record at 176.
    b.PutZeros(2 + 4 + 4 + 4);
    b.PutI32(o->ple_OrgTrack);
    b.PutI64(o->ple_OrgPosition);
  });
  b.End();
  return 1;
}

}  // namespace

// The lookup lasts for this one object and saves nothing across calls. For many objects of a
// track, share one SourceLookup through PutObjectChunk, as WriteTrackChunks does.
int WriteObjectChunk(ProjektInfo*, SampleInfo* track, PlayListEntry* o, ChunkBuilder& b) {
  SourceLookup sources(track);
  return PutObjectChunk(sources, o, b);
}

// A result of 0 leaves the track's list open in the builder, with its size still zero. The caller
// must then give up the whole layout rather than go on adding chunks.
int WriteTrackChunks(ProjektInfo*, SampleInfo* t, ChunkBuilder& b) {
  const MixTrack& m = t->si_Mix;
  b.BeginList(kTrck);
  PutFixed(b, kTrci, [&] {
    b.Put32(m.mt_Flags);
    b.PutF32(m.mt_Gain);
    b.PutF32(m.mt_FaderPos);
    b.PutF32(m.mt_Pan);
    b.Put32(m.mt_Spare);
    b.PutF32(m.mt_Aux1Send);
    b.PutF32(m.mt_Aux2Send);
    b.PutF32(m.mt_Aux1SendDb);
    b.PutF32(m.mt_Aux2SendDb);
    b.PutI32(t->si_Volume);
    b.Put32(t->si_TrackFlags);
    b.PutText(t->si_Label, 32);
    b.PutI32(t->si_Pan);
    b.PutZeros(4);
    b.PutI32(t->si_InputDevice);
    b.PutI32(t->si_OutputDevice);
  });
  // A track without a chain gets no chunk at all, as an empty one would fail CheckChainBlob on
  // reading and be counted as damaged.
  if (!t->si_ChainData.empty())
    PutFixed(b, kTdrx, [&] { b.PutBytes(t->si_ChainData.data(), t->si_ChainData.size()); });
  for (int i = 0; i < 3; i++) PutFixed(b, kTeq[i], [&] { PutBand(b, m.mt_EQ[i]); });
  for (int i = 0; i < 6; i++) PutFixed(b, kTpq[i], [&] { PutState(b, m.mt_EQState[i]); });
  PutFixed(b, kTcmp, [&] { PutDynamics(b, m.mt_Dynamics); });
  PutFixed(b, kTeco, [&] { PutEcho(b, m.mt_Echo); });
  for (int n = 0; n < kAutomationSlots; n++) {
    AutomationSlot& slot = t->si_Automation[n];
    PutFixed(b, kCntr, [&] {
      b.PutI32(n);
      b.PutI32(slot.as_ParamId);
      b.Put32(slot.as_Flags);
    });
    for (auto* pt = FirstEntry<PlayListEntry>(&slot.as_Points.list); pt; pt = NextEntry(pt))
      PutFixed(b, kRubb, [&] {
        b.PutI64(pt->ple_Position);
        b.PutI32(pt->ple_LevelHigh);
        b.Put32(pt->ple_Flags);
        // The point carries its slot number itself, so the reader does not depend on the cntr
        // chunk that came before it.
        b.PutI32(n);
        b.PutZeros(4);
      });
  }
  SourceLookup sources(t);
  for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o)) {
    if (auto* next = NextEntry(o)) Prefetch(next);
    if (!PutObjectChunk(sources, o, b)) return 0;
  }
  b.End();
  return 1;
}

int WriteTrackList(ProjektInfo* vip, ChunkBuilder& b) {
  b.BeginList(kTrks);
  for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t; t = NextEntry(t))
    if (!WriteTrackChunks(vip, t, b)) return 0;
  b.End();
  return 1;
}

int WriteMasterChunks(ProjektInfo* vip, ChunkBuilder& b) {
  const MixMaster& m = vip->pi_MixMaster;
  for (int i = 0; i < 3; i++) PutFixed(b, kTeq[i], [&] { PutBand(b, m.mm_EQ[i]); });
  // The master has three filter states and uses the first three of the six ids. They are the ids
  // of the track chunks too; the level at which a chunk stands tells the two apart.
  for (int i = 0; i < 3; i++) PutFixed(b, kTpq[i], [&] { PutState(b, m.mm_EQState[i]); });
  PutFixed(b, kComp, [&] { PutDynamics(b, m.mm_Dynamics); });
  // The position in this array is the index into pi_ChainData; ReadMasterChunk spells out the same
  // pairing.
  const FOURCC chains[3] = {kMdrx, kQ1dx, kQ2dx};
  for (int i = 0; i < 3; i++) {
    const std::string& data = vip->pi_ChainData[i];
    if (!data.empty()) PutFixed(b, chains[i], [&] { b.PutBytes(data.data(), data.size()); });
  }
  return 1;
}

// --- reading

int ReadRangeList(ProjektLoad& load, const ChunkView& list) {
  ProjektInfo* p = load.projekt;
  return WalkList(load, list, [&](const ChunkView& ck) {
    if (ck.id != kRnge) return true;
    RecordReader r(ck.data, ck.size, kRngeSize);
    const std::string name = r.Text(40, 30);
    // The descriptor holds only a pointer to the text, so the string is a local that outlives the
    // call of NewRangeEntry.
    EntryDescriptor d{ClampToInt32(r.I64(0)), ClampToInt32(r.I64(8)), r.I32(16), r.I32(20),
                      name.c_str()};
    // An entry that could not be made is passed over without setting load.failed, and the walk
    // goes on with the next range.
    if (PlayListEntry* e = NewRangeEntry(p, &d)) {
      e->ple_TakeTime = r.I32(72, 0);
      e->ple_OrgTrack = r.I32(76, -1);
      e->ple_OrgPosition = r.I64(80, 0);
    }
    return true;
  });
}

int ReadCursorList(ProjektLoad& load, const ChunkView& list) {
  ProjektInfo* p = load.projekt;
  return WalkList(load, list, [&](const ChunkView& ck) {
    if (ck.id != kCrsr) return true;
    RecordReader r(ck.data, ck.size, kCrsrSize);
    const std::string name = r.Text(12, 30);
    EntryDescriptor d{ClampToInt32(r.I64(0)), 0, 0, 0, name.c_str()};
    if (PlayListEntry* c = NewCursorEntry(p, &d)) {
      MoveBehindEqualCursors(p, c);
      c->ple_Flags = r.U32(8, c->ple_Flags);
      // Clearing the whole field first leaves zeros behind the text, as TextTo writes no further
      // than the terminator.
      std::memset(c->ple_ISRC, 0, sizeof c->ple_ISRC);
      r.TextTo(42, 22, c->ple_ISRC, sizeof c->ple_ISRC);
    }
    return true;
  });
}

// Makes the object and hangs it into the track, without judging the record: source must not be
// null, and track number, span and positions must have passed the checks in ReadObjectList. Null
// means that no entry could be had, and the track is then unchanged.
PlayListEntry* BuildObjectFromRecord(SampleInfo* track, const RecordReader& r, ProjektInfo* source,
                                     int sourceTrack) {
  PlayListEntry* o = CreatePlayListEntry("PLAYL", __LINE__);
  if (!o) return nullptr;
  o->ple_StartSample = r.I32(8);
  o->ple_EndSample = r.I32(12);
  // The file holds 64 bits for positions and the object 32. The cast loses nothing because the
  // caller has refused any end above INT32_MAX and any start above the end.
  o->ple_Position = static_cast<int32_t>(r.I64(16));
  o->ple_EndPosition = static_cast<int32_t>(r.I64(24));
  o->ple_Hotspot = static_cast<int32_t>(r.I64(40));
  o->ple_ForeColor = r.U32(52);
  o->ple_BackColor = r.U32(56);
  o->ple_Group = static_cast<uint16_t>(r.U32(60));
  o->ple_PrevGroup = static_cast<uint16_t>(r.U32(64));
  o->ple_Volume = r.U32(88);
  o->ple_TakeTime = r.I32(92);
  o->ple_LoopStart = r.I32(96);
  o->ple_LoopEnd = r.I32(100);
  o->ple_FadeCurveState = r.I32(108);
  // Taking the low byte brings a negative value back: -1 is laid out as 0xFFFFFFFF, and 0xFF as a
  // signed byte is -1 again.
  o->ple_FadeInCurve = static_cast<int8_t>(r.U32(112));
  o->ple_FadeOutCurve = static_cast<int8_t>(r.U32(116));
  o->ple_OrgTrack = r.I32(164);
  o->ple_OrgPosition = r.I64(168);
  std::memset(o->ple_Name, 0, sizeof o->ple_Name);
  r.TextTo(120, 30, o->ple_Name, sizeof o->ple_Name);

  const int64_t pos = o->ple_Position, end = o->ple_EndPosition;
  int64_t fadeIn = r.I64(72), fadeOut = r.I64(80);
  // Compared with the object's length, so that no fade from the file can
  // overflow a sum.
  if (fadeIn < 0 || fadeIn > end - pos) fadeIn = 0;
  // For an object from 1000 to 5000 a fade of 4000 is kept, while one of 4001 or -1 becomes 0.
  // Each fade is tested by itself, so the two together may be longer than the object.
  if (fadeOut < 0 || fadeOut > end - pos) fadeOut = 0;
  o->ple_FadeIn = static_cast<int32_t>(fadeIn);
  o->ple_FadeOut = static_cast<int32_t>(fadeOut);

  o->ple_Projekt = source;
  o->ple_Sample = GetTrack(source, sourceTrack);
  const uint32_t flags = r.U32(48);
  o->ple_Flags = flags & ~kNamedAfterSource;
  // ple_Projekt must be set by now, since the track's new name is taken from it.
  if (flags & kNamedAfterSource) NameTrackAfterSource(o, track);
  LockSample(o->ple_Sample);
  // Insertion comes last, so the track's list receives an object whose position, sample and flags
  // are already filled in.
  InsertObjectSorted(o, track);
  return o;
}

int ReadObjectList(ProjektLoad& load, const ChunkView& objs, SampleInfo* track) {
  return WalkList(load, objs, [&](const ChunkView& ck) {
    if (ck.id != kObjc) return true;
    RecordReader r(ck.data, ck.size, kObjcSize);
    // A chunk too short for this word gives -1 and is passed over like an unlisted source, without
    // being counted in badObjects.
    const int32_t index = r.I32(0, -1);
    // A source the user skipped, or one the file never listed: no object.
    if (index < 0 || static_cast<size_t>(index) >= load.sources.size() || !load.sources[index])
      return true;
    ProjektInfo* source = load.sources[index];
    const int32_t sourceTrack = r.I32(4, -1);
    const int64_t start = r.I32(8), end = r.I32(12);
    const int64_t pos = r.I64(16), endPos = r.I64(24);
    const int32_t loopStart = r.I32(96), loopEnd = r.I32(100);
    const uint32_t flags = r.U32(48);
    // Loop bounds mean something only for a loop object; others carry them as they are.
    const bool loopValid = !(flags & PLE_LOOP) || (loopStart >= 0 && loopStart <= loopEnd);
    // The test on endPos bounds pos as well, through pos <= endPos. A record cut off before its
    // track number reads -1 there and counts as bad.
    const bool valid = sourceTrack >= 0 && sourceTrack < TrackCount(source) && start >= 0 &&
                       start <= end && pos >= 0 && pos <= endPos && endPos <= INT32_MAX && loopValid;
    if (!valid) {
      load.badObjects++;
      return true;
    }
    // Loop objects are exempt from the comparison with the source's length. For the others the
    // user decides: skipping does not add to badObjects, so ReportSkipped stays silent about it,
    // and stopping marks the load as failed.
    if (!(flags & PLE_LOOP) && (start > source->pi_Size || end > source->pi_Size)) {
      if (AskQuestionId(61243, 61247, 61368)) return true;  // Continue: skip this object
      RedrawProjekt(load.projekt);
      load.failed = true;
      return false;
    }
    if (!BuildObjectFromRecord(track, r, source, sourceTrack)) {
      load.failed = true;
      return false;
    }
    return true;
  });
}

// Fills a track that already exists. Chunks with unknown ids or list types are passed over by
// returning true, while false is kept for failures that must end the load.
int ReadTrackChunks(ProjektLoad& load, const ChunkView& trck, SampleInfo* t) {
  MixTrack& m = t->si_Mix;
  return WalkList(load, trck, [&](const ChunkView& ck) {
    if (ck.id == FOURCC_LIST) {
      if (ck.listType == kObjs) return ReadObjectList(load, ck, t) != 0;
      return true;
    }
    if (ck.id == kTrci) {
      RecordReader r(ck.data, ck.size, kTrciSize);
      m.mt_Flags = r.U32(0, m.mt_Flags);
      m.mt_Gain = r.F32(4, m.mt_Gain);
      m.mt_FaderPos = r.F32(8, m.mt_FaderPos);
      m.mt_Pan = r.F32(12, m.mt_Pan);
      m.mt_Spare = r.U32(16, m.mt_Spare);
      m.mt_Aux1Send = r.F32(20, m.mt_Aux1Send);
      m.mt_Aux2Send = r.F32(24, m.mt_Aux2Send);
      m.mt_Aux1SendDb = r.F32(28, m.mt_Aux1SendDb);
      m.mt_Aux2SendDb = r.F32(32, m.mt_Aux2SendDb);
      t->si_Volume = r.I32(36, t->si_Volume);
      t->si_TrackFlags = r.U32(40, t->si_TrackFlags);
      // If the record ends before the label, the track keeps the label it has; without this test
      // it would be blanked.
      if (r.Has(44, 1)) {
        std::memset(t->si_Label, 0, sizeof t->si_Label);
        r.TextTo(44, 32, t->si_Label, sizeof t->si_Label);
      }
      t->si_Pan = r.I32(76, t->si_Pan);
      t->si_InputDevice = r.I32(84, t->si_InputDevice);
      t->si_OutputDevice = r.I32(88, t->si_OutputDevice);
      SetTrackButtons(t);
      return true;
    }
    for (int i = 0; i < 3; i++)
      if (ck.id == kTeq[i]) {
        GetBand(RecordReader(ck.data, ck.size, kEQBandSize), m.mt_EQ[i]);
        return true;
      }
    for (int i = 0; i < 6; i++)
      if (ck.id == kTpq[i]) {
        GetState(RecordReader(ck.data, ck.size, kEQStateSize), m.mt_EQState[i]);
        return true;
      }
    if (ck.id == kTcmp) {
      GetDynamics(RecordReader(ck.data, ck.size, kDynamicsSize), m.mt_Dynamics);
    } else if (ck.id == kTeco) {
      GetEcho(RecordReader(ck.data, ck.size, kEchoSize), m.mt_Echo);
    } else if (ck.id == kCntr) {
      RecordReader r(ck.data, ck.size, kCntrSize);
      const int32_t n = r.I32(0, -1);
      // A slot number out of range is passed over without a count here; only points with such a
      // number are added to badPoints.
      if (n >= 0 && n < kAutomationSlots) {
        t->si_Automation[n].as_ParamId = r.I32(4, t->si_Automation[n].as_ParamId);
        t->si_Automation[n].as_Flags = r.U32(8, t->si_Automation[n].as_Flags);
      }
    } else if (ck.id == kRubb) {
      RecordReader r(ck.data, ck.size, kRubbSize);
      const int32_t n = r.I32(16, -1);
      const int64_t pos = r.I64(0);
      // The upper bound makes the cast of pos to 32 bits below exact. A chunk too short for the
      // slot number gives -1 and is refused here too.
      if (n < 0 || n >= kAutomationSlots || pos < 0 || pos > INT32_MAX) {
        load.badPoints++;
        return true;
      }
      // Both display bits are set only for the length of the insertion. The track's own flags are
      // put back before the result is tested, so they are restored even when the insertion fails.
      const uint32_t kept = t->si_TrackFlags;
      t->si_TrackFlags |= TRK_SHOWVOLUME | TRK_SHOWPAN;
      PlayListEntry* pt = InsertAutomationPoint(t, static_cast<int32_t>(pos), r.I32(8), r.U32(12), n, 1);
      t->si_TrackFlags = kept;
      if (!pt) {
        load.failed = true;
        return false;
      }
    } else if (ck.id == kTdrx) {
      TakeChain(load, ck, t->si_ChainData);
    }
    return true;
  });
}

TrackListReader::TrackListReader(ProjektLoad& load, size_t listBytes) : load_(load) {
  // The objects' records in one pool, sized by what the list can hold,
  // instead of a pool per fifty objects.
  ReservePlayListEntries(static_cast<int32_t>(std::min<size_t>(listBytes / (8 + kObjcSize), INT32_MAX)));
  next_ = FirstEntry<SampleInfo>(&load.projekt->pi_Tracks.list);
}

bool TrackListReader::Chunk(const ChunkView& ck) {
  if (ck.id != FOURCC_LIST || ck.listType != kTrck) return true;
  // Tracks are matched by order alone: the first trck list fills the project's first track, the
  // second the next. Surplus lists are ignored, and surplus tracks keep what they had.
  if (!next_) return true;  // more track lists than tracks
  SampleInfo* t = next_;
  next_ = NextEntry(next_);
  return ReadTrackChunks(load_, ck, t) != 0;
}

// To be called once after the last chunk, when the group numbers of all tracks are known. It runs
// after a failed read as well and hands the walk's result through unchanged.
int TrackListReader::Finish(int read) {
  RenumberGroupsBeyondLimit(load_.projekt);
  return read;
}

int ReadTrackList(ProjektLoad& load, const ChunkView& list) {
  TrackListReader reader(load, list.size);
  // The walk is the argument of Finish and so is complete before the groups are renumbered.
  return reader.Finish(WalkList(load, list, [&](const ChunkView& ck) { return reader.Chunk(ck); }));
}

// Takes one chunk at a time and returns 1 for an id it does not know as well, so the caller may
// offer it any chunk of that level.
int ReadMasterChunk(ProjektLoad& load, const ChunkView& ck) {
  MixMaster& m = load.projekt->pi_MixMaster;
  for (int i = 0; i < 3; i++) {
    if (ck.id == kTeq[i]) GetBand(RecordReader(ck.data, ck.size, kEQBandSize), m.mm_EQ[i]);
    if (ck.id == kTpq[i]) GetState(RecordReader(ck.data, ck.size, kEQStateSize), m.mm_EQState[i]);
  }
  if (ck.id == kComp) GetDynamics(RecordReader(ck.data, ck.size, kDynamicsSize), m.mm_Dynamics);
  if (ck.id == kMdrx) TakeChain(load, ck, load.projekt->pi_ChainData[0]);
  if (ck.id == kQ1dx) TakeChain(load, ck, load.projekt->pi_ChainData[1]);
  if (ck.id == kQ2dx) TakeChain(load, ck, load.projekt->pi_ChainData[2]);
  return 1;
}

// Shows one message for the whole load, built from the kinds of damage whose count is not zero,
// and none if nothing was skipped.
void ReportSkipped(const ProjektLoad& load) {
  std::string text;
  if (load.badObjects)
    text += std::to_string(load.badObjects) +
            " object(s) name a track or a span that their source project does not have.\n";
  if (load.badPoints)
    text += std::to_string(load.badPoints) + " automation point(s) name a curve that does not exist.\n";
  if (load.badChains)
    text += std::to_string(load.badChains) + " plug-in chain(s) are damaged.\n";
  if (text.empty()) return;
  MessageBoxText("The file\n" + load.path + "\nis damaged:\n" + text + "These were skipped.");
}

// Walks the records up to the end marker without copying anything. The smallest valid blob is the
// marker alone, 128 bytes, which counts as empty; one filter with 100 bytes of data makes 152 +
// 100 + 128 = 380. Bytes behind the marker are not looked at, and empty is set only when the
// result is true.
bool CheckChainBlob(const uint8_t* data, size_t size, bool* empty) {
  size_t at = 0;
  int records = 0;
  for (;;) {
    // Every step forward is checked first, so at stays within size and this unsigned difference
    // cannot wrap.
    if (size - at < kChainNameSize) return false;
    const char* name = reinterpret_cast<const char*>(data + at);
    const size_t len = strnlen(name, kChainNameSize);
    if (len == kChainNameSize) return false;  // an unterminated name
    at += kChainNameSize;
    if (std::strcmp(name, kChainEnd) == 0) {
      if (empty) *empty = records == 0;
      return true;
    }
    if (size - at < kChainClassIdSize + 8) return false;
    at += kChainClassIdSize;
    uint64_t n = 0;
    for (int i = 0; i < 8; i++) n |= static_cast<uint64_t>(data[at + i]) << (8 * i);
    at += 8;
    // Compared in 64 bits and against what is left, rather than as at + n, so that a huge length
    // can neither overflow a sum nor be cut by the cast below.
    if (n > size - at) return false;
    at += static_cast<size_t>(n);
    records++;
  }
}

// Case does not count, and only base names are compared: a mono source DrumsM matches a track
// whose file text has the base name DRUMS. A missing object, project or track gives false.
bool IsTrackNamedAfterSource(const PlayListEntry* o, const SampleInfo* track) {
  if (!o || !o->ple_Projekt || !track) return false;
  return EqualNoCase(SourceBaseName(o->ple_Projekt), BaseName(track->si_FileText));
}

// Stores the base name alone, which is what IsTrackNamedAfterSource looks for, so the bit is set
// again at the next save as long as neither name changes.
void NameTrackAfterSource(const PlayListEntry* o, SampleInfo* track) {
  if (!o || !o->ple_Projekt || !track) return;
  track->si_FileText = SourceBaseName(o->ple_Projekt);
}

// These four open the file-local Get functions to other code, with the same rule for short
// records: the caller's values stand where the chunk has none, so the structure must be
// initialised before the call.
void ReadEQBandRecord(const RecordReader& r, EQBand& band) { GetBand(r, band); }
void ReadEQStateRecord(const RecordReader& r, EQFilterState& state) { GetState(r, state); }
void ReadDynamicsRecord(const RecordReader& r, DynamicsRecord& dynamics) { GetDynamics(r, dynamics); }
void ReadEchoRecord(const RecordReader& r, EchoRecord& echo) { GetEcho(r, echo); }
