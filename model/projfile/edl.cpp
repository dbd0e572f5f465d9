/*
 * Turns a VIP into the text rows of an EDL and builds a VIP back from such text. Writing first
 * numbers the projects the VIP uses, and those numbers link each object row to the source table,
 * so the numbering must come before the rows. Reading goes over the lines twice: the first pass
 * finds the rate, the track count and the sources, which must be known before the VIP is made and
 * filled, and the second names the tracks and places the objects.
 */
#include "model/projfile/edl.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "model/services/views.h"
#include "model/project/objects.h"
#include "model/base/pools.h"
#include "model/base/prim.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "model/base/samplebase.h"
#include "model/projfile/session.h"
#include "model/base/settings.h"
#include "model/project/reserved_projekts.h"
#include "model/project/viewsection.h"
#include "platform/ui/messages.h"

namespace {

constexpr char kHeadLine[] = "D-Eroruv Audio Project File Format Version 1.0";
// A source's path as long as the system opens (the writer names any), and
// the row around it.
constexpr size_t kMaxPath = PATH_MAX - 1;
constexpr size_t kMaxLine = kMaxPath + 100;
constexpr int32_t kMinLength = 10000;

// A line starts with the keyword, without regard to case.
bool StartsWith(const std::string& line, const char* keyword) {
  const size_t n = std::strlen(keyword);
  if (line.size() < n) return false;
  for (size_t i = 0; i < n; i++)
    if (std::tolower(static_cast<unsigned char>(line[i])) != std::tolower(static_cast<unsigned char>(keyword[i])))
      return false;
  return true;
}

// The text between the first pair of double quotes, at most max characters;
// false when the line has no such pair or the text is longer.
bool Quoted(const std::string& line, size_t max, std::string& out) {
  const size_t open = line.find('"');
  if (open == std::string::npos) return false;
  const size_t close = line.find('"', open + 1);
  if (close == std::string::npos || close - open - 1 > max) return false;
  out = line.substr(open + 1, close - open - 1);
  return true;
}

std::vector<std::string> SplitLines(HMMIO file) {
  const std::string text = ReadWholeFile(file);
  std::vector<std::string> lines;
  std::string line;
  // Carriage returns are dropped wherever they stand, and a line beyond kMaxLine is cut rather
  // than split, so one line of the file stays one row. Empty lines between others are kept, and a
  // last line without a line feed counts too.
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r' && line.size() < kMaxLine) {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

long NumberAfter(const std::string& line, size_t keywordLength) {
  // The caller has matched the keyword, so the offset lies within the line. strtol skips blanks
  // and stops at the first other character: "Track 3: ..." with a length of 5 gives 3. Text
  // without a number gives 0, which the callers' range checks turn away.
  return std::strtol(line.c_str() + keywordLength, nullptr, 10);
}

bool IsWaveTrack(const SampleInfo* t) {
  // Only a track kept on disk in a wave file with a known path can be named directly as a source.
  return t && (t->si_Flags & MEM_HD) && (t->si_Flags & MEM_WAVE) && t->si_Extension &&
         !t->si_Extension->se_Path.empty();
}

}  // namespace

std::string FormatRightAligned(int64_t value, int width) {
  std::string digits = std::to_string(value);
  // 42 at width 7 becomes five blanks and "42"; a number wider than its column pushes the row out
  // instead of losing digits.
  if (static_cast<int>(digits.size()) < width)
    digits.insert(0, static_cast<size_t>(width) - digits.size(), ' ');
  return digits;
}

int WriteEDL(ProjektInfo* vip, HMMIO file, const std::string& path) {
  std::vector<ProjektInfo*> sources;
  for (auto* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); p; p = NextEntry(p)) {
    if (VIPUsesProjekt(vip, p)) {
      sources.push_back(p);
      p->pi_FileNumber = static_cast<int32_t>(sources.size());
    } else {
      // -1 marks a project this VIP does not use, so that a number left from an earlier run cannot
      // be mistaken for a row of this table.
      p->pi_FileNumber = -1;
    }
  }
  std::string text;
  text += std::string(kHeadLine) + " \r\n";
  text += "Title: \"" + vip->pi_Name + "\" \r\n";
  text += "Sample Rate: " + std::to_string(vip->pi_Rate) + " \r\n";
  text += "Output Channels: 2 \r\n";
  text += "\r\n";
  text += "Source Table Entries: " + std::to_string(sources.size()) + " \r\n";
  std::string named;
  for (size_t i = 0; i < sources.size(); i++) {
    ProjektInfo* p = sources[i];
    SampleInfo* first = GetTrack(p, 0);
    std::string source;
    if (IsWaveTrack(first)) {
      source = first->si_Extension->se_Path;
    } else {
      // Channel files and RAM data cannot be opened as a source: the project
      // file can.
      source = p->pi_Directory + p->pi_Name;
      named += "\n" + source;
    }
    text += "   " + std::to_string(i + 1) + " \"" + source + "\" \r\n";
  }
  int n = 1;
  for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t; t = NextEntry(t), n++) {
    text += "\r\n";
    text += "Track " + std::to_string(n) + ": \"" + std::string(t->si_Label, strnlen(t->si_Label, sizeof t->si_Label)) + "\"\r\n";
    text += "#Source Track Play-In     Play-Out    Record-In   Record-Out \r\n";
    text += "#------ ----- ----------- ----------- ----------- ----------- \r\n";
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o)) {
      // An object without a project is written with source -1, so its row still has six numbers;
      // the reader knows no source of that number and leaves the row out.
      const int32_t number = o->ple_Projekt ? o->ple_Projekt->pi_FileNumber : -1;
      // The first pair of positions is the object's place in the VIP, the second the span it plays
      // of its source; the reader takes them in this order.
      text += FormatRightAligned(number, 7) + FormatRightAligned(n, 6) +
              FormatRightAligned(o->ple_Position, 12) + FormatRightAligned(o->ple_EndPosition, 12) +
              FormatRightAligned(o->ple_StartSample, 12) + FormatRightAligned(o->ple_EndSample, 12) +
              " \r\n";
    }
  }
  const int64_t size = static_cast<int64_t>(text.size());
  // After a short write the 0 makes the caller end its replacement as failed.
  if (CheckedWrite(file, text.data(), size, path, 1) != size) return 0;
  if (!named.empty())
    MessageBoxText("The EDL\n" + path +
                   "\nnames these sources by their project files, since their samples are not "
                   "kept in wave files:" + named);
  return 1;
}

int SaveProjektAsEDL(ProjektInfo* vip) {
  if (!vip || vip->pi_Kind != PROJEKT_VIRTUAL) return 0;
  std::string name = vip->pi_Name;
  SetExtEDL(name, true);
  std::string directory = vip->pi_Directory;
  if (!ChooseFile(61293, directory, &name, 351)) return 0;
  std::string path = FileDialogPath;
  SetExtEDL(path, false);
  // Like every save: a failed write leaves the file that was there.
  FileReplacement replacement;
  HMMIO file = BeginFileReplacement(path, TempNaming::Suffix, &replacement, 1);
  if (!file) return 1;
  EndFileReplacement(&replacement, WriteEDL(vip, file, path) != 0);
  return 1;
}

int ImportEDL(HMMIO file, const std::string& fileName) {
  for (auto* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); p; p = NextEntry(p))
    p->pi_FileNumber = -1;
  const std::vector<std::string> lines = SplitLines(file);

  // First pass: rate, track count and the source table.
  long rate = 0, tracks = 0;
  bool haveRate = false, haveTrack = false, inSources = false;
  long sourceNumber = 0;
  std::map<long, ProjektInfo*> sources;
  for (const std::string& line : lines) {
    if (StartsWith(line, "Sample Rate:")) {
      rate = NumberAfter(line, 12);
      haveRate = true;
    } else if (StartsWith(line, "#")) {
      continue;
    } else if (StartsWith(line, "Track")) {
      // Each track line overwrites the count, so the number of the last one stands: a file whose
      // last track line is "Track 4" makes a VIP of four tracks.
      tracks = NumberAfter(line, 5);
      haveTrack = true;
      inSources = false;
    } else if (StartsWith(line, "Gain")) {
      inSources = false;
    } else if (StartsWith(line, "Source Table Entries:")) {
      inSources = true;
    } else if (inSources && !line.empty()) {
      // Sources are numbered by their place in the table, not by the number printed in the row,
      // and a row is counted before it is opened. If the second of three fails, the map holds 1
      // and 3, and the objects of 2 are later left out.
      ++sourceNumber;
      std::string path;
      if (!Quoted(line, kMaxPath, path) || path.empty()) continue;
      ProjektInfo* p = OpenProjektByName(path, 0, 1);
      if (p && p->pi_Kind == PROJEKT_PHYSICAL) {
        p->pi_FileNumber = static_cast<int32_t>(sourceNumber);
        sources[sourceNumber] = p;
      }
    }
  }
  if (!haveRate || !haveTrack) return 1;
  if (rate < 1 || rate > 10'000'000 || tracks < 1) {
    MessageBoxId(61270, MB_OK);
    return 1;
  }
  // A larger count is cut to the limit, and rows for tracks beyond it are passed over in the
  // second pass.
  tracks = std::min<long>(tracks, kMaxTracks);

  NewProjekt request{};
  request.np_Length = kMinLength;
  request.np_Bits = 16;
  request.np_Mode = MEM_RAM;
  request.np_Tracks = static_cast<int32_t>(tracks);
  request.np_Name = GetPathFileName(fileName);
  SetExtVIP(request.np_Name, true);
  request.np_Directory = TheSettings.VipDirectory;
  request.np_Kind = PROJEKT_VIRTUAL;
  request.np_Show = 1;
  request.np_Rate = static_cast<int32_t>(rate);
  request.np_FirstRecordTrack = static_cast<int32_t>(tracks);
  request.np_VIPType = 9;
  ProjektInfo* vip = MakeProjekt(&request);
  if (!vip) return 1;
  vip->pi_Displays = 1;
  vip->pi_ShowGrid = 0;
  vip->pi_ActiveDisplay = 0;
  MarkActiveSection(vip);
  ResetViewSections(vip);

  // Second pass: track names and object rows.
  int64_t length = kMinLength;
  int badRows = 0;
  bool rows = false;
  bool cancelled = false;
  for (const std::string& line : lines) {
    if (StartsWith(line, "Track")) {
      rows = true;
      SampleInfo* t = nullptr;
      const long n = NumberAfter(line, 5);
      // A track number out of range leaves t null: its label is ignored, but the rows under it are
      // still read, since each names its own track.
      if (n >= 1 && n <= tracks) t = GetTrack(vip, static_cast<int>(n - 1));
      std::string label;
      if (t && Quoted(line, sizeof t->si_Label - 1, label)) {
        std::memset(t->si_Label, 0, sizeof t->si_Label);
        std::memcpy(t->si_Label, label.data(), label.size());
      }
      continue;
    }
    if (StartsWith(line, "Gain")) {
      rows = false;
      continue;
    }
    if (!rows || line.empty() || line[0] == '#') continue;
    int64_t v[6];
    // A usable row has six whole numbers with both pairs ascending, neither negative nor beyond
    // INT32_MAX, so the casts below lose nothing. "1 2 0 500 100 600" plays samples 100 to 600 of
    // source 1 at 0 to 500 on track 2.
    if (ScanWholeNumbers(line, v, 6) != 6 ||
        v[2] < 0 || v[2] > v[3] || v[3] > INT32_MAX || v[4] < 0 || v[4] > v[5] || v[5] > INT32_MAX) {
      badRows++;
      continue;
    }
    if (v[1] < 1 || v[1] > tracks) continue;
    auto it = sources.find(static_cast<long>(v[0]));
    if (it == sources.end()) continue;  // a source that did not open
    ProjektInfo* source = it->second;
    // A row past the end of its source would play what the source does not
    // hold; asked as the project file's objects are.
    if (v[4] > source->pi_Size || v[5] > source->pi_Size) {
      if (AskQuestionId(61243, 61247, 61368)) continue;  // Continue: skip this row
      RedrawProjekt(vip);
      cancelled = true;
      break;
    }
    SampleInfo* sample = GetTrack(source, 0);
    PlayListEntry* o = sample ? CreatePlayListEntry("PLAYL", __LINE__) : nullptr;
    if (!o) break;
    o->ple_StartSample = static_cast<int32_t>(v[4]);
    o->ple_EndSample = static_cast<int32_t>(v[5]);
    o->ple_Position = static_cast<int32_t>(v[2]);
    o->ple_EndPosition = static_cast<int32_t>(v[3]);
    o->ple_Projekt = source;
    o->ple_Sample = LockSample(sample);
    // The track number was checked above against the count the VIP was made with.
    InsertObjectSorted(o, GetTrack(vip, static_cast<int>(v[1] - 1)));
    length = std::max<int64_t>(length, v[3]);
  }
  if (cancelled) {
    // As with a project file whose reading is cancelled: no half-built VIP.
    CloseProjektWindow(vip);
    return 1;
  }
  // The VIP ends with its furthest object but is never shorter than kMinLength: objects that end
  // at 7000 still give 10000.
  vip->pi_Size = static_cast<int32_t>(length);
  ResetViewSections(vip);
  RedrawProjekt(vip);
  if (badRows)
    MessageBoxText("The EDL\n" + fileName + "\nhas " + std::to_string(badRows) +
                   " row(s) that are not six valid positions; they were skipped.");
  return 1;
}

void ImportEDL() {
  std::string directory = TheSettings.VipDirectory;
  std::string name = "*.edl";
  if (!ChooseFile(61272, directory, &name, 351)) return;
  std::string path = FileDialogPath;
  SetExtEDL(path, false);
  HMMIO file = MyOpenFile(path, MMIO_READ, 1);
  if (!file) return;
  // The reader leaves the file open; it is closed here whatever came of it.
  ImportEDL(file, path);
  Close(file);
}
