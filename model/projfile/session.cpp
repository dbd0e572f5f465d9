#include "model/projfile/session.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <climits>
#include <map>
#include <string>

#include "model/soundfile/filetype.h"
#include "model/soundfile/openfile.h"
#include "model/base/prim.h"
#include "model/project/projekt.h"
#include "model/project/projekt_claim.h"
#include "model/projfile/openprojekt.h"
#include "model/projfile/projfile.h"
#include "model/projfile/projfile_tracks.h"
#include "model/projfile/save_batch.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/reserved_projekts.h"
#include "model/project/scratch_projekts.h"
#include "model/projfile/source_identity.h"
#include "model/store/sample.h"
#include "platform/file/file_stamp.h"
#include "platform/file/replacement_steps.h"
#include "platform/ui/messages.h"
#include "platform/ui/services.h"
#include "res/text.h"
#include "model/services/control.h"
#include "model/services/shell.h"

namespace {

// A path as long as the system opens, and the window's numbers behind it.
// Readers that stop at 359 characters skip a longer line as one they cannot
// read.
constexpr size_t kMaxName = PATH_MAX - 1;
constexpr size_t kMaxLine = kMaxName + 200;
constexpr char kMainWindow[] = "MainWindow";
constexpr int kMsgSessionNotSaved = 62444;

// The session files this program read or wrote, as they were then: one that
// another program wrote since is not replaced without a question.
std::map<std::string, FileStamp>& KnownSessions() {
  static std::map<std::string, FileStamp> known;
  return known;
}

bool WriteLine(HMMIO file, const std::string& line) {
  const int64_t n = static_cast<int64_t>(line.size());
  return CheckedWrite(file, line.data(), n, mmioPath(file), 1) == n;
}

}  // namespace

std::string FormatSessionLine(const std::string& name, bool quoted, const WindowPlacement* wp) {
  WindowPlacement none;
  const WindowPlacement& w = wp ? *wp : none;
  char numbers[160];
  std::snprintf(numbers, sizeof numbers, " %d %d %d %d %d %d %d %d %d %d\r\n", w.minX, w.minY,
                w.maxX, w.maxY, w.left, w.right, w.top, w.bottom, w.flags, w.showCmd);
  return (quoted ? "\"" + name + "\"" : name) + numbers;
}

bool ParseSessionLine(const std::string& line, std::string& name, WindowPlacement& w,
                      bool& hasPlacement) {
  hasPlacement = false;
  size_t rest;
  if (!line.empty() && line[0] == '"') {
    const size_t close = line.find('"', 1);
    if (close == std::string::npos || close - 1 > kMaxName) return false;
    name = line.substr(1, close - 1);
    rest = close + 2;  // the closing quote and one more character
  } else {
    const size_t blank = line.find_first_of(" \t");
    name = line.substr(0, blank);
    if (name.size() > kMaxName) return false;
    rest = blank == std::string::npos ? line.size() : blank;
  }
  if (name.empty()) return false;
  const std::string numbers = rest < line.size() ? line.substr(rest) : std::string();
  int64_t n[10];
  int32_t v[10];
  const int got = ScanWholeNumbers(numbers, n, 10);
  for (int i = 0; i < got; i++) v[i] = static_cast<int32_t>(std::clamp<int64_t>(n[i], INT32_MIN, INT32_MAX));
  if (got == 10) {
    w = WindowPlacement{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]};
    hasPlacement = true;
  }
  return true;
}

namespace {

// The file that opens the project again, empty when there is none. A wave
// opened in place is named after a project file beside it that only its
// saves write: where none could be written (a folder that takes no new file)
// or the file there is another project's, the wave itself reopens it.
std::string ReopeningPath(ProjektInfo* p, bool savedNow) {
  const std::string own = p->pi_Directory + p->pi_Name;
  const bool writable = !(p->pi_Flags & PIF_READONLY);
  const SourceIdentity id = IdentityOf(p);
  if (id.kind != SourceFileKind::SoundFile) return savedNow || StampOf(own).present ? own : std::string();
  // Saved with the session, its project file gets its name with the session's.
  if (savedNow && writable) return own;
  std::string opened = own;
  if (HMMIO file = MyOpenFile(opened, MMIO_READ, 0)) {
    const bool wavesOwn = opened == own && (static_cast<uint32_t>(GetProjektFileInfo(own, file, 2)) & MEM_WAVE);
    Close(file);
    if (wavesOwn) return own;
  }
  return StampOf(id.path).present ? id.path : std::string();
}

}  // namespace

bool WriteSessionLine(HMMIO file, ProjektInfo* p, bool savedNow) {
  const std::string path = ReopeningPath(p, savedNow);
  if (path.empty()) {
    // A line naming a file that is not there would only say at loading
    // that it cannot be opened.
    MessageBoxText("The project\n" + p->pi_Directory + p->pi_Name +
                   "\nhas no file to be opened from and is left out of the session.");
    return true;
  }
  if (path.size() > kMaxName) {
    // Not readable again, nor openable: longer than the system takes.
    MessageBoxText("The path\n" + path + "\nis too long for a session file and is left out.");
    return true;
  }
  const std::optional<WindowPlacement> wp = Ui().GetWindowPlacement(p);
  return WriteLine(file, FormatSessionLine(path, true, wp ? &*wp : nullptr));
}

namespace {

enum class SessionEnd { Whole, ProjektNotSaved, WriteFailed };

// The project not saved when the lines end at one.
SessionEnd WriteSessionLines(HMMIO file, std::string* notSaved = nullptr) {
  const std::optional<WindowPlacement> main = Ui().GetWindowPlacement(nullptr);
  if (!WriteLine(file, FormatSessionLine(kMainWindow, false, main ? &*main : nullptr)))
    return SessionEnd::WriteFailed;
  for (CountedList* list : {&TheSampleBase->sb_Projekts, &TheSampleBase->sb_PLProjekts}) {
    for (auto* p = FirstEntry<ProjektInfo>(&list->list); p;) {
      ProjektInfo* next = NextEntry(p);
      // A read-only project that was not changed is on the disk as it is:
      // nothing to save, and no Save As to ask for.
      const bool current = (p->pi_Flags & PIF_READONLY) && p->pi_Changes == 0 && p->pi_HasFile;
      // A new VIP nobody touched holds nothing to bring back: no Save As is
      // asked for it, and the session does not name it.
      // Nor are the program's working projects (the clipboard, the undo
      // copy, the preview, the noise sample) any of the user's: each run
      // makes its own, and they have no name of the user's to be saved under.
      if ((p->pi_Kind == PROJEKT_VIRTUAL && !p->pi_HasFile && p->pi_Changes == 0) || IsScratchProjekt(p)) {
        p = next;
        continue;
      }
      if (!current && !SaveOrSaveAs(p)) {
        if (notSaved) *notSaved = p->pi_Directory + p->pi_Name;
        return SessionEnd::ProjektNotSaved;
      }
      if (!WriteSessionLine(file, p, !current)) return SessionEnd::WriteFailed;
      p = next;
    }
  }
  return SessionEnd::Whole;
}

}  // namespace

int WriteSession(HMMIO file) { return WriteSessionLines(file) == SessionEnd::Whole ? 1 : 0; }

int WriteSessionFile(const std::string& path) {
  if (auto known = KnownSessions().find(path); known != KnownSessions().end() &&
                                                !MayReplaceChangedFile(path, known->second))
    return 0;
  FileReplacement replacement;
  HMMIO file = BeginFileReplacement(path, TempNaming::Suffix, &replacement, 1);
  if (!file) return 0;
  std::string notSaved;
  int written = 0;
  {
    // The projects saved for the session and the session itself get their
    // names together: a crash never leaves a session beside projects of
    // another generation, nor a VIP beside sources newer than it.
    SaveBatch batch;
    const SessionEnd end = WriteSessionLines(file, &notSaved);
    // A session without a project that was not saved (its Save As cancelled,
    // its disk full) would not bring that project back: the session that was
    // there stays, and the user hears which project kept it; so does a write
    // that failed (a full disk). The projects saved before it keep their
    // save, as File > Save would have.
    if (end == SessionEnd::Whole) {
      written = batch.Take(&replacement, true, nullptr);
    } else {
      CloseFileReplacement(&replacement, false);
    }
    written = batch.Commit() && written;
    if (end == SessionEnd::ProjektNotSaved) MessageBoxText(FillResText(kMsgSessionNotSaved, {path, notSaved}));
  }
  if (written) KnownSessions()[path] = StampOf(path);
  return written;
}

void ReadSession(HMMIO file, int openProjekts, int placeMain) {
  // The projects that another running copy writes are named in one box.
  ClaimReportBatch oneBox;
  const std::string text = ReadWholeFile(file);
  KnownSessions()[mmioPath(file)] = StampOf(mmioPath(file));
  size_t at = 0;
  for (;;) {
    const size_t lf = text.find('\n', at);
    if (lf == std::string::npos) break;  // a last line without its end is not read
    std::string line;
    for (size_t i = at; i < lf && line.size() < kMaxLine; i++)
      if (text[i] != '\r') line += text[i];
    at = lf + 1;
    std::string name;
    WindowPlacement wp;
    bool placed = false;
    if (!ParseSessionLine(line, name, wp, placed)) continue;
    if (EqualNoCase(name, kMainWindow)) {
      if (placeMain && placed) Ui().SetWindowPlacement(nullptr, wp);
      continue;
    }
    if (!openProjekts) continue;
    ProjektInfo* p = OpenProjektByName(name, 0, 1);
    if (p && placed) Ui().SetWindowPlacement(p, wp);
  }
}

int ReadSession(const std::string& path, int openProjekts, int placeMain) {
  std::string name = path;
  HMMIO file = MyOpenFile(name, MMIO_READ, 0);
  if (!file) return 0;
  ReadSession(file, openProjekts, placeMain);
  Close(file);
  return 1;
}

std::string FindStartupSession(const std::string& directory) {
  namespace fs = std::filesystem;
  if (directory.empty()) return {};
  std::error_code ec;
  const fs::path exact = fs::path(directory) / "STARTUP.TEV";
  if (fs::is_regular_file(exact, ec)) return exact.string();
  std::string found;
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Names are typed in any case, as on the desktops sessions come from.
    if (!EqualNoCase(name, "STARTUP.TEV")) continue;
    std::error_code fileEc;
    // The first in name order, so that every start takes the same one.
    if (it->is_regular_file(fileEc) && (found.empty() || it->path().string() < found)) found = it->path().string();
  }
  return found;
}

void SaveSession() {
  std::string name = CurrentFileName;
  // Before any file was opened there is no name to follow: ".TEV" alone would
  // be a hidden file without a name.
  if (SplitFilePath(name).name.empty()) name = "Session";
  SetExtTEV(name, true);
  std::string directory = TheSettings.SessionDirectory;
  if (!ChooseFile(61356, directory, &name, 61354)) return;
  std::string path = BuildPath(directory, name);
  // A session's extension stays as the user typed it (the start looks for
  // "STARTUP.TEV" in any case); any other becomes ".tev".
  if (!EqualNoCase(SplitFilePath(path).extension, ".tev")) SetExtension(path, "tev", true);
  // A session the user protected is replaced only on the answer that names
  // the protection; any other session of that name is saved again unasked.
  if (!MayReplaceFile(path, path)) return;
  WriteSessionFile(path);
}

void LoadSession() {
  std::string name = CurrentFileName;
  std::string directory = TheSettings.SessionDirectory;
  if (!ChooseFile(61355, directory, &name, 61354)) return;
  std::string path = BuildPath(directory, name);
  // A session another copy saved when it was killed is finished first.
  FinishSaveCommits();
  HMMIO file = MyOpenFile(path, MMIO_READ, 1);
  if (!file) return;
  ReadSession(file, 1, 1);
  Close(file);
}

void SplitPathDirName(const std::string& path, std::string& directory, std::string& name) {
  SplitPath parts = SplitFilePath(path);
  directory = parts.drive + parts.directory;
  name = parts.name + parts.extension;
}

ProjektInfo* OpenProjektByName(const std::string& given, int show, int retryMessage) {
  // A name relative to the working folder (from the command line or a
  // session) is taken whole, so the project knows its folder and the files
  // that name it later (sessions, VIPs) find it from anywhere.
  std::error_code ec;
  const std::filesystem::path whole = std::filesystem::absolute(given, ec);
  const std::string path = ec || given.empty() ? given : whole.string();
  std::string directory, name;
  SplitPathDirName(path, directory, name);
  // The project of this file, not one of its name elsewhere or in another
  // case: a session or a VIP would silently lose the project it names.
  if (ProjektInfo* open = FindProjektAtPath(path, 0x3)) return open;
  std::string opened = path;
  // Only the type is read here: a file the user may not write still opens
  // (read only) when its kind allows.
  HMMIO file = MyOpenFile(opened, MMIO_READ, retryMessage);
  if (!file) return nullptr;
  // An older file's name in another case opened the file of that name: the
  // project may be open under it.
  if (opened != path)
    if (ProjektInfo* open = FindProjektAtPath(opened, 0x3)) {
      Close(file);
      return open;
    }
  const int type = GetFileType(file, opened);
  Close(file);
  SplitPathDirName(opened, directory, name);
  CurrentFileName = name;
  switch (type) {
    case FT_SHDP:
    case FT_OLDHD:
      TheSettings.HDDirectory = directory;
      return OpenPhysProjektFile(opened, show, OPEN_HD, retryMessage);
    case FT_SRAP:
    case FT_OLDRAM:
      TheSettings.RamDirectory = directory;
      return OpenPhysProjektFile(opened, show, OPEN_RAM, retryMessage);
    case FT_WAVE: {
      // A wave file opened in place is open under the name of its project
      // file: that project is the one named, not a second opening.
      NewProjekt inPlace{};
      inPlace.np_Name = GetPathFileName(opened);
      SetExtHDP(inPlace.np_Name, true);
      inPlace.np_Directory = GetPathDir(opened);
      if (ProjektInfo* open = FindProjektByPath(&inPlace)) return open;
      TheSettings.HDDirectory = directory;
      return OpenPhysProjektFile(opened, show, OPEN_SAMPLEFILE, retryMessage);
    }
    case FT_SVIP:
    case FT_OLDVIP:
    case FT_OLDVIP2:
    case FT_OLDVIP3:
    case FT_OLDPLAY:
      TheSettings.VipDirectory = directory;
      CmSendFileLoad(opened);
      return OpenVIPFile(opened, show);
    case FT_AIFF:
    case FT_MPEG:
      // No project opens such a file in place: it is imported, as the
      // Import command would.
      return ImportSample(opened, TheSettings.ImportDirectory, 1, show);
    default:
      // The detection may have said why already (a coding not taken, a
      // damaged header): that is the one message.
      if (!TakeFileTypeRefusalShown()) MessageBoxId(61270, MB_OK);
      return nullptr;
  }
}
