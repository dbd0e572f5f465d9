// The image recorder: a disc written as BIN + CUE.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

#include "platform/cd/backend.h"
#include "platform/cd/image.h"
#include "platform/file/file.h"
#include "platform/sys/folders.h"

namespace {

namespace fs = std::filesystem;

// The state of one open handle. DevReOpen makes it ready, DevSetSession starts the writing, and
// Finish or Discard ends it. While binOpen is set, bin holds an unfinished replacement that must
// be ended before the recorder goes away.
struct ImageRecorder {
  bool ready = false;
  bool writing = false;
  bool simulate = false;
  uint32_t speedFactor = 4;
  CDLayout layout;
  int track = 0;                // the track the data goes to
  uint64_t trackBytes = 0;      // received for it (its pause not counted)
  bool pauseWritten = false;    // the track's pause, which the recorder writes itself
  uint64_t passed = 0;          // bytes through writes and skips
  bool binOpen = false;
  FileReplacement bin;
  int disc = 0;
  bool failed = false;
};

struct ImageState {
  CdImageFaults faults;
  // A map keeps its elements in place, so a pointer from Get stays valid while other recorders
  // open and close.
  std::map<CdHandle, ImageRecorder> open;
  CdHandle nextHandle = 1;
  CDLayout last;
};

ImageState& State() {
  static ImageState s;
  return s;
}

// Everything the track takes up on the disc, pauses included, whereas DataBytes counts only what
// the caller delivers. Widening the first term makes the whole sum 64-bit.
uint64_t TrackSectors(const CdLayoutTrack& t) { return uint64_t{t.pause} + t.extraPause + t.length + t.lastExtra; }

// 75 sectors make a second and 4500 a minute: 4725 becomes 01:03:00.
std::string Msf(uint64_t lba) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", static_cast<unsigned>(lba / 4500),
                static_cast<unsigned>(lba / 75 % 60), static_cast<unsigned>(lba % 75));
  return buf;
}

// Builds the sheet from the layout alone, so its positions are right only if the BIN got exactly
// the sectors the layout promises; Put and DevCloseTrack see to that. The BIN is named without its
// folder, so the pair can be moved together.
std::string CueText(const CDLayout& l, const std::string& binName) {
  std::string s;
  if (!l.catalog.empty()) s += "CATALOG " + l.catalog + "\n";
  if (!l.title.empty()) {
    // A cue sheet's text has no escape for its quote.
    std::string title = l.title;
    std::replace(title.begin(), title.end(), '"', '\'');
    s += "TITLE \"" + title + "\"\n";
  }
  s += "FILE \"" + binName + "\" BINARY\n";
  uint64_t start = 0;  // where the track's pause starts, sectors from the disc's start
  for (int i = 0; i < l.trackCount; ++i) {
    const CdLayoutTrack& t = l.tracks[i];
    char head[40];
    std::snprintf(head, sizeof head, "  TRACK %02d AUDIO\n", l.firstTrack + i);
    s += head;
    std::string flags;
    if (!(t.flags & kCdTrackCopyProt)) flags += " DCP";
    if (t.flags & kCdTrackPreEmphasis) flags += " PRE";
    if (t.flags & kCdTrackCopyGen) flags += " SCMS";
    if (!flags.empty()) s += "    FLAGS" + flags + "\n";
    if (!t.isrc.empty()) s += "    ISRC " + t.isrc + "\n";
    // The image starts 150 sectors into track 1's pause.
    const uint64_t one = start + t.pause + t.extraPause - kCdMinFirstPause;
    // Track 1's pause must be at least 150 sectors, or the subtraction above wraps. With a pause
    // of 150 and 1000 sectors of audio, track 1 has both positions at 0 and gets no INDEX 00.
    // Track 2 then starts at 1150; with a pause of 150 its INDEX 00 is at 1000 and its INDEX 01 at
    // 1150.
    const uint64_t zero = std::max<uint64_t>(start, kCdMinFirstPause) - kCdMinFirstPause;
    if (zero < one) s += "    INDEX 00 " + Msf(zero) + "\n";
    s += "    INDEX 01 " + Msf(one) + "\n";
    for (uint32_t k = 0; k < CdSubIndexCount(t.flags) && k < 98; ++k) {
      char idx[24];
      std::snprintf(idx, sizeof idx, "    INDEX %02u ", k + 2);
      s += idx + Msf(one + t.subIndex[k]) + "\n";
    }
    start += TrackSectors(t);
  }
  return s;
}

class ImageBackend final : public CdBackend {
 public:
  int DevGetDevList(std::vector<CdDriveEntry>* table) override {
    table->clear();
    // The limit of 26 keeps the drive letters within A to Z.
    for (int i = 0; i < State().faults.recorders && i < 26; ++i) {
      CdDriveEntry e;
      e.target = static_cast<uint8_t>(i);
      e.vendor = "TESSAROV";
      e.product = "IMAGE RECORDER";
      e.letter = static_cast<char>('A' + i);
      e.device = "image:" + std::to_string(i);
      table->push_back(e);
    }
    return 0;
  }
  int DevOpen(const std::string& device, CdHandle* handle) override {
    // Tests the prefix only; the number after it is not checked.
    if (device.rfind("image:", 0) != 0) return Fail(-1, 2, "no such recorder: " + device);
    // Counts down: with 2 set, two opens fail and the third succeeds.
    if (State().faults.failingOpens > 0) {
      --State().faults.failingOpens;
      return Fail(-1, 3, "the recorder is not ready (no disc loaded)");
    }
    *handle = State().nextHandle++;
    State().open[*handle] = ImageRecorder{};
    return 0;
  }
  int DevClose(CdHandle h) override {
    auto it = State().open.find(h);
    if (it == State().open.end()) return Fail(h, 1, "the recorder is not open");
    // Before the erase, while the recorder still knows its file: an unfinished image is dropped, a
    // finished one has binOpen cleared and stays.
    Discard(it->second);
    State().open.erase(it);
    return 0;
  }
  int DevGetConf(CdHandle h, CdDevConf* c) override {
    ImageRecorder* r = Get(h);
    if (!r) return Fail(h, 1, "the recorder is not open");
    const CdImageFaults& f = State().faults;
    *c = CdDevConf{};
    c->vendor = "TESSAROV";
    c->product = "IMAGE RECORDER";
    c->revision = "1.0";
    c->cacheBytes = 4 << 20;
    // 1X is 75 sectors a second, so the default factor 4 reports 300.
    c->speed = r->speedFactor * 75;
    c->speedMask = f.speedMask;
    c->simulation = r->simulate ? 1 : 0;
    c->caps = f.caps;
    c->firstSession = 1;
    c->currentSession = 1;
    c->discPresent = f.disc != CdImageDisc::None;
    c->freeFrames = f.freeFrames >= 0 ? static_cast<uint32_t>(f.freeFrames) : kCdBlankDiscFrames;
    if (f.disc == CdImageDisc::Closed) {
      c->discClosed = true;
      c->discType = 1;
      c->firstTrack = c->lastTrack = 1;
      c->freeFrames = 0;
    } else if (f.disc == CdImageDisc::Appendable) {
      c->discType = 2;
      c->firstTrack = c->lastTrack = 1;
      c->currentSession = 2;
    }
    // Comes last because a missing disc has no room, whatever the faults gave as free frames.
    if (!c->discPresent) c->freeFrames = 0;
    return 0;
  }
  int DevGetToc(CdHandle h, std::vector<CdDiscTrack>* tracks) override {
    if (!Get(h)) return Fail(h, 1, "the recorder is not open");
    tracks->clear();
    const CdImageDisc d = State().faults.disc;
    // Matches the one track DevGetConf reports for these two states. A blank or missing disc gives
    // an empty list and still success.
    if (d == CdImageDisc::Closed || d == CdImageDisc::Appendable)
      tracks->push_back(CdDiscTrack{1, 1, 0x10, 0, 4500});
    return 0;
  }
  // Keeps the same handle. Mode 0 drops an unfinished write, and mode 2 alone makes the recorder
  // ready. Other modes clear ready but let a running session go on, since Put looks at writing and
  // not at ready.
  int DevReOpen(CdHandle h, int mode, CdHandle* nh) override {
    ImageRecorder* r = Get(h);
    if (!r) return Fail(h, 1, "the recorder is not open");
    if (mode == 0) Discard(*r);
    r->ready = mode == 2;
    *nh = h;
    return 0;
  }
  int DevSetSpeed(CdHandle h, uint32_t speed, bool simulate) override {
    ImageRecorder* r = Get(h);
    if (!r) return Fail(h, 1, "the recorder is not open");
    const CdImageFaults& f = State().faults;
    if (simulate && !(f.caps & kCdCapSimulate)) return Fail(h, 5, "the recorder cannot simulate");
    // Bit speed - 1 stands for each speed, so the mask 0xFFFF allows 1X to 16X. The range is
    // tested first to keep the shift within 0 to 31. Both refusals come before the assignments, so
    // a refused call changes nothing.
    if (speed == 0 || speed > 32 || !(f.speedMask & (1u << (speed - 1))))
      return Fail(h, 5, "the recorder cannot write at " + std::to_string(speed) + "X");
    r->speedFactor = speed;
    r->simulate = simulate;
    return 0;
  }
  // Starts a session on the recorder's own copy of the layout, which DevGetSession then returns
  // with the rules applied and the free frames filled in. All counters and the failed flag are
  // reset, so a new session can follow a failed one without a new open.
  int DevSetSession(CdHandle h, const CDLayout& layout) override {
    ImageRecorder* r = Get(h);
    if (!r) return Fail(h, 1, "the recorder is not open");
    if (!r->ready || r->writing) return Fail(h, 6, "the recorder is not ready to write");
    if (layout.trackCount == 0) return Fail(h, 7, "a disc without tracks");
    r->layout = layout;
    ApplyRedBookRules(r->layout);
    CdDevConf c;
    DevGetConf(h, &c);
    r->layout.free = c.freeFrames;
    State().last = r->layout;
    r->track = 0;
    r->trackBytes = 0;
    r->passed = 0;
    r->failed = false;
    r->pauseWritten = false;
    r->writing = true;
    return 0;
  }
  int DevGetSession(CdHandle h, CDLayout* layout) override {
    ImageRecorder* r = Get(h);
    if (!r || !r->writing) return Fail(h, 6, "no session");
    *layout = r->layout;
    return 0;
  }
  // Writes and skips share Put and hence its limits; a skip passes null data, which Store turns
  // into zeros.
  int64_t DevWrite(CdHandle h, const uint8_t* data, size_t n) override { return Put(h, data, n); }
  int64_t DevLSeek(CdHandle h, uint64_t n) override { return Put(h, nullptr, n); }
  int DevCloseTrack(CdHandle h, int last) override {
    ImageRecorder* r = Get(h);
    if (!r) return Fail(h, 1, "the recorder is not open");
    if (last == 0) return 0;  // the end of a write state
    if (r->failed) return Fail(h, 10, "the write has failed");
    if (!r->writing || r->track >= r->layout.trackCount) return Fail(h, 8, "no track to close");
    const uint64_t expected = DataBytes(r->layout.tracks[r->track]);
    // Fills a short track with zeros: if 990 of 1000 sectors came, ten more are written. A
    // complete track whose pause is still due passes 0 bytes, which makes Put write the pause
    // alone. The difference cannot wrap, because Put never lets trackBytes exceed the track's
    // size.
    if (!r->pauseWritten || r->trackBytes < expected) {
      if (Put(h, nullptr, expected - r->trackBytes) < 0) return -1;
    }
    r->trackBytes = 0;
    r->pauseWritten = false;
    ++r->track;
    // Disc-at-once ends with its last track. Finish clears writing, so a DevFinalise after it
    // finds nothing to do and fails; other sessions need that call.
    if (r->track == r->layout.trackCount && r->layout.discAtOnce) return Finish(h, *r);
    return 0;
  }
  int DevFinalise(CdHandle h) override {
    ImageRecorder* r = Get(h);
    if (!r || !r->writing) return Fail(h, 6, "nothing to finalise");
    if (r->track != r->layout.trackCount) return Fail(h, 8, "the disc has unwritten tracks");
    return Finish(h, *r);
  }
  int DevSelftest(CdHandle h) override {
    if (!Get(h)) return Fail(h, 1, "the recorder is not open");
    if (State().faults.selftestFails) return Fail(h, 9, "the recorder failed its selftest");
    return 0;
  }

 private:
  // Null for a handle that is not open. The pointer is good until DevClose or ResetCdImage removes
  // the recorder.
  ImageRecorder* Get(CdHandle h) {
    auto it = State().open.find(h);
    return it == State().open.end() ? nullptr : &it->second;
  }
  // Can be called repeatedly, as binOpen guards the file. It leaves failed alone, so the callers
  // set that themselves.
  static void Discard(ImageRecorder& r) {
    if (r.binOpen) EndFileReplacement(&r.bin, false);
    r.binOpen = false;
    r.writing = false;
  }
  static uint64_t DataBytes(const CdLayoutTrack& t) { return (uint64_t{t.length} + t.lastExtra) * kCdSectorBytes; }
  // The one way for data into the image. It refuses a request as a whole rather than storing part
  // of it, and never moves on to the next track: only DevCloseTrack does, so callers must split
  // their data at track ends.
  int64_t Put(CdHandle h, const uint8_t* data, uint64_t n) {
    ImageRecorder* r = Get(h);
    if (!r || !r->writing) {
      Fail(h, 6, "the recorder is not writing");
      return -1;
    }
    if (r->failed || r->track >= r->layout.trackCount) {
      Fail(h, 8, "data beyond the last track");
      return -1;
    }
    const CdImageFaults& f = State().faults;
    // passed runs over the whole session and leaves out the pauses. With a limit of 1000 and 900
    // passed, 100 more bytes succeed and 101 fail.
    if (f.failWriteAfter >= 0 && r->passed + n > static_cast<uint64_t>(f.failWriteAfter)) {
      r->failed = true;
      Discard(*r);
      Fail(h, 10, "write error: the recorder's buffer ran dry (buffer underrun)");
      return -1;
    }
    const CdLayoutTrack& t = r->layout.tracks[r->track];
    // Comparing with the room left, instead of adding n to trackBytes, cannot overflow.
    if (n > DataBytes(t) - r->trackBytes) {
      Fail(h, 8, "more data than track " + std::to_string(r->track + 1) + " holds");
      return -1;
    }
    if (!r->pauseWritten) {
      // The pause before the track is ours to write; the image starts 150
      // sectors into the first one.
      uint64_t pause = uint64_t{t.pause} + t.extraPause;
      if (r->track == 0) pause -= std::min<uint64_t>(pause, kCdMinFirstPause);
      // Goes out with the track's first request, ahead of its data, so the BIN keeps the order the
      // CUE's positions assume.
      if (!Store(h, *r, nullptr, pause * kCdSectorBytes)) return -1;
      r->pauseWritten = true;
    }
    r->passed += n;
    r->trackBytes += n;
    if (!Store(h, *r, data, n)) return -1;
    return static_cast<int64_t>(n);
  }
  bool Store(CdHandle h, ImageRecorder& r, const uint8_t* data, uint64_t n) {
    // A simulated write has passed all of Put's checks and counts by now, but touches no file.
    // Nothing to store opens no file either, which is why Finish may still have to.
    if (n == 0 || r.simulate) return true;
    if (!r.binOpen && !OpenBin(h, r)) return false;
    static const std::vector<uint8_t> zeros(65536, 0);
    while (n) {
      // Real data goes out in one piece, zeros in blocks of 65536: 150000 bytes take two full
      // blocks and one of 18928.
      const uint64_t step = data ? n : std::min<uint64_t>(n, zeros.size());
      const uint8_t* from = data ? data : zeros.data();
      // Cleared so that a value left by an earlier call does not end up in the message.
      errno = 0;
      if (mmioWrite(r.bin.file, from, static_cast<int64_t>(step)) != static_cast<int64_t>(step)) {
        // The system's reason (a full disk) before the clean-up's calls.
        const int error = errno;
        r.failed = true;
        Discard(r);
        Fail(h, 11, "cannot write the image " + CdImagePath(r.disc, "bin") +
                        (error ? ": " + std::error_code(error, std::generic_category()).message() : std::string()));
        return false;
      }
      if (data) data += step;
      n -= step;
    }
    return true;
  }
  // Called at the first byte to store, so a session that stores nothing uses up no disc number
  // until Finish. A folder that cannot be created shows itself when the file in it fails to open.
  bool OpenBin(CdHandle h, ImageRecorder& r) {
    std::error_code ec;
    fs::create_directories(CdImageFolder(), ec);
    // Must come before the numbering: with discs 1 to 4 complete and a lone disc-5.bin, the
    // clean-up removes that BIN and the new disc becomes 5 instead of 6.
    RemoveUnfinishedCdImages();
    r.disc = CdImageLastDisc() + 1;
    const std::string path = CdImagePath(r.disc, "bin");
    if (!BeginFileReplacement(path, TempNaming::HiddenPart, &r.bin, 0)) {
      Fail(h, 11, "cannot create the image " + path);
      return false;
    }
    r.binOpen = true;
    return true;
  }
  // Publishes the BIN and its CUE as a pair or not at all. Writing ends first, so the session is
  // over whatever the outcome, and a simulated one stops there.
  int Finish(CdHandle h, ImageRecorder& r) {
    r.writing = false;
    if (r.simulate) return 0;
    if (!r.binOpen && !OpenBin(h, r)) return -1;  // a disc of nothing but its first pause
    const std::string bin = CdImagePath(r.disc, "bin");
    const std::string cueText = CueText(r.layout, fs::path(bin).filename().string());
    FileReplacement cue;
    bool ok = BeginFileReplacement(CdImagePath(r.disc, "cue"), TempNaming::HiddenPart, &cue, 0) != nullptr;
    if (ok) ok = mmioWrite(cue.file, cueText.data(), static_cast<int64_t>(cueText.size())) ==
                 static_cast<int64_t>(cueText.size());
    // The BIN first: a CUE never names a BIN that is not there, and a BIN
    // without its CUE is the trace of a write that died between the two
    // renames, which the next write removes.
    ok = EndFileReplacement(&r.bin, ok) == 1 && ok;
    r.binOpen = false;
    // The replacement is ended even when ok is already false, since the call stands left of the
    // &&; it is skipped only if opening the CUE left nothing to end.
    if (cue.file || !cue.temp.empty()) ok = EndFileReplacement(&cue, ok) == 1 && ok;
    if (!ok) {
      std::error_code ec;
      // The BIN may be in place already when the CUE fails, and must not stay without it.
      fs::remove(bin, ec);
      return Fail(h, 11, "cannot write the image " + CdImagePath(r.disc, "cue"));
    }
    return 0;
  }
};

}  // namespace

// Refers into the shared state, so changes take effect at the next call that reads them.
// ResetCdImage assigns to the same object, so a kept reference stays valid and then shows the
// defaults.
CdImageFaults& CdImageTestFaults() { return State().faults; }
const CDLayout& CdImageLastLayout() { return State().last; }

// The open files are ended first, because the assignment drops the recorders that hold them.
// Handle numbers start at 1 again, so a handle kept from before may name a new recorder.
void ResetCdImage() {
  for (auto& [h, r] : State().open)
    if (r.binOpen) EndFileReplacement(&r.bin, false);
  State() = ImageState{};
}

// Looks at the environment at each call; an empty variable counts as unset.
std::string CdImageFolder() {
  const char* env = std::getenv("TESSAROVEN_CD_IMAGES");
  if (env && *env) return env;
  return (fs::path(DataDirectory()) / "cd-images").string();
}

std::string CdImagePath(int k, const char* extension) {
  return (fs::path(CdImageFolder()) / ("disc-" + std::to_string(k) + "." + extension)).string();
}

// Compares the numbers as integers, so disc 10 ranks above disc 9. A BIN or a CUE alone is enough
// to count, while the temporaries do not, as their names begin with a dot. A folder that cannot be
// read gives 0.
int CdImageLastDisc() {
  int last = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(CdImageFolder(), ec)) {
    const std::string name = e.path().filename().string();
    int k = 0;
    char ext[8] = {};
    if (std::sscanf(name.c_str(), "disc-%d.%3s", &k, ext) == 2) last = std::max(last, k);
  }
  return last;
}

void RemoveUnfinishedCdImages() {
  const int last = CdImageLastDisc();
  std::error_code ec;
  // Collected first and removed after the loop, so that the folder does not change under its
  // iterator.
  std::vector<fs::path> gone;
  for (const auto& e : fs::directory_iterator(CdImageFolder(), ec)) {
    const std::string name = e.path().filename().string();
    int k = 0;
    char ext[8] = {};
    // %n stores how far the match got, and comparing that with the name's length demands a full
    // match. disc-3.bin.old stops at 10 of 14 characters and is kept; disc-3.cue never reaches %n
    // and leaves 0. The sscanf result does not count %n.
    int end = 0;
    // A BIN whose CUE never came, and the temporaries of writes that died:
    // a live write's temporaries belong to a disc past the last one.
    if (std::sscanf(name.c_str(), "disc-%d.bin%n", &k, &end) == 1 && end == static_cast<int>(name.size())) {
      if (!fs::exists(CdImagePath(k, "cue"), ec)) gone.push_back(e.path());
    } else if (std::sscanf(name.c_str(), ".disc-%d.%3[a-z].part%n", &k, ext, &end) == 2 &&
               end == static_cast<int>(name.size()) && k <= last) {
      gone.push_back(e.path());
    }
  }
  for (const fs::path& p : gone) fs::remove(p, ec);
}

// The backend has no members of its own; everything lies in State(), so one instance serves all
// callers.
CdBackend& ImageCdBackend() {
  static ImageBackend b;
  return b;
}
