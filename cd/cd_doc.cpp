/*
 * Takes a table of contents from its file to finished discs, and answers questions about the
 * recorder and the disc in it. WriteCDFromTOC loads the table into a CCDaudioDoc, starts the
 * render stream when writing on the fly, and runs OnWriteCDR, a second time if CDWriteAgain was
 * raised. OnWriteCDR picks a recorder, asks for the options and loops over the copies, leaving its
 * outcome in the failed and declined flags that the caller reads for its closing message. The
 * globals CDOnTheFly, CDWriteAgain and CDWriteProjekt tie these steps together. The remaining
 * functions turn a recorder's configuration into dialog values and texts.
 */
#include "cd/cd_doc.h"

#include <algorithm>
#include <cstdio>

#include "cd/line_list.h"
#include "cd/messages.h"
#include "cd/recorder.h"
#include "cd/services/results_window.h"
#include "cd/services/status_window.h"
#include "cd/toc_stream.h"
#include "cd/write_state.h"
#include "engine/render_file.h"
#include "platform/file/file.h"
#include "platform/textkit/textkit.h"
#include "model/project/projekt.h"
#include "platform/ui/filled_messages.h"
#include "platform/ui/messages.h"
#include "res/text.h"

namespace {

constexpr int kMsgWritingFailed = 62761;

// Reads from a handle it does not own; whoever opened the file closes it. An error reads as 0
// bytes, the same as the end of the file.
class FileTocSource final : public TocByteSource {
 public:
  explicit FileTocSource(HMMIO f) : f_(f) {}
  size_t ReadBytes(uint8_t* data, size_t n) override {
    const int64_t got = mmioRead(f_, data, static_cast<int64_t>(n));
    return got > 0 ? static_cast<size_t>(got) : 0;
  }

 private:
  HMMIO f_;
};

// Holds no state of its own: the bytes come from the one global render stream, so
// StartRenderStream must have succeeded before a read.
class RenderStreamSource final : public CdRenderSource {
 public:
  size_t Read(uint8_t* data, size_t n) override {
    const int64_t got = ReadRenderStream(data, static_cast<int64_t>(n));
    return got > 0 ? static_cast<size_t>(got) : 0;
  }
};

void ResultsCallback(int type, const std::string& text) {
  AddResultLine(type, text);
  cd::HandleMsgCallback(type, text);
}

void Pump(CdStatusBar* bar) {
  if (bar) bar->PumpCDWriteMessages();
}
// Without a status window there is nowhere to press Cancel, so the answer is no.
bool Cancelled(CdStatusBar* bar) { return bar && bar->Rules().Cancelled(); }
void OfferCancel(CdStatusBar* bar, bool offer) {
  if (!bar) return;
  bar->Rules().EnableCancel(offer);
  bar->Refresh();
}
// With pane set, the text also goes to the main status line, even when there is no status window.
void Line(CdStatusBar* bar, int id, std::initializer_list<MsgArg> args, bool pane) {
  if (pane) Ui().ShowStatusText(0, MsgFormat(id, 1, args));
  if (!bar) return;
  bar->Rules().SetLineMessage(id, args);
  bar->Refresh();
}

// Opens a recorder on the chosen entry; null (after its message) when none.
std::unique_ptr<CCDRecorder> OpenRecorder(CdStatusBar* bar, const CdDriveEntry* entry) {
  if (!entry) return nullptr;
  auto rec = std::make_unique<CCDRecorder>();
  if (!rec->Open(bar, entry->letter)) return nullptr;
  return rec;
}

// A second has 75 frames and a minute 4,500: 10,000 frames give 2 minutes, 13 seconds and 25
// frames. The plain frame count goes in as the first argument.
std::string Msf(uint64_t frames, int id) {
  return MsgFormat(id, 1, {static_cast<int64_t>(frames), frames / 4500, frames / 75 % 60, frames % 75});
}

}  // namespace

CdRenderSource* CdRenderStream() {
  static RenderStreamSource s;
  return &s;
}

// The old table is dropped before parsing, so a failed load leaves the document without a table,
// not with the previous one.
bool CCDaudioDoc::Load(CTOCStream& stream) {
  toc_.reset();
  toc_ = LoadToc(stream, CDOnTheFly);
  if (!toc_) modified_ = true;
  return toc_ != nullptr;
}

// First() is checked before prev is followed, so an empty table gives 0. The last entry's end is
// in bytes, and a partial sector is cut off by the division.
uint32_t CCDaudioDoc::TocSectors() const {
  if (!toc_ || !toc_->First()) return 0;
  return static_cast<uint32_t>(toc_->prev->End() / kCdFrameBytes);
}

int WriteCDFromTOC(ProjektInfo* projekt, const std::string& path) {
  // The write pumps the queue: a peer's or a remote's play must not take the
  // units that render the disc, nor the time the recorder needs.
  FileRenderScope writing;
  // Cleared so that a request left from an earlier write cannot start a second pass here.
  CDWriteAgain = false;
  // OnWriteCDR needs the project to restart the render stream for each further copy.
  CDWriteProjekt = projekt;
  HMMIO f = mmioOpen(path, MMIO_READ);
  if (!f) {
    // Said, so that Make CD does not end without a word.
    MessageBoxIdWith(61223, {path});
    return 0;
  }
  FileTocSource source(f);
  CTOCStream stream(source);
  // The file is closed before Load reads from the stream, so this relies on the stream having
  // taken its bytes from the source when it was constructed.
  mmioClose(f);
  CCDaudioDoc doc;
  doc.SetTitle(projekt ? projekt->pi_Name : path);
  const bool window = CreateResultsWindow();
  if (!window)
    MsgBoxById(MB_ICONSTOP, 3006, 8004, 1, {});
  else
    RegisterMsgCallback(&ResultsCallback, "Tessaroven");
  // Every exit after this point goes through here. The callback is unregistered before the window
  // is destroyed, because ResultsCallback adds lines to that window.
  auto finish = [&](bool wrote) {
    while (RegisterMsgCallback(nullptr, "") == 1) {
    }
    if (window) DestroyResultsWindow();
    return wrote;
  };
  if (!doc.Load(stream)) return finish(false) ? 1 : 0;
  if (CDOnTheFly && !StartRenderStream(projekt)) return finish(false) ? 1 : 0;
  doc.OnWriteCDR();
  // One repeat at most. On the fly, the stream is ended and started anew, since the first pass may
  // already have read from it.
  if (CDWriteAgain) {
    CDWriteAgain = false;
    if (CDOnTheFly) {
      EndRenderStream();
      if (!StartRenderStream(projekt)) return finish(false) ? 1 : 0;
    }
    doc.OnWriteCDR();
  }
  if (CDOnTheFly) EndRenderStream();
  finish(true);
  // A write that failed has said why: "finished" after it read as success.
  // Nor one the user cancelled before any disc.
  if (!doc.Failed() && !doc.Declined()) MsgBoxById(MB_ICONINFORMATION, 3000, 579, 1, {});
  return 1;
}

// Needs a loaded table, as toc_ is used without a check. The outcome is left in failed_ and
// declined_.
void CCDaudioDoc::OnWriteCDR() {
  // Assumed until the end is reached, so that the return without a status window counts as a
  // failure.
  failed_ = true;
  declined_ = false;
  std::unique_ptr<CdStatusBar> bar(MsgBarCreate(true));
  if (!bar) {
    MsgBoxById(MB_ICONSTOP, 3006, 8004, 1, {});
    return;
  }
  CdStatusBar* b = bar.get();
  Line(b, 8902, {}, false);
  b->StartAnimation();
  b->StopAnimation();
  const CdDriveEntry* entry = ChooseRecorder(b, 0);
  std::unique_ptr<CCDRecorder> rec = OpenRecorder(b, entry);
  RecordingOptions options;
  // No recorder chosen from several: the user's choice, not a failure.
  const std::vector<CdDriveEntry>* listed = entry ? nullptr : GetCdDeviceList(b);
  bool declined = listed && listed->size() > 1;
  if (rec) {
    options = RecordingOptionsFor(rec->GetConf(), 0xFFFFFFFF);
    // Dropping the recorder is what skips the copy loop below, whose condition tests it.
    if (!RunRecordingOptionsDialog(options)) {
      rec.reset();
      declined = true;
    }
  }
  int processed = 0, written = 0;
  bool logOpen = false;
  const int copies = std::clamp(options.copies, 1, 100);
  for (int d = 0; rec && d < copies; ++d) {
    // Each further copy needs a new disc from the user and, on the fly, a render stream that
    // starts from the beginning again.
    if (d > 0) {
      if (CDOnTheFly) EndRenderStream();
      const std::string text = FillResText(624, {d});
      const int answer = AskQuestion(text, 61247, 61368);
      declined = declined || answer != 1;
      if (answer != 1 || (CDOnTheFly && !StartRenderStream(CDWriteProjekt))) break;
    }
    Line(b, 8748, {d + 1, copies, processed - written}, true);
    // After a disc, rec is replaced by an unopened recorder, which keeps the loop condition true;
    // the real opening happens here, once the user has answered for the next disc.
    if (!rec->IsOpen()) {
      MsgPrint(kMsgNotice, 8952, 1, {std::to_string(d + 1)});
      rec = OpenRecorder(b, entry);
      if (!rec) break;
      Pump(b);
    }
    bool usable = true;
    const CdDevConf* conf = rec->GetConf();
    if (!conf) {
      usable = false;
    } else if (!conf->discPresent || conf->discClosed) {
      MsgPrint(kMsgNotice, 8712, 1, {});
      usable = false;
    } else if (conf->discType != 0) {
      const std::vector<CdDiscTrack>* t = rec->GetToc();
      const uint8_t session = conf->currentSession;
      // A disc that already has content is taken only if its last track belongs to the current
      // session: with current session 2 and the last track in session 1 it is refused.
      if (!t || t->empty() || t->back().session != session) {
        MsgPrint(kMsgNotice, 8712, 1, {});
        usable = false;
      }
    }
    // Speed 0 means that RecordingOptionsFor found no allowed speed; the recorder is then asked
    // for speed 1.
    if (usable && !rec->SetSpeed(options.speed ? options.speed : 1, options.simulate)) usable = false;
    if (!usable) {
      // An unusable first disc ends the job. A later one uses up its turn without being counted:
      // of 3 copies with the second unusable, at most 2 are processed.
      if (d == 0) break;
      rec = std::make_unique<CCDRecorder>();
      continue;
    }
    Pump(b);
    // Counted before the recorder is reopened, so a disc that fails there or in the layout shows
    // up as processed but not written.
    ++processed;
    if (!Cancelled(b) && rec->ReOpen(b)) {
      // Copied after ReOpen, so that the layout and the write work from the same values.
      const CdDevConf wconf = *rec->GetConf();
      if (toc_->BuildLayout(*rec, wconf, b)) {
        Pump(b);
        // A log that could not be opened is tried again with the next disc; once open, it serves
        // all the remaining copies.
        if (d == 0 || !logOpen) {
          logOpen = cd::OpenCDLog(title_) == 1 || logOpen;
          MsgPrint(kMsgNotice, 8952, 1, {std::to_string(d + 1)});
        }
        if (!Cancelled(b)) {
          // A stopped pass would leave a spoilt disc: no Cancel while it runs.
          OfferCancel(b, false);
          b->StartAnimation();
          if (toc_->WriteDisc(*rec, wconf, b)) ++written;
          b->StopAnimation();
          OfferCancel(b, true);
        }
      } else if (d == 0) {
        // When the layout fails on the first disc, no other copy is tried. On a later disc only
        // that copy is lost.
        modified_ = true;
        rec->EndWrite();
        rec.reset();
        break;
      }
      rec->EndWrite();
    }
    rec.reset();
    if (Cancelled(b)) break;
    // The next copy opens the recorder again.
    rec = std::make_unique<CCDRecorder>();
  }
  rec.reset();
  if (logOpen) {
    const std::string log = cd::CdLogPath();
    cd::CloseCDLog(0);
    if (written == processed)
      MsgBoxById(MB_ICONINFORMATION, 3000, 8752, 1, {processed, log});
    else
      MsgBox(MB_ICONSTOP, 3006, 8754, 1, MsgArgs(std::initializer_list<MsgArg>{processed, log}));
  }
  // A table the Red Book rules changed is no failure: the write runs again
  // with it, and that pass says how it went.
  if (CDWriteAgain) {
    failed_ = false;
    return;
  }
  if (declined && processed == 0) {
    // Cancelled before any disc: "Writing completed" would read as done.
    declined_ = true;
    failed_ = false;
    return;
  }
  // With 3 discs processed and 2 written this is a failure, and so is a run in which none was
  // tried. A user who declined or cancelled overrides both.
  failed_ = !declined && !Cancelled(b) && (written == 0 || written < processed);
  if (failed_) {
    Ui().ShowStatusText(0, FillResText(kMsgWritingFailed, {}));
    return;
  }
  Line(b, 8750, {processed, processed - written}, true);
}

int ShowCDRDriveInfo() {
  std::unique_ptr<CdStatusBar> bar(MsgBarCreate(false));
  const CdDriveEntry* entry = ChooseRecorder(bar.get(), 0);
  std::unique_ptr<CCDRecorder> rec = OpenRecorder(bar.get(), entry);
  // The status window goes before the dialog opens, while the recorder stays, since the
  // configuration shown comes from it.
  bar.reset();
  if (rec) RunRecorderInfoDialog(rec->GetConf());
  return 1;
}

int ShowCDRDiscInfo(const CCDaudioDoc* doc) {
  std::unique_ptr<CdStatusBar> bar(MsgBarCreate(false));
  const CdDriveEntry* entry = ChooseRecorder(bar.get(), 0);
  std::unique_ptr<CCDRecorder> rec = OpenRecorder(bar.get(), entry);
  bar.reset();
  if (rec) {
    const CdDevConf* conf = rec->GetConf();
    // The disc's table is read only when the configuration reports a last track; otherwise the
    // dialog gets none.
    const std::vector<CdDiscTrack>* tracks = conf && conf->lastTrack ? rec->GetToc() : nullptr;
    const bool haveToc = doc && doc->HasToc();
    RunDiscInfoDialog(DiscInfoFor(rec->Entry(), conf, tracks, haveToc ? doc->TocSectors() : 0, haveToc));
  }
  return 1;
}

int RunCDRSelftest() {
  std::unique_ptr<CdStatusBar> bar(MsgBarCreate(true));
  const CdDriveEntry* entry = ChooseRecorder(bar.get(), 0);
  std::unique_ptr<CCDRecorder> rec = OpenRecorder(bar.get(), entry);
  if (!rec) return 1;
  const CdDevConf* conf = rec->GetConf();
  // A recorder without a configuration gets the same message as one that lacks the selftest.
  if (!conf || !(conf->caps & kCdCapSelftest)) {
    MsgBoxById(MB_ICONINFORMATION, 8030, 8037, 1, {});
    return 1;
  }
  if (MsgBoxById(MB_OKCANCEL | MB_ICONQUESTION, 8030, 8031, 1, {}) != IDOK) return 1;
  Line(bar.get(), 8039, {}, false);
  OfferCancel(bar.get(), false);
  const bool ok = rec->Selftest();
  MsgBoxById(ok ? MB_ICONINFORMATION : MB_ICONSTOP, 8030, ok ? 8033 : 8035, 1, {});
  return 1;
}

// Bit s - 1 of the mask stands for speed s. With speeds 1, 2, 4 and 8 allowed (0x8B), a configured
// 300 gives 300 / 75 = 4 and is kept, while 900 gives 12, is not allowed and falls back to 8.
RecordingOptions RecordingOptionsFor(const CdDevConf* conf, uint32_t callerMask) {
  RecordingOptions o;
  o.recorder = conf != nullptr;
  o.simulate = conf ? conf->simulation != 0 : true;
  const uint32_t mask = conf ? conf->speedMask & callerMask : 0;
  // The range test comes first to keep the shift between 0 and 31.
  auto allowedSpeed = [&](uint32_t s) { return s >= 1 && s <= 32 && (mask & (1u << (s - 1))); };
  uint32_t speed = conf ? conf->speed / 75 : 0;
  if (speed == 0 || !allowedSpeed(speed)) {
    speed = 0;
    // The search starts at 16, so a speed from 17 to 32 is chosen only when it is the configured
    // one. If none fits, 0 remains.
    for (uint32_t s = 16; s >= 1; --s)
      if (allowedSpeed(s)) {
        speed = s;
        break;
      }
  }
  o.speed = speed;
  o.simulateEnabled = conf && (conf->caps & kCdCapSimulate);
  o.allowed = conf && (conf->caps & kCdCapSpeed) ? mask : 0;
  o.copies = 1;
  return o;
}

DiscInfoTexts DiscInfoFor(const CdDriveEntry* entry, const CdDevConf* c, const std::vector<CdDiscTrack>* tracks,
                          uint32_t toc, bool haveToc) {
  DiscInfoTexts t;
  t.title = MsgFormat(3050, 1, {static_cast<int>(entry ? entry->letter : '?')});
  // Without a configuration only the title is filled in.
  if (!c) return t;
  switch (c->discType) {
    case 0: t.type = MsgFormat(3060, 1, {}); break;
    case 1:
      // Type 1 is told apart by its first track's control value; without tracks it gets the text
      // of type 0.
      if (!tracks || tracks->empty())
        t.type = MsgFormat(3060, 1, {});
      else
        t.type = MsgFormat(tracks->front().control >= 16 && tracks->front().control <= 19 ? 3064 : 3063, 1, {});
      break;
    case 2: t.type = MsgFormat(3065, 1, {}); break;
    case 3: t.type = MsgFormat(3066, 1, {}); break;
    case 4: t.type = MsgFormat(3067, 1, {}); break;
    default: break;
  }
  t.tracks = std::to_string(c->lastTrack ? c->lastTrack - c->firstTrack + 1 : 0);
  const bool lastInCurrent = tracks && !tracks->empty() && tracks->back().session == c->currentSession;
  // The current session counts only if the last track lies in it: with first session 1 and current
  // session 2, the result is 2 if so and 1 if not.
  t.sessions = std::to_string(c->currentSession - c->firstSession + (lastInCurrent ? 1 : 0));
  const bool writable = c->discPresent && !c->discClosed;
  if (!writable)
    t.state = MsgFormat(3053, 1, {});
  else
    t.state = MsgFormat(c->discType > 6 || lastInCurrent ? 3052 : 3051, 1, {c->currentSession});
  const uint32_t f = c->freeFrames;
  if (f != 0 && writable) t.freeSpace = Msf(f, 3054);
  if (f != 0) {
    // The smaller value is always subtracted, so the unsigned difference cannot wrap. With 333,000
    // frames free and a table of 300,000, 33,000 remain, or 7:20:00; a table that is as long or
    // longer gets text 3055 with the excess.
    if (!haveToc)
      t.freeLeft = MsgFormat(3056, 1, {});
    else
      t.freeLeft = toc < f ? Msf(f - toc, 3054) : Msf(toc - f, 3055);
  }
  return t;
}

// Adapter, target and unit are padded to two digits, so 0, 3, 0 on drive D starts the line with
// 00/03/00, a tab and D:.
std::string SelectDriveLine(const CdDriveEntry& e) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%.2d/%.2d/%.2d\t%c:\t", e.hostAdapter, e.target, e.lun, e.letter);
  return buf + e.vendor + " " + e.product;
}
