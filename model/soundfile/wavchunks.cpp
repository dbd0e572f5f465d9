/*
 * Carries markers, texts and the selection between wave files and projects, and writes the wave
 * file itself. On reading, ParseWaveMetadata turns the chunks into a list of items in file order
 * without touching a project, and ApplyWaveMetadata then plays that list into one. On writing,
 * WriteWaveFile hands WriteWaveChunks to WriteExportFile, which puts the result in the target's
 * place only through a file replacement. The cue id in ple_CueId ties cursors to their labels and
 * ranges, so cue points have to come before the chunks that refer to them. The two colours in
 * TheSettings travel with the file as well.
 */
#include "model/soundfile/wavchunks.h"
#include "model/soundfile/wavcues.h"

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "model/soundfile/bytesource.h"
#include "model/store/pagecache.h"
#include "model/base/pools.h"
#include "model/base/prim.h"
#include "model/soundfile/rawdata.h"
#include "model/project/ranges.h"
#include "model/store/sample.h"
#include "model/base/settings.h"
#include "platform/file/file.h"
#include "platform/file/file_lock.h"
#include "platform/riff/riff.h"
#include "platform/ui/messages.h"
#include "platform/ui/services.h"
#include "res/strings.h"

// The position in this table is the index into pi_InfoTexts, for reading and writing alike, so a
// change of order moves the texts to other fields.
const char* const kInfoIds[kInfoTexts] = {"INAM", "ICMT", "ISBJ", "IKEY", "ISFT",
                                          "IENG", "ITCH", "ICOP", "IART"};

namespace {

constexpr int kCuePointBytes = 24;
constexpr int kLoopBytes = 24;
constexpr int kLtxtBytes = 20;

// The first letter goes into the top byte, so "INAM" gives 0x494E414D, the form in which ReadInfo
// compares it with the scanner's ids. Code further down serves the ids handed to the mmio calls.
uint32_t InfoCode(int i) {
  const char* s = kInfoIds[i];
  return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[3]));
}

// A text of at most kMaxMetaText bytes from the data of a chunk, up to its
// first zero.
std::string ReadText(ByteSource& file, int64_t offset, int64_t avail) {
  char buffer[kMaxMetaText];
  // The clamp also takes care of a negative count. The string is built from the number of bytes
  // read, so the buffer needs no closing zero.
  int64_t n = file.ReadAt(offset, buffer, std::clamp<int64_t>(avail, 0, kMaxMetaText));
  if (n <= 0) return {};
  std::string text(buffer, static_cast<size_t>(n));
  if (auto zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
  // A text that fills the buffer without a zero loses its last byte, so that text and closing zero
  // together stay within kMaxMetaText.
  if (text.size() > kMaxMetaText - 1) text.resize(kMaxMetaText - 1);
  return text;
}

// The count in the chunk is believed only as far as the chunk has room: a count of 10 in 76
// available bytes gives (76 - 4) / 24 = 3 points. If a read fails midway, the points read so far
// stay in the list.
void ReadCues(ByteSource& file, const ChunkRef& chunk, WaveMetadata& meta) {
  uint8_t b[kCuePointBytes];
  if (chunk.avail < 4 || !file.ReadExact(chunk.data, b, 4)) return;
  int64_t count = std::min<int64_t>(GetLE32(b), (chunk.avail - 4) / kCuePointBytes);
  for (int64_t i = 0; i < count; ++i) {
    if (!file.ReadExact(chunk.data + 4 + i * kCuePointBytes, b, kCuePointBytes)) return;
    WaveMetaItem item;
    item.kind = WaveMetaItem::Cue;
    item.cueId = GetLE32(b);
    item.first = GetLE32(b + 4);
    meta.items.push_back(std::move(item));
  }
}

// The scan starts 4 bytes into the list, behind its type word. When an id occurs twice both items
// are kept, and the later one wins when they are applied.
void ReadInfo(ByteSource& file, const ChunkRef& list, WaveMetadata& meta) {
  ChunkScanner scan(file, list.data + 4, list.data + list.avail, false);
  ChunkRef sub;
  while (scan.Next(sub)) {
    // An entry without data makes no item, so it cannot wipe a text that the project already has.
    if (sub.declared == 0) continue;
    for (int i = 0; i < kInfoTexts; ++i) {
      if (sub.id != InfoCode(i)) continue;
      WaveMetaItem item;
      item.kind = WaveMetaItem::Info;
      item.infoIndex = i;
      item.text = ReadText(file, sub.data, sub.avail);
      meta.items.push_back(std::move(item));
    }
  }
}

// A sub-chunk that is too short is passed over and the scan goes on with the next one.
void ReadAdtl(ByteSource& file, const ChunkRef& list, WaveMetadata& meta) {
  ChunkScanner scan(file, list.data + 4, list.data + list.avail, false);
  ChunkRef sub;
  uint8_t b[kLtxtBytes];
  while (scan.Next(sub)) {
    if (sub.id == FourCC("labl")) {
      if (sub.avail < 4 || !file.ReadExact(sub.data, b, 4)) continue;
      WaveMetaItem item;
      item.kind = WaveMetaItem::Label;
      item.cueId = GetLE32(b);
      item.text = ReadText(file, sub.data + 4, sub.avail - 4);
      meta.items.push_back(std::move(item));
    } else if (sub.id == FourCC("ltxt")) {
      if (sub.avail < kLtxtBytes || !file.ReadExact(sub.data, b, kLtxtBytes)) continue;
      WaveMetaItem item;
      item.kind = WaveMetaItem::LabelledText;
      item.cueId = GetLE32(b);
      // Here the number is a length in samples, not a position; ApplyWaveMetadata adds it to the
      // start of the cursor with the same id.
      item.first = GetLE32(b + 4);
      meta.items.push_back(std::move(item));
    }
  }
}

void ReadSampler(ByteSource& file, const ChunkRef& chunk, WaveMetadata& meta) {
  uint8_t b[kSamplerHeaderBytes];
  if (chunk.avail < kSamplerHeaderBytes || !file.ReadExact(chunk.data, b, kSamplerHeaderBytes))
    return;
  // The loop count stands at byte 28 of the header and is limited to the loops the chunk has room
  // for. With 3 loops the last one is read 48 bytes behind the header.
  int64_t loops = std::min<int64_t>(GetLE32(b + 28),
                                    (chunk.avail - kSamplerHeaderBytes) / kLoopBytes);
  if (loops <= 0) return;
  // Only the last loop becomes the selection.
  uint8_t loop[kLoopBytes];
  if (!file.ReadExact(chunk.data + kSamplerHeaderBytes + (loops - 1) * kLoopBytes, loop,
                      kLoopBytes))
    return;
  WaveMetaItem item;
  item.kind = WaveMetaItem::Loop;
  item.first = GetLE32(loop + 8);
  item.second = GetLE32(loop + 12);
  meta.items.push_back(std::move(item));
}

// A chunk shorter than kMumaBytes is accepted; mumaBytes records how much of the array came from
// the file, and ApplyWaveMetadata copies no more than that.
void ReadMuma(ByteSource& file, const ChunkRef& chunk, WaveMetadata& meta) {
  WaveMetaItem item;
  item.kind = WaveMetaItem::Muma;
  int64_t n = file.ReadAt(chunk.data, item.muma.data(),
                          std::min<int64_t>(chunk.avail, kMumaBytes));
  if (n <= 0) return;
  item.mumaBytes = static_cast<int>(n);
  meta.items.push_back(std::move(item));
}

// All four bytes must be printable ASCII. The space counts as printable because ids such as "cue "
// are filled up with it. The test gives the same answer for either byte order of the id.
bool PlausibleChunkHead(uint32_t id) {
  for (int i = 0; i < 4; ++i) {
    const uint32_t c = (id >> (8 * i)) & 0xFF;
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

// The first byte at or after from that is not zero (end when none is or the
// bytes cannot be read).
int64_t SkipZeros(ByteSource& file, int64_t from, int64_t end) {
  uint8_t buffer[4096];
  while (from < end) {
    const int64_t n = std::min<int64_t>(sizeof buffer, end - from);
    if (!file.ReadExact(from, buffer, n)) return end;
    for (int64_t i = 0; i < n; ++i)
      if (buffer[i] != 0) return from + i;
    from += n;
  }
  return end;
}

}  // namespace

// An empty result with isWave false means that the file is not a RIFF wave file or its head could
// not be read; RIFX files are among those turned away. A wave file without any metadata gives
// isWave true and no items.
WaveMetadata ParseWaveMetadata(ByteSource& file) {
  WaveMetadata meta;
  int64_t size = file.Size();
  uint8_t head[12];
  if (size < 12 || !file.ReadExact(0, head, 12)) return meta;
  if (GetFourCC(head) != FourCC("RIFF") || GetFourCC(head + 8) != FourCC("WAVE")) return meta;
  meta.isWave = true;
  // To the end of the file, as the header reader looks for the data: a RIFF
  // size too small hides no marker that follows the data. Behind the data,
  // zero bytes are stepped over (a move of the chunks that a crash cut short
  // leaves them there), and a head that is no chunk ends the walk.
  int64_t pos = 12;
  bool behindData = false;
  ChunkRef chunk;
  for (;;) {
    // A new scanner is set up for every chunk because SkipZeros may have moved pos past the place
    // where the last scanner would go on.
    ChunkScanner scan(file, pos, size, false);
    if (!scan.Next(chunk)) break;
    pos = scan.Position();
    // Tested only behind the data: in front of it an odd id is stepped over by its size, so that
    // the sample data and what follows are still reached.
    if (behindData && !PlausibleChunkHead(chunk.id)) break;
    if (chunk.id == FourCC("data")) {
      behindData = true;
      pos = SkipZeros(file, pos, size);
    }
    uint8_t type[4];
    switch (chunk.id) {
      case FourCC("cue "): ReadCues(file, chunk, meta); break;
      case FourCC("smpl"): ReadSampler(file, chunk, meta); break;
      case FourCC("muma"): ReadMuma(file, chunk, meta); break;
      case FourCC("LIST"):
        // This break leaves only the switch; the walk goes on with the next chunk.
        if (chunk.avail < 4 || !file.ReadExact(chunk.data, type, 4)) break;
        if (GetFourCC(type) == FourCC("INFO")) ReadInfo(file, chunk, meta);
        if (GetFourCC(type) == FourCC("adtl")) ReadAdtl(file, chunk, meta);
        break;
      default: break;  // "plst", "data", "fmt " and the rest are not metadata
    }
  }
  return meta;
}

// Listed tags give the name, a line feed and the maker; ShowUnsupportedFormat relies on the first
// line feed ending the name. An unlisted tag gives a single line, such as "0x0161" for 353.
std::string WaveFormatText(uint32_t tag) {
  struct Entry {
    uint32_t tag;
    const char* text;
  };
  static const Entry kFormats[] = {
      {0, "UNKNOWN\nMicrosoft Corporation"},
      {1, "PCM\nMicrosoft Corporation"},  // named as an extensible record's coding
      {2, "ADPCM\nMicrosoft Corporation"},
      {3, "IEEE_FLOAT\nMicrosoft Corporation"},
      {5, "IBM_CVSD\nIBM Corporation"},
      {6, "ALAW\nMicrosoft Corporation"},
      {7, "MULAW\nMicrosoft Corporation"},
      {16, "OKI_ADPCM\nOKI"},
      {17, "DVI_ADPCM\nIntel Corporation"},
      {18, "MEDIASPACE_ADPCM\nVideologic"},
      {19, "SIERRA_ADPCM\nSierra Semiconductor Corp"},
      {20, "G723_ADPCM\nG723_ADPCM\nAntex Electronics Corporation"},
      {21, "DIGISTD\nDSP Solutions, Inc."},
      {22, "DIGIFIX\nDSP Solutions, Inc."},
      {32, "YAMAHA_ADPCM\nYamaha Corporation of America"},
      {33, "SONARC\nSpeech Compression"},
      {34, "DSPGROUP_TRUESPEECH\nDSP Group, Inc"},
      {35, "ECHOSC1\nEcho Speech Corporation"},
      {36, "AUDIOFILE_AF36\nAudiofile, Inc."},
      {37, "APTX\nAudio Processing Technology"},
      {38, "AUDIOFILE_AF10\nAudiofile, Inc."},
      {48, "DOLBY_AC2\nDolby Laboratories  "},
      {49, "GSM610\nMicrosoft Corporation"},
      {51, "ANTEX_ADPCME\nAntex Electronics Corporation"},
      {52, "CONTROL_RES_VQLPC\nControl Resources Limited"},
      {53, "DIGIREAL\nDSP Solutions, Inc."},
      {54, "DIGIADPCM\nDSP Solutions, Inc."},
      {55, "CONTROL_RES_CR10\nControl Resources Limited"},
      {56, "NMS_VBXADPCM\nNatural MicroSystems"},
      {64, "G721_ADPCM\nAntex Electronics Corporation"},
      {80, "MPEG\nMicrosoft Corporation"},
      {512, "CREATIVE_ADPCM\nCreative Labs, Inc"},
      {768, "FM_TOWNS_SND\nFujitsu Corp."},
      {4096, "OLIGSM\nIng C. Olivetti & C., S.p.A."},
      {4097, "OLIADPCM\nIng C. Olivetti & C., S.p.A."},
      {4098, "OLICELP\nIng C. Olivetti & C., S.p.A."},
      {4099, "OLISBC\nIng C. Olivetti & C., S.p.A."},
      {4100, "OLIOPR\nIng C. Olivetti & C., S.p.A."},
      {0xFFFE, "EXTENSIBLE\nMicrosoft Corporation"},
  };
  for (const Entry& e : kFormats)
    if (e.tag == tag) return e.text;
  // A tag nobody listed is still named, by its number.
  char number[16];
  std::snprintf(number, sizeof number, "0x%04X", static_cast<unsigned>(tag & 0xFFFF));
  return number;
}

// The sub-format matters only with tag 0xFFFE, and a subTag of 0 means that there is none to name.
void ShowUnsupportedFormat(uint32_t tag, uint32_t subTag) {
  if (tag == 0xFFFE && subTag == 1) {
    // PCM all the same: what is not taken is its width, not its coding.
    MessageBoxRequest request;
    request.textId = 61403;
    request.text =
        "This Wave-File holds PCM in the EXTENSIBLE format record, of a width this program does not take "
        "from it (only mono or stereo of 8 or 16 bits).\nThis format cannot be imported!";
    request.style = 0x10;
    request.helpContext = 61403;
    Ui().ShowMessageBox(request);
    return;
  }
  std::string name = WaveFormatText(tag);
  // An extensible record says its coding in the sub-format: "EXTENSIBLE PCM".
  if (tag == 0xFFFE && subTag != 0) {
    const std::string sub = WaveFormatText(subTag);
    // The sub-format's first line goes in front of the line feed: 0xFFFE with 2 gives "EXTENSIBLE
    // ADPCM" and then the maker. The insert needs the table entry for 0xFFFE to contain a line
    // feed, since without one find returns npos and insert throws.
    name.insert(name.find('\n'), " " + sub.substr(0, sub.find('\n')));
  }
  std::string text(ResText(61403));
  if (auto s = text.find("%s"); s != std::string::npos) text.replace(s, 2, name);
  MessageBoxRequest request;
  request.textId = 61403;
  request.text = text;
  request.style = 0x10;  // OK with the stop icon
  request.helpContext = 61403;
  Ui().ShowMessageBox(request);
}

// --- the project's side

namespace {

// With the same id on several entries the first in list order is returned.
PlayListEntry* FindByCueId(CountedList* list, uint32_t cueId) {
  for (auto* e = FirstEntry<PlayListEntry>(&list->list); e; e = NextEntry(e))
    if (e->ple_CueId == cueId) return e;
  return nullptr;
}

// File positions are unsigned 32-bit numbers, so they come in as 64 bits: in a project of 1000
// samples 0xFFFFFFFF becomes 1000 and not a negative position. The max keeps the upper bound from
// falling below 0, which std::clamp requires.
int32_t ClampPosition(int64_t position, const ProjektInfo* projekt) {
  return static_cast<int32_t>(std::clamp<int64_t>(position, 0, std::max(projekt->pi_Size, 0)));
}

// Names too long are cut to kPleNameSize - 1 bytes and closed with a zero. The text goes through
// "%s" because a percent sign in it would otherwise be read as a format.
void SetName(PlayListEntry* entry, const std::string& text) {
  std::snprintf(entry->ple_Name, kPleNameSize, "%s", text.c_str());
}

}  // namespace

PlayListEntry* FindCursorByCueId(ProjektInfo* projekt, uint32_t cueId) {
  return projekt ? FindByCueId(&projekt->pi_Cursors, cueId) : nullptr;
}

PlayListEntry* FindRangeByCueId(ProjektInfo* projekt, uint32_t cueId) {
  return projekt ? FindByCueId(&projekt->pi_Ranges, cueId) : nullptr;
}

// Items take effect in file order. A label or labelled text whose cue has not been applied yet
// finds no cursor and has no effect on the cursors.
void ApplyWaveMetadata(ProjektInfo* projekt, const WaveMetadata& meta) {
  if (!projekt) return;
  SampleInfo* first = GetTrack(projekt, 0);
  for (const WaveMetaItem& item : meta.items) {
    switch (item.kind) {
      case WaveMetaItem::Cue: {
        char name[16];
        // The cue number serves as the name until a label with the same id replaces it.
        std::snprintf(name, sizeof name, "%ld", static_cast<long>(item.cueId));
        int32_t at = ClampPosition(item.first, projekt);
        EntryDescriptor d{at, at, 0, 0, name};
        if (PlayListEntry* c = NewCursorEntry(projekt, &d)) {
          MoveBehindEqualCursors(projekt, c);
          c->ple_CueId = item.cueId;
        }
        break;
      }
      case WaveMetaItem::Info:
        projekt->pi_InfoTexts[item.infoIndex] = item.text;
        break;
      case WaveMetaItem::Label:
        // Cursor and range are both named, so the order of label and labelled text does not
        // matter: a range made earlier is renamed here, and one made later takes over the cursor's
        // name.
        if (PlayListEntry* c = FindCursorByCueId(projekt, item.cueId)) SetName(c, item.text);
        if (PlayListEntry* r = FindRangeByCueId(projekt, item.cueId)) SetName(r, item.text);
        break;
      case WaveMetaItem::LabelledText: {
        PlayListEntry* c = FindCursorByCueId(projekt, item.cueId);
        if (!c) break;
        // The sum is made in 64 bits and cut to the project: start 900 and length 200 in 1000
        // samples end at 1000.
        int32_t end = ClampPosition(int64_t{c->ple_StartSample} + item.first, projekt);
        // The range gets the first track's value limits, or the full 16-bit range when the project
        // has no track.
        EntryDescriptor d{c->ple_StartSample, end, first ? first->si_Min : -32768,
                          first ? first->si_Max : 32767, c->ple_Name};
        if (PlayListEntry* r = NewRangeEntry(projekt, &d)) r->ple_CueId = item.cueId;
        break;
      }
      case WaveMetaItem::Muma: {
        WavMetadata* block = GetWavMetadata(projekt);
        if (!block) break;
        // Only the bytes that the file supplied are replaced; behind them the block keeps its
        // contents. Each colour below is taken only if all four of its bytes were supplied.
        std::memcpy(block->wm_Muma, item.muma.data(), static_cast<size_t>(item.mumaBytes));
        if (item.mumaBytes >= 8) TheSettings.BackGround = GetLE32(block->wm_Muma + 4);
        if (item.mumaBytes >= 12) TheSettings.ForeGround = GetLE32(block->wm_Muma + 8);
        break;
      }
      case WaveMetaItem::Loop: {
        int32_t left = ClampPosition(item.first, projekt);
        int32_t right = ClampPosition(item.second, projekt);
        // A loop stored with its ends reversed still gives a selection with left not above right.
        projekt->pi_RangeInfo.ri_Left = std::min(left, right);
        projekt->pi_RangeInfo.ri_Right = std::max(left, right);
        break;
      }
    }
  }
}

// The file is parsed completely before the project is touched, so a file that is no wave file
// changes nothing. The result is 1 for a wave file without metadata too.
int ReadWaveMetadata(ProjektInfo* projekt, MioFile* file, const std::string& /*path*/) {
  if (!projekt || !file) return 0;
  MioSource source(file);
  WaveMetadata meta = ParseWaveMetadata(source);
  if (!meta.isWave) return 0;
  ApplyWaveMetadata(projekt, meta);
  NoteWaveCuesAsRead(projekt);
  return 1;
}

// --- writing

int64_t GetFilePos(MioFile* file) { return mmioTell(file); }

int AscendFixSize(MioFile* file, MMCKINFO* chunk, uint32_t flags) {
  // The file layer's ascent fixes the size of a created chunk itself.
  return mmioAscend(file, chunk, flags);
}

namespace {

// One chunk of the given bytes; 1, or 0 after the error was shown.
int WriteChunk(MioFile* file, uint32_t id, const std::vector<uint8_t>& data,
               const std::string& path) {
  MMCKINFO ck;
  ck.ckid = id;
  if (int e = mmioCreateChunk(file, &ck, 0)) return MioError(e);
  const auto size = static_cast<int64_t>(data.size());
  // An empty chunk skips the write and consists of its head alone. A short write counts as a
  // failure.
  if (size && CheckedWrite(file, data.data(), size, path, 1) != size) return 0;
  if (int e = AscendFixSize(file, &ck, 0)) return MioError(e);
  return 1;
}

uint32_t Code(const char* s) { return mmioFOURCC(s[0], s[1], s[2], s[3]); }

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t b[4];
  PutLE32(b, v);
  out.insert(out.end(), b, b + 4);
}

}  // namespace

// Returns 0 for an empty text as well as for a failed write, so a caller that treats 0 as an error
// has to test for empty first. The closing zero is part of the chunk's size.
int WriteInfoString(const std::string& text, uint32_t chunkId, MioFile* file) {
  if (text.empty()) return 0;
  std::vector<uint8_t> data(text.begin(), text.end());
  data.push_back(0);
  return WriteChunk(file, chunkId, data, mmioPath(file));
}

// 0 stands for a project that cannot be written as a wave file. One-byte samples take the unsigned
// modes, because 8-bit wave data is unsigned.
int WaveDumpMode(ProjektInfo* projekt) {
  if (!projekt || projekt->pi_Kind != PROJEKT_PHYSICAL) return 0;
  SampleInfo* first = GetTrack(projekt, 0);
  if (!first) return 0;
  const int tracks = TrackCount(projekt);
  const int bytes = first->si_BytesPerSample;
  if (tracks == 1 && bytes == 2) return DUMP_MONO16;
  if (tracks == 1 && bytes == 1) return DUMP_MONO8U;
  if (tracks == 2 && bytes == 1) return DUMP_STEREO8U;
  if (tracks == 2 && bytes == 2) return DUMP_STEREO16;
  return 0;
}

// The cue chunk goes out before the label list for two reasons: its loop assigns the ids that the
// labels repeat, and ApplyWaveMetadata needs the cursors in place before their names arrive.
int WriteWaveMetadata(ProjektInfo* projekt, MioFile* file, const std::string& path) {
  WavMetadata* block = GetWavMetadata(projekt);
  if (!block) return 0;

  // A copy is changed, not the project's block, so the remaining header fields go out as the block
  // holds them.
  std::vector<uint8_t> smpl(block->wm_Sampler, block->wm_Sampler + kSamplerHeaderBytes);
  PutLE32(&smpl[28], 1);  // one loop: the selection
  // The six words make one loop record of kLoopBytes; left and right land at its bytes 8 and 12,
  // where ReadSampler looks for them.
  for (uint32_t w : {0u, 0u, static_cast<uint32_t>(projekt->pi_RangeInfo.ri_Left),
                     static_cast<uint32_t>(projekt->pi_RangeInfo.ri_Right), 0u, 0u})
    Put32(smpl, w);
  if (!WriteChunk(file, Code("smpl"), smpl, path)) return 0;

  std::vector<uint8_t> cue;
  // The count is written ahead of the records, so it has to match the number of entries that the
  // loop below finds in the list.
  Put32(cue, static_cast<uint32_t>(projekt->pi_Cursors.count));
  uint32_t id = 0;
  for (auto* c = FirstEntry<PlayListEntry>(&projekt->pi_Cursors.list); c; c = NextEntry(c)) {
    // Cursors are numbered anew from 0 in list order, replacing the ids that came from a file.
    c->ple_CueId = id++;
    // Six words make the 24 bytes of a cue point, so 3 cursors give a chunk of 4 + 72 = 76 bytes.
    // The position stands in the second and in the last word; ReadCues takes it from the second.
    for (uint32_t w : {c->ple_CueId, static_cast<uint32_t>(c->ple_StartSample), Code("data"), 0u,
                       0u, static_cast<uint32_t>(c->ple_StartSample)})
      Put32(cue, w);
  }
  if (!WriteChunk(file, Code("cue "), cue, path)) return 0;

  MMCKINFO list;
  list.fccType = Code("adtl");
  if (int e = mmioCreateChunk(file, &list, MMIO_CREATELIST)) return MioError(e);
  for (auto* c = FirstEntry<PlayListEntry>(&projekt->pi_Cursors.list); c; c = NextEntry(c)) {
    std::vector<uint8_t> labl;
    Put32(labl, c->ple_CueId);
    labl.insert(labl.end(), c->ple_Name, c->ple_Name + strnlen(c->ple_Name, kPleNameSize - 1));
    labl.push_back(0);
    if (!WriteChunk(file, Code("labl"), labl, path)) return 0;
  }
  if (int e = AscendFixSize(file, &list, 0)) return MioError(e);

  MMCKINFO info;
  info.fccType = Code("INFO");
  if (int e = mmioCreateChunk(file, &info, MMIO_CREATELIST)) return MioError(e);
  for (int i = 0; i < kInfoTexts; ++i) {
    const std::string& text = projekt->pi_InfoTexts[i];
    if (!text.empty() && !WriteInfoString(text, Code(kInfoIds[i]), file)) return 0;
  }
  if (int e = AscendFixSize(file, &info, 0)) return MioError(e);

  // The copy carries the bytes that are not set below back out as they are in the block. The
  // colours must stay at 4 and 8, where ApplyWaveMetadata reads them.
  std::vector<uint8_t> muma(block->wm_Muma, block->wm_Muma + kMumaBytes);
  PutLE32(&muma[4], TheSettings.BackGround);
  PutLE32(&muma[8], TheSettings.ForeGround);
  PutLE32(&muma[20], 0);
  PutLE32(&muma[24], static_cast<uint32_t>(projekt->pi_BarNumerator));
  PutLE32(&muma[28], static_cast<uint32_t>(projekt->pi_BarDenominator));
  return WriteChunk(file, Code("muma"), muma, path);
}

// The RIFF chunk stays open around all the others and is closed last, since its size is known only
// then. The data chunk is closed before the metadata begins, or the metadata would count as
// samples.
int WriteWaveChunks(ProjektInfo* projekt, MioFile* file, const std::string& path) {
  SampleInfo* first = GetTrack(projekt, 0);
  if (!first) return 0;
  int channels, bits;
  if (projekt->pi_Kind == PROJEKT_PHYSICAL) {
    channels = TrackCount(projekt) == 2 || (first->si_Flags & MEM_STEREO) ? 2 : 1;
    bits = first->si_Bits;
  } else {
    channels = TrackCount(projekt) == 1 ? 1 : 2;
    bits = 16;
  }
  const int mode = WaveDumpMode(projekt);
  // Nothing that could not be written whole is begun.
  if (mode == 0) {
    MessageBoxText("Only physical projects of one or two tracks with 8 or 16 bits can be "
                   "written as wave files.");
    return 0;
  }
  const uint32_t bytes = static_cast<uint32_t>(BytesPerSample(bits));
  const uint32_t rate = static_cast<uint32_t>(projekt->pi_Rate);

  MMCKINFO riff;
  riff.fccType = Code("WAVE");
  if (int e = mmioCreateChunk(file, &riff, MMIO_CREATERIFF)) return MioError(e);
  std::vector<uint8_t> fmt(16);
  PutLE16(&fmt[0], 1);
  PutLE16(&fmt[2], static_cast<uint32_t>(channels));
  PutLE32(&fmt[4], rate);
  // Bytes per second and, below, bytes per frame: stereo with 2 bytes per sample at 44100 gives
  // 176400 and 4.
  PutLE32(&fmt[8], channels * bytes * rate);
  PutLE16(&fmt[12], channels * bytes);
  PutLE16(&fmt[14], static_cast<uint32_t>(bits));
  if (!WriteChunk(file, Code("fmt "), fmt, path)) return 0;

  MMCKINFO data;
  data.ckid = Code("data");
  if (int e = mmioCreateChunk(file, &data, 0)) return MioError(e);
  if (!WriteDumpData(projekt, file, mode, path)) return 0;
  if (int e = AscendFixSize(file, &data, 0)) return MioError(e);

  if (!WriteWaveMetadata(projekt, file, path)) return 0;
  if (int e = AscendFixSize(file, &riff, 0)) return MioError(e);
  return 1;
}

// A path that does not exist is not a project file, as there is nothing to overwrite. The
// comparison asks whether two paths lead to the same file, so another spelling of the path is
// recognised too.
bool IsProjektFile(ProjektInfo* projekt, const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!projekt || !fs::exists(path, ec)) return false;
  auto same = [&](const std::string& other) {
    std::error_code e;
    return !other.empty() && fs::equivalent(path, other, e);
  };
  if (same(projekt->pi_Directory + projekt->pi_Name)) return true;
  // The inner loop starts with the track itself and follows si_Overview, so the files of the
  // overview levels are covered as well as the track's own.
  for (auto* t = FirstEntry<SampleInfo>(&projekt->pi_Tracks.list); t; t = NextEntry(t))
    for (SampleInfo* level = t; level; level = level->si_Overview)
      if (level->si_Extension && same(level->si_Extension->se_Path)) return true;
  return false;
}

// The writer returns nonzero when the file is complete. Both refusals come before the replacement
// is begun, so they leave nothing behind.
int WriteExportFile(const std::string& path, ProjektInfo* projekt,
                    const std::function<int(MioFile*)>& writer) {
  if (!projekt) return 0;
  if (IsProjektFile(projekt, path)) {
    MessageBoxText("The file\n" + path +
                   "\nholds data of the project itself and cannot be overwritten by an export.");
    return 0;
  }
  // A file that another project holds (here or in another running copy)
  // stays that project's.
  if (!MayChangeFileNow(path)) return 0;
  WriteAllPagesForPI(projekt);
  // Written beside the target first: a failed or cut-short write leaves the
  // target as it was; a target that exists was chosen to be overwritten and
  // is swapped for the export in one step.
  FileReplacement replacement;
  HMMIO file = BeginFileReplacement(path, TempNaming::HiddenPart, &replacement, 1);
  if (!file) return 0;
  // The replacement is ended after a failure too, with written telling it which case it is; its
  // result is the result of the export.
  const bool written = writer(file) != 0;
  return EndFileReplacement(&replacement, written);
}

int WriteWaveFile(const std::string& path, ProjektInfo* projekt) {
  // Capturing by reference is enough, as the writer runs before WriteExportFile returns.
  return WriteExportFile(path, projekt, [&](MioFile* file) {
    return WriteWaveChunks(projekt, file, path);
  });
}
