/*
 * Multiplies a span of sample data by gains read from a second open project, which the user picks
 * by name. The name lives in gSampleName: ChooseAmpliModulator sets it and AmpliModEntries reads
 * it to put that project first next time. RunAmpliModDialog only yields the modulator;
 * ApplyAmpliMod does the work, checks the modulator again and hands each source track with its
 * partner to AmpliModTrack. That method walks paged pointers in runs and leaves the arithmetic of
 * each run to ModulateRun.
 */
#include "effects/amplimod.h"

#include <algorithm>
#include <cctype>

#include "edit/objects.h"
#include "effects/effect_types.h"
#include "effects/preview.h"
#include "effects/services/dialogs.h"
#include "effects/store_value.h"
#include "model/base/list.h"
#include "model/base/pools.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "model/services/views.h"
#include "model/state/state.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "platform/ui/messages.h"
#include "shell/document.h"
#include "shell/long_action.h"

namespace {

constexpr const char* kFile = "AmpliMod";
constexpr int kNoModulator = 208;
constexpr int kProgressText = 61325;

std::string gSampleName;
void ResetAmpliMod() { gSampleName.clear(); }
const bool kRegistered = RegisterStateReset(&ResetAmpliMod);

bool IsBlank(const std::string& entry) { return entry.find_first_not_of(' ') == std::string::npos; }

bool SameName(const std::string& a, const std::string& b) {
  // The casts keep a negative char from reaching tolower, where it would be undefined behaviour.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The projects an effect run itself closes and makes anew: a modulator among
// them would be freed while it is read.
bool IsReplacedByRuns(const std::string& name) { return SameName(name, "Preview") || SameName(name, "Undo"); }

// One empty track is enough to refuse the project, because ApplyAmpliMod can pair any of its
// tracks with a source track. A project without tracks fails too.
bool HasData(ProjektInfo* p) {
  if (!p || p->pi_Size <= 0) return false;
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t))
    if (t->si_Length <= 0) return false;
  return TrackCount(p) > 0;
}

// The projects whose data the effect changes: the project itself, or the
// sources of a VIP's selected objects.
template <typename Check>
bool EachSource(ProjektInfo* p, Check&& check) {
  // Stops at the first source that fails. A source played by several selected objects is checked
  // once for each of them, and a VIP with nothing selected passes.
  if (p->pi_Kind != PROJEKT_VIRTUAL) return check(p);
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t))
    for (PlayListEntry* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
      if ((o->ple_Flags & PLE_SELECTED) && o->ple_Projekt && !check(o->ple_Projekt)) return false;
  return true;
}

// n values: out[i] = (m[i] + M) / (2 M) x in[i]; in and out may be the same
// memory.
template <typename S, typename D, typename M>
void ModulateRun(const S* in, D* out, const M* m, int32_t n, double full) {
  const double twice = 2.0 * full;
  for (int32_t i = 0; i < n; ++i) {
    // A modulator value of 0 gives a gain of 0.5, so a silent modulator halves the level. With
    // full at 32767, a value of 16384 gives 49151 / 65534, about 0.75.
    const double gain = (static_cast<double>(m[i]) + full) / twice;
    out[i] = effects::StoreValue<D>(static_cast<float>(gain * static_cast<double>(in[i])));
  }
}

}  // namespace

const std::string& AmpliModSampleName() { return gSampleName; }

std::vector<std::string> AmpliModEntries(ProjektInfo* projekt) {
  std::vector<std::string> entries;
  const auto offered = [&](const ProjektInfo* p) {
    return p != projekt && p->pi_Kind == PROJEKT_PHYSICAL && !IsReplacedByRuns(p->pi_Name) &&
           !(projekt && SameName(p->pi_Name, projekt->pi_Name));
  };
  ProjektInfo* last = gSampleName.empty() || IsBlank(gSampleName) ? nullptr : FindProjekt(gSampleName.c_str(), 1);
  if (last && !offered(last)) last = nullptr;
  entries.push_back(last ? last->pi_Name : std::string(" "));
  for (ProjektInfo* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); p; p = NextEntry(p))
    if (p != last && offered(p) && !SameName(p->pi_Name, gSampleName)) entries.push_back(p->pi_Name);
  return entries;
}

ProjektInfo* ChooseAmpliModulator(const std::string& entry) {
  // Stored before the checks, so a refused entry also replaces the remembered name.
  gSampleName = entry;
  ProjektInfo* m = IsBlank(entry) || IsReplacedByRuns(entry) ? nullptr : FindProjekt(entry.c_str(), 1);
  if (!HasData(m)) {
    MessageBoxId(kNoModulator, MB_OK);
    return nullptr;
  }
  return m;
}

void PreviewAmpliMod(ProjektInfo* projekt, const std::string& entry) {
  if (ProjektInfo* m = ChooseAmpliModulator(entry)) PreviewEffect(projekt, FX_AMPLIMOD, m);
}

ProjektInfo* RunAmpliModDialog(ProjektInfo* projekt) {
  if (!projekt) return nullptr;
  if (!EachSource(projekt, [](ProjektInfo* s) { return Check16BitProjekt(s) != 0; })) return nullptr;
  if (!EachSource(projekt, [](ProjektInfo* s) { return CheckWritable(s) != 0; })) return nullptr;
  AmpliModDialogRecord r;
  r.projekt = projekt;
  r.entries = AmpliModEntries(projekt);
  r.createCopy = (TheSettings.UndoFunctionFlags & kAmpliModCopyBit) != 0;
  // A cancelled dialog returns here and leaves the Create Copy setting as it was.
  if (!Service<EffectAmpliModDialogs>::Get().RunAmpliMod(r)) return nullptr;
  if (r.createCopy)
    TheSettings.UndoFunctionFlags |= kAmpliModCopyBit;
  else
    TheSettings.UndoFunctionFlags &= ~kAmpliModCopyBit;
  const int at = std::clamp(r.selected, 0, static_cast<int>(r.entries.size()) - 1);
  return ChooseAmpliModulator(r.entries.empty() ? std::string(" ") : r.entries[at]);
}

int AmpliModTrack(SampleInfo* src, SampleInfo* dst, SampleInfo* mod, int64_t start, int64_t end, int64_t target) {
  if (!src || !dst || !mod || src->si_Length <= 0) return 1;
  // The destination is the source or a project made like it.
  if (mod->si_Length <= 0 || dst->si_BytesPerSample != src->si_BytesPerSample) return 0;
  // Positions count single values, not frames. The span is cut to both tracks: a source of 1000
  // with span 900 to 1200 gives 100 values, and target 950 in a destination of 1000 cuts them to
  // 50. A span with nothing left counts as done.
  start = std::max<int64_t>(start, 0);
  int64_t count = std::min<int64_t>(end, src->si_Length) - start;
  count = std::min<int64_t>(count, int64_t{dst->si_Length} - target);
  if (count <= 0 || target < 0) return 1;
  // In place, a single pointer both reads and writes, so further down it is advanced once and
  // freed once.
  const bool inPlace = src == dst && start == target;
  VPointer* out = CreateVPointer(dst, static_cast<int32_t>(target), VP_READ | VP_WRITE,
                                 dst->si_BytesPerSample, kFile, __LINE__, 0);
  VPointer* in = inPlace ? out
                         : CreateVPointer(src, static_cast<int32_t>(start), VP_READ, src->si_BytesPerSample, kFile,
                                          __LINE__, 0);
  VPointer* m = CreateVPointer(mod, 0, VP_READ, mod->si_BytesPerSample, kFile, __LINE__, 0);
  bool done = false;
  if (out && in && m) {
    StartPointerProgress(in, static_cast<int32_t>(start), static_cast<int32_t>(start + count), kProgressText);
    const double full = mod->si_Max;
    const int32_t modLength = mod->si_Length;
    int32_t modRead = 0;
    int64_t left = count;
    // Page by page: each pass takes what all three pointers have before
    // their next page change (and before the modulator's loop point).
    while (left > 0) {
      // With 10000 values left, 4096 available at each pointer and a modulator of 3000, the first
      // pass takes 3000 and rewinds the modulator. The next takes the 1096 values the other two
      // pointers still have, and modRead stands at 1096.
      const int32_t n = static_cast<int32_t>(std::min<int64_t>(
          {left, PointerRun(in), PointerRun(out), PointerRun(m), int64_t{modLength - modRead}}));
      // S is the type of both input and output, which is why differing widths were refused above;
      // the modulator may have a width of its own.
      effects::ByWidth(src->si_BytesPerSample, [&]<typename S>() {
        return effects::ByWidth(mod->si_BytesPerSample, [&]<typename M>() {
          ModulateRun<S, S, M>(PointerData<S>(in), PointerData<S>(out), PointerData<M>(m), n, full);
          return true;
        });
      });
      left -= n;
      modRead += n;
      // The modulator starts again at its first value; moving there
      // directly keeps its pointer from running past its end.
      if (modRead == modLength) {
        modRead = 0;
        if (!MovePointer(m, 0)) break;
      } else {
        PointerAdvance(m, n);
      }
      if (!inPlace) PointerAdvance(in, n);
      PointerAdvance(out, n);
      // KeepGoing is asked only while values remain, so a finished track counts as done. Values
      // written before a stop stay written.
      if (left > 0 && !KeepGoing()) break;
    }
    done = left == 0;
    EndPointerProgress();
  }
  if (m) FreeVPointer(m, kFile, __LINE__);
  if (in && !inPlace) FreeVPointer(in, kFile, __LINE__);
  if (out) FreeVPointer(out, kFile, __LINE__);
  return done ? 1 : 0;
}

int ApplyAmpliMod(ProjektInfo* source, ProjektInfo* destination, ProjektInfo* modulator, int32_t start, int32_t end,
                  int32_t target) {
  if (!source || !destination) return 0;
  if (!Check16BitProjekt(source) || !CheckWritable(destination)) return 0;
  if (!HasData(modulator)) {
    MessageBoxId(kNoModulator, MB_OK);
    return 0;
  }
  if (end < start) std::swap(start, end);
  StartLongAction();
  bool whole = true;
  // HasData guarantees at least one track, so modTracks - 1 is a valid index. Two modulator tracks
  // against four source tracks pair as 0, 1, 1, 1.
  const int modTracks = TrackCount(modulator);
  int i = 0;
  for (SampleInfo* s = GetTrack(source, 0); s && whole; s = NextEntry(s), ++i) {
    SampleInfo* d = GetTrack(destination, i);
    if (!d) break;
    // Turns frames into value positions, in 64 bits so that the products cannot overflow: frame
    // 100 of a stereo track is value 200.
    const int64_t c = std::max(s->si_Channels, 1);
    whole = AmpliModTrack(s, d, GetTrack(modulator, std::min(i, modTracks - 1)), start * c, end * c, target * c) &&
            ContinueAction;
  }
  // These updates also run after an abort, since part of the destination may have been rewritten
  // by then.
  RefreshProjektOverview(destination, 1);
  EndLongAction();
  RedrawProjekt(destination);
  UpdateVIPsOfProjekt(destination, 0);
  UpdateHDProjektFile(destination);
  return whole ? 1 : 0;
}
