// The system's recorders through libburn: the drive table from its bus scan
// (plus the pseudo-drives named in TESSAROVEN_CD_DRIVES, ';'-separated, for
// tests), one SAO session built from the layout, and the audio pulled by
// libburn's writing thread from one FIFO per track that the ui thread fills.
#include <libburn/libburn.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <thread>

#include "platform/cd/backend.h"
#include "platform/cd/burn_session.h"
#include "platform/cd/track_fifo.h"
#include "platform/msg/msg.h"

using namespace burn;  // libburn.h declares its names there under C++

namespace {

// The static runs libburn's start-up once, and a failure is remembered too: later calls give false
// without another try.
bool Initialised() {
  static const bool ok = [] {
    if (!burn_initialize()) return false;
    // Its messages come to us, never to the terminal.
    burn_msgs_set_severities(const_cast<char*>("ALL"), const_cast<char*>("NEVER"),
                             const_cast<char*>("tessaroven: "));
    return true;
  }();
  return ok;
}

// libburn's queued messages of at least SORRY severity, joined.
std::string BurnMessages() {
  // A message that is read leaves libburn's queue, so a second call would not find it again;
  // callers that need the text twice keep it in a string. At most 50 messages are taken.
  std::string out;
  int code = 0;
  char msg[BURN_MSGS_MESSAGE_LEN], severity[80];
  for (int i = 0; i < 50; ++i) {
    int os = 0;
    if (burn_msgs_obtain(const_cast<char*>("SORRY"), &code, msg, &os, severity) <= 0) break;
    if (!out.empty()) out += "; ";
    out += msg;
  }
  return out;
}

// What libburn holds for one track. The fifo belongs to Open::fifos, so that list must outlive the
// disc whose tracks point here.
struct Source {
  TrackFifo* fifo;
  off_t size;
};

int SourceRead(burn_source* s, unsigned char* buf, int size) {
  auto* src = static_cast<Source*>(s->data);
  // Runs on libburn's writing thread while the ui thread fills the same FIFO in Put.
  return static_cast<int>(src->fifo->Pull(buf, static_cast<size_t>(size)));
}
off_t SourceSize(burn_source* s) { return static_cast<Source*>(s->data)->size; }
int SourceSetSize(burn_source* s, off_t size) {
  static_cast<Source*>(s->data)->size = size;
  return 1;
}
void SourceFree(burn_source* s) { delete static_cast<Source*>(s->data); }

// One open drive. ready comes from DevReOpen, writing from DevSetSession, and started from the
// first Put, when libburn really begins; Stop clears the last two. track is the index of the track
// being filled, trackBytes counts its audio without the pause, and pauseFed tells whether the
// pause has gone ahead of it.
struct Open {
  burn_drive_info* info = nullptr;
  burn_drive* drive = nullptr;
  bool ready = false, writing = false, started = false, simulate = false;
  int speedKb = 0;
  CDLayout layout;
  std::vector<std::unique_ptr<TrackFifo>> fifos;
  burn_disc* disc = nullptr;
  int track = 0;
  uint64_t trackBytes = 0;
  bool pauseFed = false;
};

// A map keeps its entries in place while others are added or removed, so the pointers Get hands
// out hold until DevClose erases their drive.
std::map<CdHandle, Open>& Drives() {
  static std::map<CdHandle, Open> d;
  return d;
}
CdHandle gNext = 1;

// The size of one track's FIFO. 512 in the variable gives 524288 bytes; a missing, zero, negative
// or non-numeric value gives 4 MiB.
size_t FifoBytes() {
  const char* kb = std::getenv("TESSAROVEN_CD_FIFO_KB");
  const long v = kb ? std::atol(kb) : 0;
  return v > 0 ? static_cast<size_t>(v) * 1024 : size_t{4} << 20;
}


class BurnBackend final : public CdBackend {
 public:
  int DevGetDevList(std::vector<CdDriveEntry>* table) override {
    table->clear();
    if (!Initialised()) return Fail(-1, 1, "libburn cannot be initialised");
    burn_drive_info* infos = nullptr;
    unsigned int count = 0;
    // The scan runs on a thread of libburn's: asked until it has ended.
    int scan = 0;
    while ((scan = burn_drive_scan(&infos, &count)) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool scanned = scan > 0;
    const std::string why = scanned ? std::string() : BurnMessages();
    for (unsigned i = 0; i < count; ++i) {
      char adr[BURN_DRIVE_ADR_LEN] = {};
      if (burn_drive_d_get_adr(infos[i].drive, adr) <= 0) continue;
      if (!infos[i].write_cdr && !infos[i].write_cdrw) continue;
      Add(table, infos[i].vendor, infos[i].product, adr);
    }
    // The table keeps addresses: every scanned drive is given up.
    if (infos) burn_drive_info_free(infos);
    if (const char* extra = std::getenv("TESSAROVEN_CD_DRIVES")) {
      std::string list = extra;
      size_t at = 0;
      while (at <= list.size()) {
        const size_t end = list.find(';', at);
        const std::string adr = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!adr.empty()) Add(table, "LIBBURN", "PSEUDO DRIVE", adr);
        if (end == std::string::npos) break;
        at = end + 1;
      }
    }
    // A failed scan is an error only when the variable added nothing either, so tests can run
    // without a real drive.
    if (!scanned && table->empty())
      return Fail(-1, 2, "no CD recorder can be searched for" + (why.empty() ? std::string() : ": " + why));
    return 0;
  }
  int DevOpen(const std::string& device, CdHandle* handle) override {
    if (!Initialised()) return Fail(-1, 1, "libburn cannot be initialised");
    Open o;
    std::string adr = device;
    // libburn takes a writable char array, hence the copy of the name. The last argument asks for
    // the medium to be loaded.
    if (burn_drive_scan_and_grab(&o.info, adr.data(), 1) != 1 || !o.info) {
      return Fail(-1, 3, "cannot open " + device + ": " + BurnMessages());
    }
    o.drive = o.info->drive;
    *handle = gNext++;
    Drives()[*handle] = std::move(o);
    return 0;
  }
  int DevClose(CdHandle h) override {
    Open* o = Get(h);
    if (!o) return Fail(h, 1, "the recorder is not open");
    // The write is ended before the release, as libburn must not be asked to give up a busy drive.
    // The 0 below leaves the disc in.
    Stop(*o, true);
    burn_drive_release(o->drive, 0);
    burn_drive_info_free(o->info);
    Drives().erase(h);
    return 0;
  }
  int DevGetConf(CdHandle h, CdDevConf* c) override {
    Open* o = Get(h);
    if (!o) return Fail(h, 1, "the recorder is not open");
    *c = CdDevConf{};
    c->vendor = o->info->vendor;
    c->product = o->info->product;
    c->revision = o->info->revision;
    c->cacheBytes = static_cast<uint32_t>(std::max(0, o->info->buffer_size)) * 1024;
    c->firstSession = c->currentSession = 1;
    const burn_disc_status st = burn_disc_get_status(o->drive);
    c->discPresent = st == BURN_DISC_BLANK || st == BURN_DISC_APPENDABLE || st == BURN_DISC_FULL;
    c->discClosed = st == BURN_DISC_FULL;
    c->discType = st == BURN_DISC_BLANK ? 0 : (st == BURN_DISC_APPENDABLE ? 2 : 1);
    if (st == BURN_DISC_APPENDABLE || st == BURN_DISC_FULL) {
      int sessions = 0;
      burn_disc* disc = burn_drive_get_disc(o->drive);
      if (disc) {
        burn_disc_get_sessions(disc, &sessions);
        int tracks = 0;
        burn_session** s = burn_disc_get_sessions(disc, &sessions);
        for (int i = 0; i < sessions; ++i) {
          burn_session_get_tracks(s[i], &tracks);
          c->lastTrack = static_cast<uint8_t>(c->lastTrack + tracks);
        }
        c->firstTrack = 1;
        burn_disc_free(disc);
      }
      // An appendable disc names the session to come: with 1 recorded session it gives 2, while a
      // full disc gives 1.
      c->currentSession = static_cast<uint8_t>(sessions + (st == BURN_DISC_APPENDABLE ? 1 : 0));
    }
    if (st == BURN_DISC_BLANK || st == BURN_DISC_APPENDABLE) {
      const off_t bytes = burn_disc_available_space(o->drive, nullptr);
      // libburn counts the space in data blocks of 2048 bytes, one to a CD frame, so 737280000
      // bytes give 360000 frames, or 80 minutes at 75 a second.
      c->freeFrames = static_cast<uint32_t>(std::max<off_t>(0, bytes) / 2048);
    }
    const int kb = burn_drive_get_write_speed(o->drive);
    c->speed = static_cast<uint32_t>(o->speedKb ? o->speedKb : kb) * 10 / 1764 * 75;
    burn_speed_descriptor* list = nullptr;
    if (burn_drive_get_speedlist(o->drive, &list) > 0) {
      for (burn_speed_descriptor* s = list; s; s = s->next) {
        const int x = s->write_speed * 10 / 1764;  // kB/s / 176.4
        // Bit 0 stands for speed 1, so speed 4 sets 0x8; the check keeps the shift inside 32 bits.
        if (x >= 1 && x <= 32) c->speedMask |= 1u << (x - 1);
      }
      burn_drive_free_speedlist(&list);
    }
    if (!c->speedMask && kb > 0) {
      const int x = kb * 10 / 1764;
      if (x >= 1 && x <= 32) c->speedMask = 1u << (x - 1);
    }
    c->simulation = o->simulate ? 1 : 0;
    c->caps = kCdCapSpeed | kCdCapIsrc | kCdCapCatalog | kCdCapCopyProt | kCdCapCopyGen | kCdCapSubIndex;
    if (o->info->write_simulate) c->caps |= kCdCapSimulate;
    if (o->info->sao_block_types & BURN_BLOCK_SAO) c->caps |= kCdCapDao;
    return 0;
  }
  int DevGetToc(CdHandle h, std::vector<CdDiscTrack>* tracks) override {
    Open* o = Get(h);
    if (!o) return Fail(h, 1, "the recorder is not open");
    tracks->clear();
    burn_disc* disc = burn_drive_get_disc(o->drive);
    if (!disc) return 0;
    int sessions = 0;
    burn_session** s = burn_disc_get_sessions(disc, &sessions);
    uint8_t number = 0;
    for (int i = 0; i < sessions; ++i) {
      int n = 0;
      burn_track** t = burn_session_get_tracks(s[i], &n);
      for (int k = 0; k < n; ++k) {
        burn_toc_entry e;
        burn_track_get_entry(t[k], &e);
        CdDiscTrack d;
        d.session = static_cast<uint8_t>(i + 1);
        d.number = ++number;
        // Control goes in the low four bits and the address type above them: control 0 with adr 1
        // gives 0x10.
        d.control = static_cast<uint8_t>(e.control | (e.adr << 4));
        d.start = static_cast<uint32_t>(e.start_lba);
        d.length = static_cast<uint32_t>(e.track_blocks);
        tracks->push_back(d);
      }
    }
    burn_disc_free(disc);
    return 0;
  }
  int DevReOpen(CdHandle h, int mode, CdHandle* nh) override {
    Open* o = Get(h);
    if (!o) return Fail(h, 1, "the recorder is not open");
    // Mode 0 cancels a write in progress; other modes leave a running session alone. Mode 2 alone
    // makes the drive ready, and another value takes that back. The handle stays the same.
    if (mode == 0) Stop(*o, true);
    o->ready = mode == 2;
    *nh = h;
    return 0;
  }
  int DevSetSpeed(CdHandle h, uint32_t speed, bool simulate) override {
    Open* o = Get(h);
    if (!o) return Fail(h, 1, "the recorder is not open");
    if (simulate && !o->info->write_simulate) return Fail(h, 5, "the recorder cannot simulate");
    // Speed 10 gives 1764 kB/s; 0 gives 0, and DevGetConf then goes by the drive's own speed.
    o->speedKb = static_cast<int>(speed * 1764 / 10);
    o->simulate = simulate;
    burn_drive_set_speed(o->drive, 0, o->speedKb);
    return 0;
  }
  // Prepares the session but burns nothing: libburn starts at the first Put, so a layout refused
  // here leaves the disc untouched.
  int DevSetSession(CdHandle h, const CDLayout& layout) override {
    Open* o = Get(h);
    if (!o) return Fail(h, 1, "the recorder is not open");
    if (!o->ready || o->writing) return Fail(h, 6, "the recorder is not ready to write");
    if (layout.trackCount == 0) return Fail(h, 7, "a disc without tracks");
    // Audio goes to libburn disc-at-once, the only way it is written here:
    // a track-at-once layout (a recorder without disc-at-once) is refused
    // before a byte is written rather than written in the wrong mode and
    // never closed.
    if (!layout.discAtOnce)
      return Fail(h, 7, "this recorder cannot write disc-at-once, the only mode audio discs are written in");
    // The rules are applied to the drive's own copy, and DevGetSession gives back this adjusted
    // layout.
    o->layout = layout;
    ApplyRedBookRules(o->layout);
    CdDevConf c;
    DevGetConf(h, &c);
    o->layout.free = c.freeFrames;
    // The FIFOs are made before the disc because each source keeps a bare pointer to its own.
    o->fifos.clear();
    for (int i = 0; i < o->layout.trackCount; ++i) o->fifos.push_back(std::make_unique<TrackFifo>(FifoBytes()));
    o->disc = BuildBurnDisc(o->layout, [&](int i, burn_track* t, off_t size) {
      // calloc and not new, because libburn releases the struct with free(), and the fields not
      // set here must be zero.
      burn_source* s = static_cast<burn_source*>(std::calloc(1, sizeof(burn_source)));
      s->refcount = 1;
      s->read = SourceRead;
      s->get_size = SourceSize;
      s->set_size = SourceSetSize;
      s->free_data = SourceFree;
      s->data = new Source{o->fifos[static_cast<size_t>(i)].get(), size};
      const int r = burn_track_set_source(t, s);
      // Gives up the reference counted above. After a success the track holds its own; after a
      // refusal this was the last one, and the Source is freed with it.
      burn_source_free(s);
      return r == BURN_SOURCE_OK;
    });
    if (!o->disc) return Fail(h, 7, "libburn refused the session: " + BurnMessages());
    o->track = 0;
    o->trackBytes = 0;
    o->pauseFed = false;
    o->started = false;
    o->writing = true;
    return 0;
  }
  int DevGetSession(CdHandle h, CDLayout* layout) override {
    Open* o = Get(h);
    if (!o || !o->writing) return Fail(h, 6, "no session");
    *layout = o->layout;
    return 0;
  }
  int64_t DevWrite(CdHandle h, const uint8_t* data, size_t n) override { return Put(h, data, n); }
  int64_t DevLSeek(CdHandle h, uint64_t n) override { return Put(h, nullptr, n); }
  int DevCloseTrack(CdHandle h, int last) override {
    Open* o = Get(h);
    if (!o) return Fail(h, 1, "the recorder is not open");
    if (!o->writing || last == 0) return 0;
    if (o->track >= o->layout.trackCount) return Fail(h, 8, "no track to close");
    const CdLayoutTrack& t = o->layout.tracks[o->track];
    const uint64_t expected = (uint64_t{t.length} + t.lastExtra) * kCdSectorBytes;
    // A short track is filled up with zeros: of 1000 sectors with 990 received, 10 more are
    // pushed. pauseFed is asked too, so that a track without audio still gets its pause. A failed
    // Put may have emptied fifos already, hence the return before the next line.
    if ((!o->pauseFed || o->trackBytes < expected) && Put(h, nullptr, expected - o->trackBytes) < 0) return -1;
    o->fifos[static_cast<size_t>(o->track)]->Close();
    o->trackBytes = 0;
    o->pauseFed = false;
    ++o->track;
    // Closing the last track blocks until libburn has written everything, which leaves DevFinalise
    // nothing to do.
    if (o->track == o->layout.trackCount) return WaitDone(h, *o);
    return 0;
  }
  int DevFinalise(CdHandle h) override {
    Open* o = Get(h);
    if (!o) return Fail(h, 1, "the recorder is not open");
    return 0;
  }
  int DevSelftest(CdHandle h) override { return Fail(h, 9, "selftest is not offered by libburn"); }

 private:
  static void Add(std::vector<CdDriveEntry>* table, const char* vendor, const char* product, const std::string& adr) {
    CdDriveEntry e;
    e.target = static_cast<uint8_t>(table->size());
    e.vendor = vendor;
    e.product = product;
    e.letter = static_cast<char>('A' + table->size());
    e.device = adr;
    table->push_back(e);
  }
  Open* Get(CdHandle h) {
    auto it = Drives().find(h);
    return it == Drives().end() ? nullptr : &it->second;
  }
  // Ends a write: the FIFOs aborted, libburn's thread waited for.
  static void Stop(Open& o, bool cancel) {
    // The order matters. The FIFOs are aborted first so that libburn's thread does not go on
    // waiting for data, and the drive has to be idle before the disc and the FIFOs are freed,
    // because that thread uses both.
    for (auto& f : o.fifos) f->Abort();
    if (o.started) {
      if (cancel) burn_drive_cancel(o.drive);
      while (burn_drive_get_status(o.drive, nullptr) != BURN_DRIVE_IDLE)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (o.disc) burn_disc_free(o.disc);
    o.disc = nullptr;
    o.fifos.clear();
    o.started = o.writing = false;
  }
  bool Start(CdHandle h, Open& o) {
    burn_write_opts* opts = burn_write_opts_new(o.drive);
    burn_write_opts_set_write_type(opts, BURN_WRITE_SAO, BURN_BLOCK_SAO);
    burn_write_opts_set_simulate(opts, o.simulate ? 1 : 0);
    burn_write_opts_set_underrun_proof(opts, 1);
    burn_write_opts_set_perform_opc(opts, 0);
    if (!o.layout.catalog.empty()) {
      // 13 characters without an ending zero; a shorter catalog leaves zero bytes at the end, a
      // longer one is cut.
      unsigned char mcn[13] = {};
      std::memcpy(mcn, o.layout.catalog.data(), std::min<size_t>(13, o.layout.catalog.size()));
      burn_write_opts_set_mediacatalog(opts, mcn);
      burn_write_opts_set_has_mediacatalog(opts, 1);
    }
    // Returns while libburn's own thread goes on writing; a refusal shows later, when Failed finds
    // the drive idle.
    burn_disc_write(opts, o.disc);
    burn_write_opts_free(opts);
    o.started = true;
    (void)h;
    return true;
  }
  // libburn ended on its own (a refusal or a failure): its reason.
  bool Failed(CdHandle h, Open& o) {
    // An idle drive before the last track is closed means libburn gave up, as it should still be
    // taking data.
    if (!o.started || burn_drive_get_status(o.drive, nullptr) != BURN_DRIVE_IDLE) return false;
    if (o.track >= o.layout.trackCount && burn_drive_wrote_well(o.drive)) return false;
    const std::string why = BurnMessages();
    Stop(o, false);
    Fail(h, 10, "libburn stopped writing" + (why.empty() ? std::string() : ": " + why));
    return true;
  }
  int64_t Put(CdHandle h, const uint8_t* data, uint64_t n) {
    Open* o = Get(h);
    if (!o || !o->writing) {
      Fail(h, 6, "the recorder is not writing");
      return -1;
    }
    if (o->track >= o->layout.trackCount) {
      Fail(h, 8, "data beyond the last track");
      return -1;
    }
    const CdLayoutTrack& t = o->layout.tracks[o->track];
    // Compared with the room left rather than added up, so a huge n cannot overflow. trackBytes
    // stays within the track's size, so the subtraction does not wrap, and an oversized call is
    // refused before a byte is pushed.
    if (n > (uint64_t{t.length} + t.lastExtra) * kCdSectorBytes - o->trackBytes) {
      Fail(h, 8, "more data than track " + std::to_string(o->track + 1) + " holds");
      return -1;
    }
    if (!o->started) Start(h, *o);
    const uint64_t all = n;
    o->trackBytes += n;
    TrackFifo& f = *o->fifos[static_cast<size_t>(o->track)];
    // Handed to the FIFO pushes: it keeps the ui alive during a long push and turns false once
    // libburn has ended, when nothing would empty the FIFO any more.
    auto idle = [&] {
      PumpMessages();
      return burn_drive_get_status(o->drive, nullptr) != BURN_DRIVE_IDLE;
    };
    bool ok = true;
    if (!o->pauseFed) {
      // The pause goes ahead of the track's audio as zeros; libburn writes
      // the first 150 sectors of track 1's itself.
      uint64_t pause = uint64_t{t.pause} + t.extraPause;
      // With 150 sectors left to libburn, a first pause of 200 leaves 50 to push and one of 150
      // none; min stops a shorter one from wrapping below zero.
      if (o->track == 0) pause -= std::min<uint64_t>(pause, kCdMinFirstPause);
      ok = f.PushZeros(pause * kCdSectorBytes, idle);
      o->pauseFed = true;
    }
    if (ok && n) ok = data ? f.Push(data, static_cast<size_t>(n), idle) : f.PushZeros(n, idle);
    if (!ok) {
      // Either libburn ended by itself and Failed has stored the reason, or the drive is still
      // busy and the write is cancelled here. The session is over in both cases.
      if (!Failed(h, *o)) {
        const std::string why = BurnMessages();
        Stop(*o, true);
        Fail(h, 10, "libburn stopped writing" + (why.empty() ? std::string() : ": " + why));
      }
      return -1;
    }
    // Bytes may still fit into the FIFO after libburn has ended, so a successful push alone proves
    // nothing.
    if (Failed(h, *o)) return -1;
    return static_cast<int64_t>(all);
  }
  int WaitDone(CdHandle h, Open& o) {
    // The ui thread waits here for the rest of the burn, so messages are pumped to keep the
    // windows alive.
    while (burn_drive_get_status(o.drive, nullptr) != BURN_DRIVE_IDLE) {
      PumpMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const bool well = burn_drive_wrote_well(o.drive) != 0;
    const std::string why = BurnMessages();
    Stop(o, false);
    if (!well) return Fail(h, 10, "libburn stopped writing" + (why.empty() ? std::string() : ": " + why));
    return 0;
  }
};

}  // namespace

CdBackend& BurnCdBackend() {
  // Holds no state of its own; the open drives live in Drives().
  static BurnBackend b;
  return b;
}
