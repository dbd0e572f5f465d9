// The disc layout built from a table of contents and the disc-at-once pass
// that writes it.
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>

#include "cd/recorder.h"
#include "cd/services/status_window.h"
#include "cd/toc.h"
#include "cd/write_state.h"
#include "model/base/pools.h"
#include "model/base/settings.h"
#include "model/project/cdmarkers.h"
#include "model/project/projekt.h"
#include "model/state/state.h"
#include "platform/textkit/textkit.h"
#include "platform/ui/messages.h"
#include "res/text.h"

ProjektInfo* CDWriteProjekt = nullptr;
bool CDWriteAgain = false;
bool CDOnTheFly = false;

namespace {

constexpr int kMsgTrackPadded = 62762;
constexpr int kMsgStartPauseLengthened = 62766;

// The file entry after the index when it goes on with the one before it:
// one file split where the index was put.
CTOCFileEntry* SplitAtIndex(CTOCIndex* next) {
  auto* before = dynamic_cast<CTOCFileEntry*>(next->prev);
  auto* rest = dynamic_cast<CTOCFileEntry*>(next->next);
  if (!before || !rest || rest->address != next->address || before->End() != next->address) return nullptr;
  if (rest->path != before->path || rest->from != before->to || rest->offset != before->offset) return nullptr;
  return rest;
}

// How far past the index, in bytes, the writing project's track marker lies
// whose sector the index was rounded down to (the table keeps whole
// sectors, the marker every sample); 0 when no marker is that one.
uint64_t MarkerPastIndex(uint64_t indexAddress) {
  ProjektInfo* p = CDWriteProjekt;
  if (!p || p->pi_Rate != 44100) return 0;
  const uint64_t pause = static_cast<uint64_t>(std::max<int64_t>(TheSettings.StartPauseSamples, 0));
  for (auto* c = FirstEntry<PlayListEntry>(&p->pi_Cursors.list); c; c = NextEntry(c)) {
    if (!IsCDTrackMarker(c) || c->ple_StartSample < 0) continue;
    const uint64_t at = (pause + static_cast<uint64_t>(c->ple_StartSample)) * 4;
    if (at / kCdFrameBytes * kCdFrameBytes == indexAddress) return at - indexAddress;
  }
  return 0;
}

// The piece of a track's audio that the rounding of the next track's index
// down to a sector left behind that index, split off as an entry of its
// own; null when there is none. The piece is the rest of the track's last
// file when that is shorter than a sector (each object a file), else the
// part of one file running on (a render or a bounce) up to the marker.
// original: where the index was before this layout moved it.
CTOCFileEntry* TailPastIndex(CTOCIndex* next, uint64_t original) {
  CTOCFileEntry* rest = SplitAtIndex(next);
  if (!rest) return nullptr;
  if (rest->length < kCdFrameBytes) return rest;
  const uint64_t tail = MarkerPastIndex(original);
  if (tail == 0 || tail % 4 || tail >= kCdFrameBytes) return nullptr;
  return rest->Split(rest->address + tail) == rest ? rest : nullptr;
}

void ResetWriteState() {
  CDWriteProjekt = nullptr;
  CDWriteAgain = false;
  CDOnTheFly = false;
}
const bool kRegistered = RegisterStateReset(&ResetWriteState);

uint32_t Sectors(uint64_t bytes) { return static_cast<uint32_t>((bytes + kCdFrameBytes - 1) / kCdFrameBytes); }

void SetLine(CdStatusBar* bar, int id, std::initializer_list<MsgArg> args) {
  if (!bar) return;
  bar->Rules().SetLineMessage(id, args);
  bar->Refresh();
}

// The recorder's side of the write pass, with the progress and the track
// texts of the status window.
class RecorderSink final : public CdTransferSink {
 public:
  RecorderSink(CCDRecorder& r, const CDLayout& l, CdStatusBar* bar, uint32_t speed, bool bigEndian)
      : rec_(r), layout_(l), bar_(bar), step_(uint64_t{speed} * 11760), bigEndian_(bigEndian) {
    if (l.discAtOnce) {
      SetLine(bar, 8731, {l.firstTrack});
      base_ = l.leadIn;
      mark_ = base_ + TrackSectors(0);
    } else {
      SetLine(bar, 8732, {l.firstTrack});
      mark_ = l.tracks[0].length;
    }
    Position(base_);
  }
  bool WriteBlock(const uint8_t* data, size_t n) override {
    if (rec_.Write(data, n) != static_cast<int64_t>(n)) return false;
    return Moved(n);
  }
  bool SkipBytes(uint64_t n) override {
    if (rec_.Seek(n) < 0) return false;
    return Moved(n);
  }
  bool CloseTrack() override {
    const bool last = closed_ + 1 >= layout_.trackCount;
    if (last) {
      Position(mark_);
      if (layout_.discAtOnce) {
        SetLine(bar_, 8733, {});
        mark_ += layout_.leadOut;
        if (!rec_.CloseTrack()) return false;
      } else {
        if (!rec_.CloseTrack()) return false;
        SetLine(bar_, 8736, {});
        mark_ += layout_.leadOut + layout_.leadIn;
        if (!rec_.Finalise()) return false;
      }
      ++closed_;
      Position(mark_);
      return true;
    }
    if (!rec_.CloseTrack()) return false;
    ++closed_;
    // The next track's part of the bar.
    base_ = mark_;
    bytes_ = 0;
    mark_ += TrackSectors(closed_);
    Position(base_);
    SetLine(bar_, 8732, {layout_.tracks[closed_].number});
    return true;
  }
  bool WantsBigEndian() const override { return bigEndian_; }

 private:
  uint64_t TrackSectors(int i) const {
    const CdLayoutTrack& t = layout_.tracks[i];
    return uint64_t{t.length} + t.extraPause + t.pause;
  }
  bool Moved(uint64_t n) {
    bytes_ += n;
    sincePump_ += n;
    if (sincePump_ >= step_) {
      sincePump_ = 0;
      Position(base_ + bytes_ / kCdFrameBytes);
      if (bar_) bar_->PumpCDWriteMessages();
    }
    return true;
  }
  void Position(uint64_t sectors) {
    if (!bar_) return;
    bar_->Rules().SetPosition(static_cast<int64_t>(sectors));
    bar_->Refresh();
  }
  CCDRecorder& rec_;
  const CDLayout& layout_;
  CdStatusBar* bar_;
  uint64_t step_;
  bool bigEndian_;
  int closed_ = 0;
  uint64_t base_ = 0, mark_ = 0, bytes_ = 0, sincePump_ = 0;
};

// Raises the process for the pass and puts it back after.
class RaisedPriority {
 public:
  RaisedPriority() {
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, 0);
    if (errno == 0 && setpriority(PRIO_PROCESS, 0, now - 5) == 0) {
      old_ = now;
      raised_ = true;
    }
  }
  ~RaisedPriority() {
    if (raised_) setpriority(PRIO_PROCESS, 0, old_);
  }

 private:
  int old_ = 0;
  bool raised_ = false;
};

}  // namespace

uint64_t CdWriteMinutes(uint64_t sectors, uint32_t speed) {
  const uint64_t perMinute = 60 * uint64_t{std::max<uint32_t>(speed, 1)};
  return (sectors + perMinute - 1) / perMinute;
}

bool CTOC::BuildLayout(CCDRecorder& rec, const CdDevConf& conf, CdStatusBar* bar) {
  SetLine(bar, 8730, {});
  if (!layout) layout = std::make_unique<CDLayout>();
  *layout = CDLayout{};
  CDLayout& l = *layout;
  auto fail = [&] {
    layout.reset();
    return false;
  };
  l.discAtOnce = (conf.caps & kCdCapDao) != 0;
  l.trackAtOnce = !l.discAtOnce;
  l.firstTrack = static_cast<uint8_t>(startIndex);
  bool usesSub = false, usesProt = false, usesGen = false, usesCatalog = false, usesIsrc = false;
  if (!catalog.empty()) {
    l.catalog = catalog;
    usesCatalog = true;
  }
  l.title = title;
  int n = 0;
  for (CTOCIndex* idx = firstIndex; idx; idx = idx->nextIndex, ++n) {
    if (n >= 99) {
      MsgPrint(kMsgError, 8700, 1, {});
      return fail();
    }
    CdLayoutTrack& t = l.tracks[n];
    t.pause = static_cast<uint32_t>(std::min<uint64_t>(idx->length / kCdFrameBytes, 0xFFFF));
    t.flags = kCdTrackAudio | (idx->preEmphasis ? kCdTrackPreEmphasis : 0);
    if (idx->copyProtected) {
      t.flags |= kCdTrackCopyProt;
      usesProt = true;
    }
    if (idx->copyGeneration) {
      t.flags |= kCdTrackCopyGen;
      usesGen = true;
    }
    if (!idx->isrc.empty()) {
      t.isrc = idx->isrc;
      usesIsrc = true;
    }
    CTOCEntry* stop = idx->nextIndex ? static_cast<CTOCEntry*>(idx->nextIndex) : this;
    const uint64_t end = idx->nextIndex ? idx->nextIndex->address : prev->End();
    const uint64_t d = end > idx->address ? end - idx->address : 0;
    const uint32_t all = Sectors(d);
    t.length = all > t.pause ? all - t.pause : 0;
    if (!l.discAtOnce && idx->nextIndex && t.length >= 2) {
      // Without disc-at-once the recorder's own gap takes two sectors of the
      // silence before the next track.
      const CTOCEntry* before = idx->nextIndex->prev;
      if (idx->nextIndex->address >= before->End() + 2 * kCdFrameBytes) {
        t.length -= 2;
        t.flags |= 2u << 21;
      }
    }
    bool hasFile = false;
    for (CTOCEntry* e = idx->next; e != stop; e = e->next)
      if (e->kind == TOC_ENTRY_FILE) hasFile = true;
    if (!onTheFly && (t.length == 0 || !hasFile)) {
      MsgPrint(kMsgError, 8708, 1, {l.firstTrack + n, n + 1});
      return fail();
    }
    uint32_t count = 0;
    for (CTOCEntry* e = idx->next; e != stop; e = e->next) {
      if (e->kind != TOC_ENTRY_SUBINDEX) continue;
      if (count >= 98) {
        MsgPrint(kMsgError, 8702, 1, {l.firstTrack + n, n + 1});
        return fail();
      }
      const uint64_t from = idx->address + idx->length;
      const uint32_t off = static_cast<uint32_t>((e->address > from ? e->address - from : 0) / kCdFrameBytes);
      if (count > 0 && t.subIndex[count - 1] == off) {
        MsgPrint(kMsgNotice, 8710, 1, {l.firstTrack + n, n + 1, FormatTocTime(e->address / kCdFrameBytes)});
        continue;
      }
      t.subIndex[count++] = off;
      usesSub = true;
    }
    t.flags |= count << 8;
  }
  l.trackCount = static_cast<uint8_t>(n);
  if (n > 0 && (conf.caps & kCdCapLastExtra)) l.tracks[n - 1].lastExtra = 150;
  const struct {
    bool used;
    uint32_t cap;
    int id;
  } asks[] = {{usesSub, kCdCapSubIndex, 8156},
              {usesProt, kCdCapCopyProt, 8157},
              {usesGen, kCdCapCopyGen, 8158},
              {usesCatalog, kCdCapCatalog, 8159},
              {usesIsrc, kCdCapIsrc, 8160}};
  for (const auto& a : asks)
    if (a.used && !(conf.caps & a.cap) && MsgBoxById(MB_OKCANCEL | MB_ICONEXCLAMATION, 3005, a.id, 1, {}) != IDOK)
      return fail();
  CDLayout back;
  if (!rec.SetSession(l, &back)) return fail();
  if (back.free < back.needed) {
    const std::string need = FormatTocTime(back.needed), free = FormatTocTime(back.free);
    MsgPrint(kMsgError, 8704, 1, {need, free});
    MessageBoxText(FillText("Not enough free space on CDR for the project!\nProject Length: %s\nCDR free Space: %s",
                            {need, free}));
    return fail();
  }
  bool changed = false, startPause = false;
  int64_t moved = 0;  // how far this pass moved the entries after the one at hand
  std::vector<std::string> padded;
  CTOCIndex* idx = firstIndex;
  for (int i = 0; i < back.trackCount && idx; ++i, idx = idx->nextIndex) {
    CdLayoutTrack& t = back.tracks[i];
    if (t.changed & (2 | 4)) {
      const uint64_t now = (uint64_t{t.extraPause} + t.pause) * kCdFrameBytes;
      const int64_t delta = static_cast<int64_t>(now) - static_cast<int64_t>(idx->length);
      if (i == 0 && delta > 0) {
        startPause = true;
        padded.push_back(FillResText(kMsgStartPauseLengthened,
                                     {static_cast<long>(l.firstTrack), FormatTocTime(now / kCdFrameBytes),
                                      FormatTocTime(88200 / 588)}));
      }
      idx->length = now;
      ShiftAddresses(idx->next, delta);
      moved += delta;
    }
    if (t.changed & (1 | 8)) {
      if (idx->nextIndex) {
        const int64_t delta = static_cast<int64_t>((uint64_t{t.length} + CdGapSectors(t.flags)) * kCdFrameBytes +
                                                   idx->length + idx->address) -
                              static_cast<int64_t>(idx->nextIndex->address);
        // The track is padded with silence after the whole of its audio;
        // the next one keeps all of its audio and moves along with
        // everything after it. A tail of the track left past the next
        // index goes back into its own track, and the silence is put
        // after it: what the tail took of the next track's start becomes
        // silence there.
        if (delta > 0) {
          CTOCIndex* next = idx->nextIndex;
          uint64_t tail = 0;
          if (CTOCFileEntry* rest = TailPastIndex(next, next->address - static_cast<uint64_t>(moved))) {
            rest->Unlink();
            rest->LinkBefore(next);
            tail = rest->length;
          }
          next->prev->padding += static_cast<uint64_t>(delta) - tail;
          next->padding += tail;
          padded.push_back(FillResText(kMsgTrackPadded, {static_cast<long>(l.firstTrack + i), FormatTocTime(t.length)}));
        }
        ShiftAddresses(idx->nextIndex, delta);
        moved += delta;
      } else {
        t.changed &= static_cast<uint8_t>(~(1 | 8));
      }
    }
    changed = changed || t.changed != 0;
  }
  if (changed) {
    MsgPrint(kMsgNotice, 8122, 1, {});
    // What was changed, track by track.
    for (const std::string& p : padded) MsgPrint(kMsgNotice, 3010, 1, {p});
    // The user's own start pause stays unless the rules lengthened it,
    // and then it is said.
    if (startPause) TheSettings.StartPauseSamples = 88200;
    CDWriteAgain = true;
    return fail();
  }
  l = back;
  return true;
}

bool CTOC::WriteDisc(CCDRecorder& rec, const CdDevConf& conf, CdStatusBar* bar) {
  if (!layout) return false;
  std::unique_ptr<CDLayout> l = std::move(layout);
  const uint64_t total = uint64_t{l->leadIn} + l->leadOut + l->needed;
  const uint32_t speed = std::max<uint32_t>(conf.speed, 75);
  if (bar) {
    bar->Rules().SetRange(static_cast<int64_t>(total));
    // The write time at the chosen speed, in whole minutes up.
    bar->Rules().SetSecondLineMessage(8735, {FormatTocTime(CdWriteMinutes(total, speed) * 60 * 75).substr(0, 2)});
    bar->Refresh();
    bar->PumpCDWriteMessages();
  }
  bool ok = false;
  {
    RecorderSink sink(rec, *l, bar, speed, (conf.caps & kCdCapBigEndian) != 0);
    RaisedPriority raised;
    ok = l->trackCount > 0 && TransferAll(sink, onTheFly ? CdRenderStream() : nullptr);
  }
  SetLine(bar, 8734, {});
  if (ok)
    MsgPrint(kMsgNotice, conf.simulation ? 8740 : 8742, 1, {});
  else
    MsgPrint(kMsgError, 8744, 1, {});
  return ok;
}
