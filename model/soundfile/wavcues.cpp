#include "model/soundfile/wavcues.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "model/base/byteorder.h"
#include "model/base/pools.h"
#include "model/project/projekt.h"
#include "model/project/unfinished_edit.h"
#include "model/soundfile/bytesource.h"
#include "model/soundfile/wavchunks.h"
#include "model/store/sample.h"
#include "platform/riff/riff.h"

namespace {

// A marker as a wave file gives it back when it is opened: a cursor's
// position and name, a range's start, end and name.
using Marker = std::tuple<int64_t, int64_t, std::string>;

struct Markers {
  std::vector<Marker> cursors;
  std::vector<Marker> ranges;
  bool operator==(const Markers&) const = default;
};

std::string Cut(const std::string& text) { return text.substr(0, kPleNameSize - 1); }

// What opening the file would make of its chunks.
Markers FromFile(const WaveMetadata& meta) {
  struct Cue {
    uint32_t id;
    int64_t at;
    std::string name;
  };
  std::vector<Cue> cues;
  Markers m;
  auto find = [&](uint32_t id) -> Cue* {
    for (Cue& c : cues)
      if (c.id == id) return &c;
    return nullptr;
  };
  for (const WaveMetaItem& item : meta.items) {
    if (item.kind == WaveMetaItem::Cue) {
      cues.push_back({item.cueId, item.first, std::to_string(item.cueId)});
    } else if (item.kind == WaveMetaItem::Label) {
      if (Cue* c = find(item.cueId)) c->name = Cut(item.text);
    } else if (item.kind == WaveMetaItem::LabelledText) {
      if (Cue* c = find(item.cueId)) m.ranges.emplace_back(c->at, c->at + item.first, c->name);
    }
  }
  for (const Cue& c : cues) m.cursors.emplace_back(c.at, c.at, c.name);
  return m;
}

// The range read from a cursor's "ltxt": same cue id, starting at the cursor.
PlayListEntry* RangeOf(ProjektInfo* p, const PlayListEntry* cursor) {
  for (auto* r = FirstEntry<PlayListEntry>(&p->pi_Ranges.list); r; r = NextEntry(r))
    if (r->ple_CueId == cursor->ple_CueId && r->ple_StartSample == cursor->ple_StartSample &&
        r->ple_EndSample >= r->ple_StartSample)
      return r;
  return nullptr;
}

Markers FromProjekt(ProjektInfo* p) {
  Markers m;
  for (auto* c = FirstEntry<PlayListEntry>(&p->pi_Cursors.list); c; c = NextEntry(c)) {
    const std::string name(c->ple_Name, strnlen(c->ple_Name, kPleNameSize - 1));
    m.cursors.emplace_back(c->ple_StartSample, c->ple_StartSample, name);
    if (PlayListEntry* r = RangeOf(p, c)) m.ranges.emplace_back(c->ple_StartSample, r->ple_EndSample, name);
  }
  return m;
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t b[4];
  PutLE32(b, v);
  out.insert(out.end(), b, b + 4);
}

void PutChunk(std::vector<uint8_t>& out, FOURCC id, const std::vector<uint8_t>& data) {
  Put32(out, id);
  Put32(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() & 1) out.push_back(0);
}

// Whether the wave's "data" chunk names its audio to the end: the file ends
// there or a chunk follows it. A take's wave is written with its header
// renewed only at its end; until then what follows the declared data is
// audio, and a start after a crash takes everything behind the header as the
// take. Chunks put behind the audio meanwhile would be read as samples.
bool DataLengthFinal(MioFile* file) {
  const int64_t length = mmioLength(file);
  int64_t at = 12;
  uint8_t head[8];
  while (at + 8 <= length) {
    if (mmioSeek(file, at, MMIO_SEEK_SET) != at || mmioRead(file, head, 8) != 8) return false;
    const int64_t size = GetLE32(head + 4);
    if (GetLE32(head) == mmioFOURCC('d', 'a', 't', 'a')) {
      const int64_t end = at + 8 + size + (size & 1);
      if (end == length || (size & 1 && end - 1 == length)) return true;
      if (end + 8 > length) return false;
      if (mmioSeek(file, end, MMIO_SEEK_SET) != end || mmioRead(file, head, 8) != 8) return false;
      // A chunk's head: an id of four printable characters and a size the
      // file holds. Audio there would rarely pass both.
      for (int i = 0; i < 4; ++i)
        if (head[i] < 0x20 || head[i] > 0x7E) return false;
      return end + 8 + static_cast<int64_t>(GetLE32(head + 4)) <= length;
    }
    at += 8 + size + (size & 1);
  }
  return false;
}

// The file part of the project's one wave track, or null.
SIExtension* WaveFileOf(ProjektInfo* p) {
  if (!p || p->pi_Kind != PROJEKT_PHYSICAL || TrackCount(p) != 1) return nullptr;
  SampleInfo* t = GetTrack(p, 0);
  return t && (t->si_Flags & MEM_WAVE) ? t->si_Extension : nullptr;
}

void Sort(Markers& m) {
  std::sort(m.cursors.begin(), m.cursors.end());
  std::sort(m.ranges.begin(), m.ranges.end());
}

uint64_t Digest(Markers m) {
  Sort(m);
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* data, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const uint8_t*>(data)[i]) * 1099511628211ull;
  };
  for (const auto* list : {&m.cursors, &m.ranges}) {
    const uint64_t count = list->size();
    mix(&count, sizeof count);
    for (const auto& [from, to, name] : *list) {
      mix(&from, sizeof from);
      mix(&to, sizeof to);
      const uint64_t length = name.size();
      mix(&length, sizeof length);
      mix(name.data(), name.size());
    }
  }
  return h;
}

}  // namespace

void NoteWaveCuesAsRead(ProjektInfo* p) {
  if (SIExtension* file = WaveFileOf(p)) {
    file->se_CuesAsRead = Digest(FromProjekt(p));
    file->se_CuesAsReadKnown = true;
  }
}

int WriteWaveCuesInPlace(ProjektInfo* p) {
  if (!p || p->pi_Kind != PROJEKT_PHYSICAL || (p->pi_Mode & (MEM_HD | MEM_WAVE)) != (MEM_HD | MEM_WAVE) ||
      (p->pi_Flags & PIF_READONLY) || TrackCount(p) != 1)
    return 1;
  SampleInfo* t = GetTrack(p, 0);
  if (!t || !(t->si_Flags & MEM_WAVE) || (t->si_TrackFlags & TRK_READONLY) || !t->si_Extension ||
      !t->si_Extension->se_File)
    return 1;
  // A take's mark stands until the take's project file is written: a crash
  // before then is recovered from the file's length, which must hold audio
  // alone. Its markers go into the wave at the next save.
  if (TakeStartOf(p).frames >= 0 || !DataLengthFinal(t->si_Extension->se_File)) return 1;
  // Nothing is written while the file already says what the project holds,
  // in whatever order: a wave only opened and saved stays as it was.
  MioSource source(t->si_Extension->se_File);
  Markers inFile = FromFile(ParseWaveMetadata(source));
  Markers now = FromProjekt(p);
  // Reading may have mended what the file said (a cue behind the end, a
  // label of no cue): markers nobody changed since then leave it as it is.
  SIExtension* file = t->si_Extension;
  if (file->se_CuesAsReadKnown && file->se_CuesAsRead == Digest(now)) return 1;
  Sort(inFile);
  Sort(now);
  if (inFile == now) return 1;

  std::vector<uint8_t> cue, adtl, chunks;
  Put32(cue, static_cast<uint32_t>(p->pi_Cursors.count));
  Put32(adtl, mmioFOURCC('a', 'd', 't', 'l'));
  std::vector<uint8_t> texts;
  uint32_t id = 0;
  for (auto* c = FirstEntry<PlayListEntry>(&p->pi_Cursors.list); c; c = NextEntry(c), ++id) {
    PlayListEntry* range = RangeOf(p, c);
    const auto at = static_cast<uint32_t>(c->ple_StartSample);
    for (uint32_t w : {id, at, mmioFOURCC('d', 'a', 't', 'a'), 0u, 0u, at}) Put32(cue, w);
    std::vector<uint8_t> labl;
    Put32(labl, id);
    labl.insert(labl.end(), c->ple_Name, c->ple_Name + strnlen(c->ple_Name, kPleNameSize - 1));
    labl.push_back(0);
    PutChunk(adtl, mmioFOURCC('l', 'a', 'b', 'l'), labl);
    if (range) {
      // cue id, sample length, purpose, then country, language, dialect and
      // code page (16 bits each), as the standard lays them out.
      std::vector<uint8_t> ltxt;
      Put32(ltxt, id);
      Put32(ltxt, static_cast<uint32_t>(range->ple_EndSample - range->ple_StartSample));
      Put32(ltxt, mmioFOURCC('r', 'g', 'n', ' '));
      ltxt.insert(ltxt.end(), 8, 0);
      PutChunk(texts, mmioFOURCC('l', 't', 'x', 't'), ltxt);
      range->ple_CueId = id;
    }
    c->ple_CueId = id;
  }
  adtl.insert(adtl.end(), texts.begin(), texts.end());
  PutChunk(chunks, mmioFOURCC('c', 'u', 'e', ' '), cue);
  PutChunk(chunks, FOURCC_LIST, adtl);
  const int written = ReplaceWaveChunks(
      t,
      [](uint32_t chunk, uint32_t form) {
        return chunk == mmioFOURCC('c', 'u', 'e', ' ') ||
               (chunk == FOURCC_LIST && form == mmioFOURCC('a', 'd', 't', 'l'));
      },
      chunks);
  if (written) NoteWaveCuesAsRead(p);
  return written;
}
