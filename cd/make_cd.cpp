#include "cd/make_cd.h"

#include <filesystem>

#include "cd/cd_doc.h"
#include "cd/services/dialogs.h"
#include "cd/toc_stream.h"
#include "cd/toc_writers.h"
#include "cd/write_state.h"
#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/state/state.h"
#include "model/store/sample.h"
#include "platform/file/file.h"
#include "platform/ui/filled_messages.h"
#include "platform/ui/messages.h"
#include "res/strings.h"
#include "res/text.h"
#include "shell/external_program.h"
#include "shell/playback.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMsgNoTocYet = 62760;
constexpr int kMsgLeftRightPair = 62763;

MakeCdState gMemory;
void ResetMakeCd() { gMemory = {}; }
const bool kRegistered = RegisterStateReset(&ResetMakeCd);

bool IsPhysical(ProjektInfo* p) { return p->pi_Kind != PROJEKT_VIRTUAL; }

// A physical project on a CD: an HD project at 44100 Hz of one stereo track.
bool PhysicalFitsCd(ProjektInfo* p) {
  if (!(p->pi_Mode & MEM_HD) || p->pi_Rate != 44100 || p->pi_Tracks.count != 1) return false;
  const SampleInfo* t = GetTrack(p, 0);
  return t && t->si_Channels == 2;
}

// Two tracks of one channel each: left and right in files of their own.
bool IsLeftRightPair(ProjektInfo* p) {
  if (p->pi_Tracks.count != 2) return false;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    if (t->si_Channels != 1) return false;
  return true;
}

// 606; an HD project of a left and a right file hears why it is no disc as
// it stands, and how it becomes one.
void RefuseForCd(ProjektInfo* p) {
  if (!(p->pi_Mode & MEM_HD) || !IsLeftRightPair(p)) {
    MessageBoxId(606, MB_OK | MB_ICONSTOP);
    return;
  }
  ShowCdFormatRefusal(GetResString(kMsgLeftRightPair));
}

// The TOC in one form for the moment, "Flags" put back after.
int WriteTocAs(ProjektInfo* p, bool sealed, int onTheFly) {
  const uint32_t old = TheSettings.Flags;
  TheSettings.Flags = sealed ? (old | kFlagsSealedToc) : (old & ~kFlagsSealedToc);
  const int r = SaveTOCOnTheFly(p, onTheFly);
  TheSettings.Flags = old;
  return r;
}

}  // namespace

MakeCdState& MakeCdMemory() { return gMemory; }

int DiscOptionsFirstTrack(const std::string& text) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || v < 1 || v > 99) return 1;
  return static_cast<int>(v);
}

std::string TocPrinterPath() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return (self.parent_path() / "TOC Printer").string();
}

std::string ReadTocText(const std::string& path, bool sealed) {
  HMMIO f = mmioOpen(path, MMIO_READ);
  if (!f) return {};
  std::string text;
  if (!sealed) {
    // The whole file, however long it is.
    char buf[65536];
    int64_t got = 0;
    while ((got = mmioRead(f, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(got));
    mmioClose(f);
    return text;
  }
  class Source final : public TocByteSource {
   public:
    explicit Source(HMMIO h) : h_(h) {}
    size_t ReadBytes(uint8_t* d, size_t n) override {
      const int64_t got = mmioRead(h_, d, static_cast<int64_t>(n));
      return got > 0 ? static_cast<size_t>(got) : 0;
    }

   private:
    HMMIO h_;
  } source(f);
  CTOCStream stream(source);
  mmioClose(f);
  return stream.Text();
}

void RunTOCTextDialog(ProjektInfo* p) {
  if (!p) return;
  const bool sealed = (TheSettings.Flags & kFlagsSealedToc) != 0;
  const std::string path = TocPathOf(p, sealed);
  // Before a TOC was made there is nothing to edit: the user is told where
  // it would be and how it is made, not shown an empty window.
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    MessageBoxText(FillResText(kMsgNoTocYet, {path}));
    return;
  }
  RunTocTextDialog(ReadTocText(path, sealed));
}

void SetCDStartPause() {
  const std::optional<int> frames = RunStartOffsetDialog(TheSettings.StartPauseSamples / 588);
  if (frames && *frames >= 0 && *frames <= 3000) TheSettings.StartPauseSamples = *frames * 588;
}

void RunCDDiscOptions(ProjektInfo* p) {
  if (!p) return;
  // A new project holds 0: its disc starts with track 1, as its TOC says.
  const int32_t first = p->pi_CDFirstTrack >= 1 && p->pi_CDFirstTrack <= 99 ? p->pi_CDFirstTrack : 1;
  CdDiscFields f{p->pi_CDTitle.substr(0, 127), p->pi_CDCatalog.substr(0, 15), first};
  if (!RunCdDiscOptionsDialog(f)) return;
  p->pi_CDTitle = f.title.substr(0, 127);
  p->pi_CDCatalog = f.catalog.substr(0, 15);
  p->pi_CDFirstTrack = f.firstTrack >= 1 && f.firstTrack <= 99 ? f.firstTrack : 1;
  ++p->pi_Changes;
}

void RunExternalCDProgram(ProjektInfo* p) {
  const bool sealed = (TheSettings.Flags & kFlagsSealedToc) != 0;
  const std::string toc = TocPathOf(p, sealed);
  EngineStopPlay();
  const std::optional<std::string> program = RunExternalCdProgramDialog(TheSettings.CDAudioFileName);
  if (!program) return;
  CloseAllPlayUnits();
  TheSettings.CDAudioFileName = *program;
  CloseAllProjekts();
  if (program->empty()) return;
  // The argument goes to the program as it stands: no shell reads it, so a
  // quoted and an unquoted path are the same word.
  const int r = StartExternalProgram(*program, toc);
  if (r < 32) ShowWinExecError(r);
}

int MakeCD(ProjektInfo* p) {
  if (!p) return 0;
  const bool physical = IsPhysical(p);
  if (physical && !PhysicalFitsCd(p)) {
    RefuseForCd(p);
    return 0;
  }
  MakeCdChoice choice{physical ? 0 : gMemory.mode, gMemory.external, (TheSettings.Flags & kFlagsSealedToc) != 0};
  MakeCdButtons buttons;
  buttons.physical = physical;
  buttons.showToc = [p] {
    if (WriteTocAs(p, false, CDOnTheFly ? 1 : 0)) RunTocTextDialog(ReadTocText(TocPathOf(p, false), false));
  };
  buttons.printToc = [p] {
    if (!WriteTocAs(p, true, 0)) return;
    const int r = StartExternalProgram(TocPrinterPath(), TocPathOf(p, true));
    if (r < 32) ShowWinExecError(r);
  };
  if (!RunMakeCdDialog(choice, buttons)) return -1;
  if (choice.sealed)
    TheSettings.Flags |= kFlagsSealedToc;
  else
    TheSettings.Flags &= ~kFlagsSealedToc;
  gMemory.mode = choice.mode;
  gMemory.external = choice.external;
  int mode = choice.mode;
  if (physical) mode = choice.external ? 3 : 0;
  // Said before the TOC is written: nothing converts a render on the fly,
  // and no mode converts an object whose rate is not the VIP's.
  if (!CheckVipSourceRates(p)) return -1;
  if (p->pi_Rate != 44100 && mode == 0) {
    MessageBoxId(621, MB_OK | MB_ICONSTOP);
    return -1;
  }
  // What plays (a peer may have started it while the dialog was open) ends
  // as the Stop command ends it: the write takes the render and the main
  // window from here on, and afterwards the next Play plays.
  EngineStopPlay();
  switch (mode) {
    case 0:
      TheSettings.Flags |= kFlagsSealedToc;
      if (!SaveTOCOnTheFly(p, 1)) return -1;
      CDOnTheFly = true;
      break;
    case 2:
      if (!SaveTOCWithNewFile(p)) return -1;
      CDOnTheFly = false;
      break;
    default:
      // The TOC beside the project names its files: nothing is rendered, so
      // they must be CD audio as they stand.
      if (!CheckCdAudioSources(p)) return -1;
      CDOnTheFly = false;
      break;
  }
  PlaySpeed = 1.0;
  if (choice.external) {
    if (physical) {
      if (!SaveTOCForPhysProjekt(p)) return -1;
      RunExternalCDProgram(p);
    } else if (CDOnTheFly) {
      MessageBoxId(342, MB_OK | MB_ICONSTOP);
    } else {
      RunExternalCDProgram(p);
    }
    return -1;
  }
  TheSettings.Flags |= kFlagsSealedToc;
  WriteCDFromTOC(p, TocPathOf(p, true));
  return -1;
}
