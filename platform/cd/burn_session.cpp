#include "platform/cd/burn_session.h"

#include <libburn/libburn.h>

#include <cstring>

using namespace burn;  // libburn.h declares its names there under C++

namespace {

bool Init() {
  static const bool ok = burn_initialize() != 0;
  burn_msgs_set_severities(const_cast<char*>("ALL"), const_cast<char*>("NEVER"), const_cast<char*>("tessaroven: "));
  return ok;
}

std::string Describe(burn_session* s) {
  int n = 0;
  burn_track** t = burn_session_get_tracks(s, &n);
  std::string out = "start=" + std::to_string(burn_session_get_start_tno(s, 0)) + " tracks=" + std::to_string(n);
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
  burn_session_free(session);
  burn_session_set_start_tno(session, l.firstTrack, 0);
  bool ok = true;
  for (int i = 0; ok && i < l.trackCount; ++i) {
    const CdLayoutTrack& t = l.tracks[i];
    burn_track* track = burn_track_create();
    int mode = BURN_AUDIO;
    if (!(t.flags & kCdTrackCopyProt)) mode |= BURN_COPY;
    if (t.flags & kCdTrackCopyGen) mode |= BURN_SCMS;
    if (t.flags & kCdTrackPreEmphasis) mode |= BURN_PREEMPHASIS;
    burn_track_define_data(track, 0, 0, 1, mode);
    uint64_t pause = uint64_t{t.pause} + t.extraPause;
    if (i == 0) pause -= std::min<uint64_t>(pause, kCdMinFirstPause);
    const off_t size = static_cast<off_t>((pause + t.length + t.lastExtra) * kCdSectorBytes);
    if (pause) {
      ok = ok && burn_track_set_index(track, 0, 0, 0) > 0;
      ok = ok && burn_track_set_index(track, 1, static_cast<unsigned>(pause), 0) > 0;
    }
    for (uint32_t k = 0; ok && k < CdSubIndexCount(t.flags) && k < 98; ++k)
      ok = burn_track_set_index(track, static_cast<int>(k + 2), static_cast<unsigned>(pause + t.subIndex[k]), 0) > 0;
    if (ok && !t.isrc.empty()) {
      char isrc[13] = {};
      std::memcpy(isrc, t.isrc.data(), std::min<size_t>(12, t.isrc.size()));
      ok = burn_track_set_isrc_string(track, isrc, 0) > 0;
    }
    ok = ok && attach(i, track, size);
    burn_track_set_default_size(track, size);
    ok = ok && burn_session_add_track(session, track, BURN_POS_END) == 1;
    burn_track_free(track);
  }
  if (!ok) {
    burn_disc_free(disc);
    return nullptr;
  }
  return disc;
}

std::string BurnSessionOfLayout(const CDLayout& layout) {
  CDLayout l = layout;
  ApplyRedBookRules(l);
  burn_disc* disc = BuildBurnDisc(l, [](int, burn_track* t, off_t size) {
    burn_source* s = burn_file_source_new("/dev/zero", nullptr);
    if (!s) return false;
    burn_track_set_source(t, s);
    burn_source_free(s);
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
