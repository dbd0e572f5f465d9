/*
 * Turns a project's CD markers and sample objects into the lines of a table of contents and writes
 * them to a file beside the project. An entry point first runs the refusals it has, which show a
 * message and give 0 before the table is opened; it then builds a TocLines and calls Open, the
 * line makers and Close in that order. The sealed form starts with header lines and stays in
 * memory until Close, while the plain form has no header and goes to a replacement file line by
 * line. A failed line stops the makers, and Close turns it into the 0 that the caller sees.
 */
#include "cd/toc_writers.h"

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <vector>

#include "cd/toc.h"
#include "cd/toc_stream.h"
#include "engine/vip/bounce.h"
#include "model/base/pools.h"
#include "model/base/prim.h"
#include "model/base/settings.h"
#include "model/project/cdmarkers.h"
#include "model/project/projekt.h"
#include "model/project/vipinsert.h"
#include "model/store/sample.h"
#include "platform/file/file.h"
#include "platform/file/make_folder.h"
#include "platform/textkit/textkit.h"
#include "platform/ui/filled_messages.h"
#include "platform/ui/messages.h"
#include "res/strings.h"
#include "view/formats.h"

// One table of contents on its way to the disk: lines of either form, the
// file replaced whole only when every line reached it.
class TocLines {
 public:
  TocLines(ProjektInfo* p, bool sealed) : path_(TocPathOf(p, sealed)), sealed_(sealed), stream_(sink_) {}
  // file_ is still set only when a plain table was opened and Close never ran; the replacement is
  // then ended with false, so the half-written text does not take the old file's place.
  ~TocLines() {
    if (file_) EndFileReplacement(&replacement_, false);
  }
  bool Sealed() const { return sealed_; }
  bool Open() {
    // A new VIP's folder is made only when something is first written into it.
    if (!MakeFolder(GetPathDir(path_))) return false;
    // The sealed form opens no file here: its bytes are gathered in sink_, and Close begins the
    // replacement once they are complete.
    if (sealed_) return true;
    file_ = BeginFileReplacement(path_, TempNaming::Suffix, &replacement_, 1);
    return file_ != nullptr;
  }
  // Failure sticks: after one line fails, later ones are turned away at once, so a table can't go
  // on with a gap in it. The line end is added here, so callers pass the text without one.
  bool Line(const std::string& line) {
    if (failed_) return false;
    const std::string text = line + "\r\n";
    if (sealed_) {
      stream_.Write(text);
      failed_ = stream_.Overflowed();
    } else {
      // A short count is a failure too, not just an error result: the number written must equal
      // the text with its two line-end bytes.
      failed_ = CheckedWrite(file_, text.data(), static_cast<int64_t>(text.size()), path_, 1) !=
                static_cast<int64_t>(text.size());
    }
    return !failed_;
  }
  // Writes the file: 1, or 0 when a line or the file failed (the old file stays).
  int Close() {
    if (!sealed_) {
      HMMIO f = file_;
      // Cleared before the replacement is ended, so the destructor doesn't end it a second time.
      // EndFileReplacement runs after a failed line as well, with false as its second argument.
      file_ = nullptr;
      return f && EndFileReplacement(&replacement_, !failed_) && !failed_;
    }
    if (!stream_.Close()) return 0;  // too long: the stream said so
    if (sink_.bytes.empty()) return 1;
    HMMIO f = BeginFileReplacement(path_, TempNaming::Suffix, &replacement_, 1);
    if (!f) return 0;
    // The whole sealed text goes out in one write; if fewer bytes arrive, ok is false and is
    // handed to EndFileReplacement, which still has to be called.
    const bool ok = CheckedWrite(f, sink_.bytes.data(), static_cast<int64_t>(sink_.bytes.size()), path_, 1) ==
                    static_cast<int64_t>(sink_.bytes.size());
    return EndFileReplacement(&replacement_, ok) && ok;
  }

 private:
  std::string path_;
  bool sealed_;
  // Must stay declared before stream_: members are built in this order, and the constructor hands
  // sink_ to stream_.
  MemoryTocSink sink_;
  CTOCStream stream_;
  FileReplacement replacement_;
  HMMIO file_ = nullptr;
  bool failed_ = false;
};

namespace {

bool SealedForm() { return (TheSettings.Flags & kFlagsSealedToc) != 0; }

// A snapshot in list order, so [0] and [1] are the project's first two tracks. The pointers stay
// owned by the project.
std::vector<SampleInfo*> Tracks(ProjektInfo* p) {
  std::vector<SampleInfo*> out;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) out.push_back(t);
  return out;
}

// The first position after the object: one placed at 1000 that plays samples 200 to 700 ends at
// 1500.
int32_t ObjectEnd(const PlayListEntry* o) { return o->ple_Position + (o->ple_EndSample - o->ple_StartSample); }

bool HasTrackMarker(ProjektInfo* p) {
  for (auto* c = FirstEntry<PlayListEntry>(&p->pi_Cursors.list); c; c = NextEntry(c))
    if (IsCDTrackMarker(c)) return true;
  return false;
}

// The file that holds a project's samples: an HD track's own file, else the
// project's name as a wave file beside it.
std::string SampleFileOf(ProjektInfo* p, const SampleInfo* track) {
  if (track && track->si_Extension && !track->si_Extension->se_Path.empty()) return track->si_Extension->se_Path;
  std::string path;
  BuildPathTo(p->pi_Directory, p->pi_Name, path);
  return SetExtWAV(path, true);
}

std::string SourcePath(const PlayListEntry* o) { return SampleFileOf(o->ple_Projekt, o->ple_Sample); }

// The three numbers are samples: where the piece starts on the disc, then the range taken from the
// file. Only the sealed form quotes the path.
std::string FileLine(bool sealed, const std::string& path, int64_t at, int64_t from, int64_t to) {
  return "FILE " + (sealed ? QuoteTocText(path) : path) + " AT " + std::to_string(at) + " FROM " +
         std::to_string(from) + " TO " + std::to_string(to);
}

bool Header(ProjektInfo* p, TocLines& out) {
  if (!out.Line(kTocFirstLine) || !out.Line(kTocSecondLine)) return false;
  // A project made before its disc options were set holds 0: the disc then
  // starts with track 1, as one whose options say so.
  const int32_t first = p->pi_CDFirstTrack >= 1 && p->pi_CDFirstTrack <= 99 ? p->pi_CDFirstTrack : 1;
  if (first != 1 && !out.Line("STARTINDEX " + std::to_string(first))) return false;
  if (!p->pi_CDCatalog.empty() && !out.Line("CATALOG " + p->pi_CDCatalog)) return false;
  return p->pi_CDTitle.empty() || out.Line("TITLE " + QuoteTocText(p->pi_CDTitle));
}

// Three passes over the same cursors, so all INDEX lines come first, then SUBINDEX, then PAUSE;
// inside each group the order is that of the cursor list. Marker positions are moved by the start
// pause, as the FILE lines are, so both count from the same zero.
bool MarkerLines(ProjektInfo* p, TocLines& out) {
  const int64_t pause = TheSettings.StartPauseSamples;
  auto at = [&](const PlayListEntry* c) { return FormatCDTime(p, pause + c->ple_StartSample); };
  auto cursors = [&] {
    std::vector<PlayListEntry*> v;
    for (auto* c = FirstEntry<PlayListEntry>(&p->pi_Cursors.list); c; c = NextEntry(c)) v.push_back(c);
    return v;
  }();
  for (auto* c : cursors) {
    if (!IsCDTrackMarker(c)) continue;
    std::string line = "INDEX AT " + at(c);
    if (c->ple_Flags & 0x800000) line += " COPYPROT";
    if (c->ple_Flags & 0x40000000) line += " COPYGEN";
    if (c->ple_Flags & 0x1000000) line += " PREEMPHASIS";
    // The length is capped at 12, so a code that fills those 12 bytes without a terminating zero
    // is not read past them.
    if (c->ple_ISRC[0]) line += " ISRC " + std::string(c->ple_ISRC, strnlen(c->ple_ISRC, 12));
    if (c->ple_Name[0]) line += " " + QuoteTocText(c->ple_Name);
    if (!out.Line(line)) return false;
  }
  for (auto* c : cursors) {
    if (!IsCDSubIndexMarker(c)) continue;
    std::string line = "SUBINDEX AT " + at(c);
    if (c->ple_Name[0]) line += " " + QuoteTocText(c->ple_Name);
    if (!out.Line(line)) return false;
  }
  for (auto* c : cursors)
    if (IsCDPauseMarker(c) && !out.Line("PAUSE AT " + at(c))) return false;
  return true;
}

// The objects of the first two tracks merged by position; on equal starts
// track 2's first.
bool ObjectFileLines(ProjektInfo* p, TocLines& out) {
  const int64_t pause = TheSettings.StartPauseSamples;
  // A project that is not virtual has one file: a single line covers it from 0 to pi_Size. If it
  // has no track, SampleFileOf gets null and uses the project's name.
  if (p->pi_Kind != PROJEKT_VIRTUAL) {
    return out.Line(
        FileLine(out.Sealed(), SampleFileOf(p, FirstEntry<SampleInfo>(&p->pi_Tracks.list)), pause, 0, p->pi_Size));
  }
  const auto tracks = Tracks(p);
  PlayListEntry* a = tracks.size() > 0 ? FirstEntry<PlayListEntry>(&tracks[0]->si_Objects.list) : nullptr;
  PlayListEntry* b = tracks.size() > 1 ? FirstEntry<PlayListEntry>(&tracks[1]->si_Objects.list) : nullptr;
  while (a || b) {
    // next is a reference to a or b, so the assignment at the end of the loop advances the list
    // the line came from. With a at 0 and 500 and b at 300 the lines come out as 0, 300, 500. The
    // merge does not sort: each list must already be in position order.
    PlayListEntry*& next = (!a || (b && b->ple_Position <= a->ple_Position)) ? b : a;
    if (!out.Line(FileLine(out.Sealed(), SourcePath(next), pause + next->ple_Position, next->ple_StartSample,
                           next->ple_EndSample)))
      return false;
    next = NextEntry(next);
  }
  return true;
}

// Gives 0 so that a caller can show the message and leave in one return statement.
int Refuse(int id) {
  MessageBoxId(id, MB_OK | MB_ICONSTOP);
  return 0;
}

// Judged by the first track of the object's source project, not by the object's own sample; 4-byte
// samples count as well, whatever si_Bits says.
bool Is24Bit(const PlayListEntry* o) {
  if (!o->ple_Projekt) return false;
  auto* first = FirstEntry<SampleInfo>(&o->ple_Projekt->pi_Tracks.list);
  return first && (first->si_Bits >= 24 || first->si_BytesPerSample == 4);
}

// 606 with the file of the object that is refused, when there is one: in a
// VIP of many objects the user must know which file to convert.
int RefuseSource(const PlayListEntry* o) {
  if (!o) return Refuse(606);
  ShowCdFormatRefusal(SourcePath(o));
  return 0;
}

// An object without a project gives 0, which never equals 44100, so the CD checks refuse it.
int SourceRate(const PlayListEntry* o) { return o->ple_Projekt ? o->ple_Projekt->pi_Rate : 0; }

}  // namespace

void ShowCdFormatRefusal(const std::string& line) {
  MessageBoxRequest request;
  request.textId = 606;
  request.text = std::string(GetResString(606)) + "\n" + line;
  request.style = MB_OK | MB_ICONSTOP;
  request.helpContext = 606;
  ShowMessageBoxRequest(request);
}

int CheckCdAudioSources(ProjektInfo* vip) {
  if (!vip || vip->pi_Kind != PROJEKT_VIRTUAL) return 1;
  // A VIP's positions become disc addresses as they stand, and an HD
  // project's sample file has no header that the writer could check: a
  // source at another rate went to disc at the wrong speed without a word.
  for (auto* t : Tracks(vip))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o)) {
      const SampleInfo* s = o->ple_Sample;
      // 24-bit sources are let through here; SaveTOCFromObjects turns them away with message 291
      // before it calls this check.
      if (SourceRate(o) != 44100 || !s || s->si_Channels != 2 || (s->si_BytesPerSample != 2 && !Is24Bit(o)))
        return RefuseSource(o);
    }
  return vip->pi_Rate == 44100 ? 1 : Refuse(606);
}

int CheckVipSourceRates(ProjektInfo* vip, int32_t from, int32_t to) {
  if (!vip || vip->pi_Kind != PROJEKT_VIRTUAL) return 1;
  // Both ends count: an object that ends exactly at from is still in the span, unlike in
  // CheckTOCTrackObjects, where it is not.
  auto inSpan = [from, to](const PlayListEntry* o) { return o->ple_Position <= to && ObjectEnd(o) >= from; };
  // A VIP plays each object's samples at the VIP's rate and converts none:
  // an object of another rate would reach the disc at the wrong speed, and
  // no single rate of the VIP is right for all of them.
  for (auto* t : Tracks(vip))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
      if (inSpan(o) && SourceRate(o) != vip->pi_Rate) {
        // The first mismatch isn't always the file to convert. In a 48000 Hz VIP holding a 44100
        // and a 48000 object, the 44100 one differs from the VIP, but this second search names the
        // 48000 one. Only when every object in the span is at 44100 is the mismatch itself named.
        for (auto* u : Tracks(vip))
          for (auto* q = FirstEntry<PlayListEntry>(&u->si_Objects.list); q; q = NextEntry(q))
            if (inSpan(q) && SourceRate(q) != 44100) return RefuseSource(q);
        return RefuseSource(o);
      }
  return 1;
}

std::string TocPathOf(ProjektInfo* p, bool sealed) {
  std::string path;
  BuildPathTo(p->pi_Directory, p->pi_Name, path);
  return sealed ? SetExtTCX(path, true) : SetExtTOC(path, true);
}

int CheckTOCTrackObjects(ProjektInfo* vip, int track, int32_t from, int32_t to) {
  const auto tracks = Tracks(vip);
  std::vector<PlayListEntry*> in[2];
  // Only the first two tracks are looked at, and the span is half open: an object that ends at
  // from or starts at to belongs to the neighbouring track.
  for (size_t t = 0; t < std::min<size_t>(2, tracks.size()); ++t)
    for (auto* o = FirstEntry<PlayListEntry>(&tracks[t]->si_Objects.list); o; o = NextEntry(o))
      if (o->ple_Position < to && ObjectEnd(o) > from) in[t].push_back(o);
  auto refuse = [&](int id) {
    MessageBoxIdWith(id, {track});
    return 0;
  };
  if (in[0].empty() && in[1].empty()) return refuse(194);
  for (const auto& list : in)
    for (auto* o : list) {
      // A fade matters only where it reaches into the span. An object at 0 with a fade-in of 500
      // is refused for a span from 0, but passes for one from 1000, where the fade is over.
      const bool fadeIn = o->ple_FadeIn > 0 && o->ple_Position < to && o->ple_Position + o->ple_FadeIn > from;
      const bool fadeOut = o->ple_FadeOut > 0 && ObjectEnd(o) - o->ple_FadeOut < to && ObjectEnd(o) > from;
      if (o->ple_Volume != 0xFFFF || fadeIn || fadeOut) return refuse(195);
    }
  for (auto* a : in[0])
    for (auto* b : in[1]) {
      // The overlap of the two objects is cut to the span. Objects 0 to 1000 and 800 to 2000 clash
      // in a span from 0, but from 1000 on lo and hi are both 1000 and nothing is refused.
      const int32_t lo = std::max({a->ple_Position, b->ple_Position, from});
      const int32_t hi = std::min({ObjectEnd(a), ObjectEnd(b), to});
      if (lo < hi) return refuse(196);
    }
  for (const auto& list : in)
    for (auto* o : list)
      if ((o->ple_Flags & PLE_CROSSFADE) && o->ple_Position >= from && o->ple_Position < to) {
        // A flagged crossfade counts only if the object starts in the span and really overlaps the
        // one before it in its own list; the first object has none before it.
        PlayListEntry* before = PrevEntry(o);
        if (before && o->ple_Position < ObjectEnd(before)) return refuse(197);
      }
  return 1;
}

int CheckAllTOCTracks(ProjektInfo* vip) {
  std::vector<int32_t> marks;
  for (auto* c = FirstEntry<PlayListEntry>(&vip->pi_Cursors.list); c; c = NextEntry(c))
    if (IsCDTrackMarker(c)) marks.push_back(c->ple_StartSample);
  // Numbers the spans from 1. With markers at 0, 1000 and 5000 and the last object ending at 8000,
  // the loop checks tracks 1 and 2, and n is then 3 for the piece from 5000 to 8000. Without
  // markers nothing is checked and the result is 1.
  int n = 1;
  for (size_t i = 0; i + 1 < marks.size(); ++i, ++n)
    if (!CheckTOCTrackObjects(vip, n, marks[i], marks[i + 1])) return 0;
  const int32_t end = GetLastObjectEnd(vip);
  if (!marks.empty() && end > marks.back() && !CheckTOCTrackObjects(vip, n, marks.back(), end)) return 0;
  return 1;
}

int SaveTOCWithNewFile(ProjektInfo* vip) {
  if (!vip || vip->pi_Kind != PROJEKT_VIRTUAL) return 0;
  if (GetLastObjectEnd(vip) <= 0) return Refuse(193);
  if (!HasTrackMarker(vip)) return Refuse(61434);
  if (!CheckVipSourceRates(vip)) return 0;
  // Set before the render and not put back afterwards. The bit that SealedForm reads is not among
  // those changed, so the form of the table stays as it was.
  TheSettings.Flags = (TheSettings.Flags & ~(0x20u | 0x1000u)) | 0x10u;
  ProjektInfo* bounced = BounceProjekt(vip, 0, 0, 2, 1, 0);
  if (!bounced) return 0;
  // The new file's markers come without their ISRCs, and its disc fields are
  // the VIP's: both taken from the VIP, track by track.
  std::vector<PlayListEntry*> ours, theirs;
  for (auto* c = FirstEntry<PlayListEntry>(&vip->pi_Cursors.list); c; c = NextEntry(c))
    if (IsCDTrackMarker(c)) ours.push_back(c);
  for (auto* c = FirstEntry<PlayListEntry>(&bounced->pi_Cursors.list); c; c = NextEntry(c))
    if (IsCDTrackMarker(c)) theirs.push_back(c);
  // Markers are paired by their order in the two lists; if the counts differ, the surplus ones
  // keep what they have.
  for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i)
    std::memcpy(theirs[i]->ple_ISRC, ours[i]->ple_ISRC, sizeof theirs[i]->ple_ISRC);
  TocLines out(vip, SealedForm());
  if (!out.Open()) return 0;
  if ((!out.Sealed() || Header(vip, out)) &&
      out.Line(FileLine(out.Sealed(), LastBounceFilePath, TheSettings.StartPauseSamples, 0, bounced->pi_Size)))
    MarkerLines(bounced, out);
  return out.Close();
}

int SaveTOCFromObjects(ProjektInfo* vip) {
  if (!vip || vip->pi_Kind != PROJEKT_VIRTUAL) return 0;
  const auto tracks = Tracks(vip);
  bool direct = tracks.size() > 1 && tracks[0]->si_Channels == 2;
  bool changes = false, any = false, float24 = false;
  for (auto* t : tracks) {
    const bool holds = t->si_Objects.count > 0;
    // FILE lines carry no volume, pan or automation, so such settings would be lost. A track's
    // volume counts only if it holds objects, its pan in any case, and a curve only when its flag
    // is set and it has points.
    if ((holds && (t->si_Volume != 0x7FFF || t->si_Pan != 0)) || t->si_Pan != 0 ||
        ((t->si_TrackFlags & 0x4000) && t->si_Automation[0].as_Points.count > 0) ||
        ((t->si_TrackFlags & 0x40000) && t->si_Automation[1].as_Points.count > 0))
      changes = true;
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o)) {
      any = true;
      float24 |= Is24Bit(o);
      if (!o->ple_Sample || (o->ple_Sample->si_Flags & MEM_RAM) || o->ple_Sample->si_Channels != 2) direct = false;
    }
  }
  if (!direct) return Refuse(323);
  // The one obstacle the user may accept; a refusal here ends the save without a further message.
  if (changes && !AskQuestionId(295, 61247, 61248)) return 0;
  if (float24) return Refuse(291);
  if (!any) return Refuse(193);
  if (!CheckCdAudioSources(vip)) return 0;
  if (!HasTrackMarker(vip)) return Refuse(61434);
  if (!CheckAllTOCTracks(vip)) return 0;
  TocLines out(vip, SealedForm());
  if (!out.Open()) return 0;
  if ((!out.Sealed() || Header(vip, out)) && ObjectFileLines(vip, out)) MarkerLines(vip, out);
  return out.Close();
}

int SaveTOCForPhysProjekt(ProjektInfo* p) {
  if (!p) return 0;
  if (!HasTrackMarker(p)) return Refuse(61434);
  TocLines out(p, SealedForm());
  if (!out.Open()) return 0;
  if ((!out.Sealed() || Header(p, out)) && ObjectFileLines(p, out)) MarkerLines(p, out);
  return out.Close();
}

int SaveTOCOnTheFly(ProjektInfo* p, int onTheFly) {
  if (!p) return 0;
  TocLines out(p, SealedForm());
  if (!out.Open()) return 0;
  if (!out.Sealed()) {
    if (ObjectFileLines(p, out)) MarkerLines(p, out);
    return out.Close();
  }
  const int64_t pause = TheSettings.StartPauseSamples;
  const int64_t length = p->pi_Kind == PROJEKT_VIRTUAL ? GetLastObjectEnd(p) : p->pi_Size;
  // Scales the length to the disc's rate: 480000 samples at 48000 Hz become 441000. A project
  // without a rate gets length 0 instead of a division by zero.
  const int64_t l44 = p->pi_Rate > 0 ? static_cast<int64_t>(static_cast<double>(length) * 44100 / p->pi_Rate) : 0;
  if (Header(p, out) &&
      out.Line(onTheFly ? FileLine(true, "Tessaroven CD On The Fly", pause, 0, l44)
                        : "LENGTH " + FormatTocTime(static_cast<uint64_t>((l44 + pause) / 588 + 1))))
    MarkerLines(p, out);
  return out.Close();
}
