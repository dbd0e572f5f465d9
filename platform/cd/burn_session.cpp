/*
 * Turns a disc layout into a libburn disc with one audio session, and renders sessions as text so
 * that two of them can be compared. BuildBurnDisc fills session and tracks step by step, stops at
 * the first refusal and leaves the audio to its caller's attach. BurnSessionOfLayout builds
 * through it with zeros for sound, BurnSessionOfCue lets libburn parse a CUE sheet instead, and
 * both end in Describe. Nothing here writes to a drive. Init must succeed before other libburn
 * calls, so both ways in begin with it.
 */
#include "platform/cd/burn_session.h"

#include <libburn/libburn.h>

#include <cstdint>
#include <cstring>

using namespace burn;  // libburn.h declares its names there under C++

namespace {

// The static runs burn_initialize once, on the first call, and keeps its result: a failure is
// remembered, not retried. The severities are set again at each call, so that messages are queued
// and none is printed.
bool Init() {
  static const bool ok = burn_initialize() != 0;
  burn_msgs_set_severities(const_cast<char*>("ALL"), const_cast<char*>("NEVER"), const_cast<char*>("tessaroven: "));
  return ok;
}

constexpr int kCdTextTitle = 0x80;
constexpr int kCdTextIso8859_1 = 0x00;

// The program's UTF-8 as the ISO-8859-1 of CD-TEXT: a character beyond it
// becomes '?'. A byte that begins no UTF-8 character goes as it is: a title
// kept in a project file from elsewhere may be ISO-8859-1 already.
std::string Latin1(const std::string& utf8) {
  std::string out;
  const size_t n = utf8.size();
  for (size_t i = 0; i < n;) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the count of continuation bytes; 0 covers ASCII and bytes that cannot
    // lead, both copied unchanged below. For C3 A9 extra is 1, the mask 0x1F leaves 3, and 3 << 6
    // | 0x29 gives 0xE9, one Latin-1 byte. E2 82 AC gives 0x20AC and so '?'.
    const size_t extra = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 0;
    uint32_t code = c & (0x3Fu >> extra);
    bool valid = extra > 0 && i + extra < n;
    for (size_t k = 1; valid && k <= extra; ++k) {
      const auto d = static_cast<unsigned char>(utf8[i + k]);
      valid = (d & 0xC0) == 0x80;
      code = code << 6 | (d & 0x3Fu);
    }
    if (!valid) {
      out += static_cast<char>(c);
      // Only the lead byte is consumed, so the bytes after a broken sequence are each examined
      // afresh.
      ++i;
      continue;
    }
    out += code <= 0xFF ? static_cast<char>(code) : '?';
    i += extra + 1;
  }
  return out;
}

// The disc's title as block 0's TITLE of the session's CD-TEXT, which
// libburn writes into the lead-in of the SAO session.
bool SetTitle(burn_session* session, const std::string& title) {
  if (title.empty()) return true;
  // Only block 0 is used; -1 leaves the settings of the other blocks as they are.
  int charCodes[8] = {kCdTextIso8859_1, -1, -1, -1, -1, -1, -1, -1};
  int copyrights[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int languages[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  if (burn_session_set_cdtext_par(session, charCodes, copyrights, languages, 0) <= 0) return false;
  std::string text = Latin1(title);
  const int length = static_cast<int>(text.size()) + 1;  // with its terminating zero
  return burn_session_set_cdtext(session, 0, kCdTextTitle, nullptr, reinterpret_cast<unsigned char*>(text.data()),
                                 length, 0) > 0;
}

std::string Describe(burn_session* s) {
  int n = 0;
  burn_track** t = burn_session_get_tracks(s, &n);
  std::string out = "start=" + std::to_string(burn_session_get_start_tno(s, 0)) + " tracks=" + std::to_string(n);
  unsigned char* title = nullptr;
  int length = 0;
  if (burn_session_get_cdtext(s, 0, kCdTextTitle, nullptr, &title, &length, 0) > 0 && title) {
    int charCodes[8] = {}, copyrights[8] = {}, languages[8] = {};
    burn_session_get_cdtext_par(s, charCodes, copyrights, languages, 0);
    // What libburn makes of it for the lead-in: packs of 18 bytes.
    const int packs = burn_cdtext_from_session(s, nullptr, nullptr, 1);
    out += " text=\"" + std::string(reinterpret_cast<char*>(title), strnlen(reinterpret_cast<char*>(title), length)) +
           "\" charset=" + std::to_string(charCodes[0]) + " packs=" + std::to_string(packs);
  }
  for (int i = 0; i < n; ++i) {
    const int mode = burn_track_get_mode(t[i]);
    out += "; " + std::to_string(i + 1) + " audio=" + std::to_string((mode & BURN_AUDIO) != 0) +
           " copy=" + std::to_string((mode & BURN_COPY) != 0) + " scms=" + std::to_string((mode & BURN_SCMS) != 0) +
           " pre=" + std::to_string((mode & BURN_PREEMPHASIS) != 0) +
           " sectors=" + std::to_string(burn_track_get_sectors(t[i]));
  }
  return out;
}

}  // namespace

burn_disc* BuildBurnDisc(const CDLayout& l, const std::function<bool(int, burn_track*, off_t)>& attach) {
  if (!Init()) return nullptr;
  burn_disc* disc = burn_disc_create();
  burn_session* session = burn_session_create();
  burn_disc_add_session(disc, session, BURN_POS_END);
  // libburn counts references: the disc holds its own on the session, so ours can go at once, and
  // burn_disc_free later releases everything below it.
  burn_session_free(session);
  burn_session_set_start_tno(session, l.firstTrack, 0);
  bool ok = SetTitle(session, l.title);
  for (int i = 0; ok && i < l.trackCount; ++i) {
    const CdLayoutTrack& t = l.tracks[i];
    burn_track* track = burn_track_create();
    int mode = BURN_AUDIO;
    if (!(t.flags & kCdTrackCopyProt)) mode |= BURN_COPY;
    if (t.flags & kCdTrackCopyGen) mode |= BURN_SCMS;
    if (t.flags & kCdTrackPreEmphasis) mode |= BURN_PREEMPHASIS;
    burn_track_define_data(track, 0, 0, 1, mode);
    uint64_t pause = uint64_t{t.pause} + t.extraPause;
    // libburn supplies the first 150 sectors itself. A first pause of 225 leaves 75 to feed, one
    // of 150 leaves none; the min keeps the unsigned value from wrapping.
    if (i == 0) pause -= std::min<uint64_t>(pause, kCdMinFirstPause);
    const off_t size = static_cast<off_t>((pause + t.length + t.lastExtra) * kCdSectorBytes);
    if (pause) {
      ok = ok && burn_track_set_index(track, 0, 0, 0) > 0;
      ok = ok && burn_track_set_index(track, 1, static_cast<unsigned>(pause), 0) > 0;
    }
    // Positions count from the start of the fed data, hence the added pause. The limit of 98 keeps
    // the index numbers within 2 to 99.
    for (uint32_t k = 0; ok && k < CdSubIndexCount(t.flags) && k < 98; ++k)
      ok = burn_track_set_index(track, static_cast<int>(k + 2), static_cast<unsigned>(pause + t.subIndex[k]), 0) > 0;
    if (ok && !t.isrc.empty()) {
      // One byte more than the 12 copied at most, so the string stays terminated.
      char isrc[13] = {};
      std::memcpy(isrc, t.isrc.data(), std::min<size_t>(12, t.isrc.size()));
      ok = burn_track_set_isrc_string(track, isrc, 0) > 0;
    }
    ok = ok && attach(i, track, size);
    burn_track_set_default_size(track, size);
    ok = ok && burn_session_add_track(session, track, BURN_POS_END) == 1;
    // Runs on failure too: a track that never reached the session is released here, an added one
    // lives on through the session's reference.
    burn_track_free(track);
  }
  if (!ok) {
    burn_disc_free(disc);
    return nullptr;
  }
  return disc;
}

std::string BurnSessionOfLayout(const CDLayout& layout) {
  // The Red Book rules change the layout, so they work on a copy.
  CDLayout l = layout;
  ApplyRedBookRules(l);
  burn_disc* disc = BuildBurnDisc(l, [](int, burn_track* t, off_t size) {
    burn_source* s = burn_file_source_new("/dev/zero", nullptr);
    if (!s) return false;
    burn_track_set_source(t, s);
    burn_source_free(s);
    // /dev/zero has no end, so the track's length must be stated.
    burn_track_set_size(t, size);
    return true;
  });
  if (!disc) return {};
  int n = 0;
  burn_session** s = burn_disc_get_sessions(disc, &n);
  const std::string out = n ? Describe(s[0]) : std::string();
  burn_disc_free(disc);
  return out;
}

std::string BurnSessionOfCue(const std::string& cuePath) {
  if (!Init()) return {};
  burn_session* s = burn_session_create();
  std::string path = cuePath;
  burn_source* fifo = nullptr;
  unsigned char* packs = nullptr;
  int num = 0;
  std::string out;
  if (burn_session_by_cue_file(s, path.data(), 0, &fifo, &packs, &num, 0) > 0) out = Describe(s);
  if (fifo) burn_source_free(fifo);
  if (packs) std::free(packs);
  burn_session_free(s);
  return out;
}
