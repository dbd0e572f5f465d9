#pragma once
// The program's settings: plain globals read directly by every area.
// InitSampleBase gives them their start values; LoadSettings (shell/) fills
// them from the profile at start-up and SaveSettings writes the changed ones
// back at shut-down. Each field is named after its profile key; the comment
// gives the section. ui thread.
#include <array>
#include <cstdint>
#include <string>

// Bits of the settings word "Flags".
constexpr uint32_t FLAGS_AUTOSCROLL = 0x1;
constexpr uint32_t FLAGS_AUTOSCROLL_PAGE = 0x2;
constexpr uint32_t FLAGS_VIP_RECORD_PUNCH = 0x4;
constexpr uint32_t FLAGS_VIP_RECORD_REALTIME = 0x8;
constexpr uint32_t FLAGS_VIP_RECORD_MODES = 0xC;
constexpr uint32_t FLAGS_BOUNCE_MAXAMP = 0x10;
constexpr uint32_t FLAGS_BOUNCE_COMPLETE = 0x20;
constexpr uint32_t FLAGS_DISABLE_UNAVAILABLE = 0x80;
constexpr uint32_t FLAGS_PLAY_WHILE_RECORD = 0x200;
constexpr uint32_t FLAGS_CREATE_VIP_OBJECT = 0x400;
constexpr uint32_t FLAGS_RECORD_WAVEFORMAT = 0x800;
constexpr uint32_t FLAGS_BOUNCE_TWOMONO = 0x1000;
constexpr uint32_t FLAGS_START_VIP_RECORD = 0x2000;
constexpr uint32_t FLAGS_RECORD_PRELOAD = 0x4000;
constexpr uint32_t LOCKDEF_NOMOVE = 0x8000;
constexpr uint32_t LOCKDEF_NOVOLUME = 0x10000;
constexpr uint32_t LOCKDEF_NOFADE = 0x20000;
constexpr uint32_t LOCKDEF_NOLENGTH = 0x40000;
constexpr uint32_t FLAGS_TIMEDISPLAY_OPEN = 0x80000;
constexpr uint32_t FLAGS_TRANSPORT_OPEN = 0x100000;
constexpr uint32_t FLAGS_RECORD_RESAMPLE = 0x800000;
constexpr uint32_t FLAGS_RECORD_FLOAT = 0x1000000;
constexpr uint32_t FLAGS_MIXER_OPEN = 0x2000000;
constexpr uint32_t FLAGS_CPU_LOAD = 0x4000000;
constexpr uint32_t FLAGS_NO_SPACE_POLL = 0x20000000;
constexpr uint32_t FLAGS_SEALED_TOC = 0x40000000;

// "Flags" when the profile has none, and the bits the loader always sets.
constexpr uint32_t FLAGS_DEFAULT = 0x400A800;
constexpr uint32_t FLAGS_FORCED_ON = 0x980;

// "UndoFlags" bits.
constexpr uint32_t UNDO_VIP = 0x1;
constexpr uint32_t UNDO_RAM = 0x2;
constexpr uint32_t UNDO_HD = 0x4;

// The synchronisation flag word at every start: chase lock only.
constexpr uint32_t SYNC_FLAGS_AT_START = 0x1000;

struct Settings {
  // "Factors": tool window rectangles (16-bit values).
  int16_t TimeWindowLeft = 10;
  int16_t TimeWindowTop = 10;
  int16_t TimeWindowRight = 220;
  int16_t TimeWindowBottom = 74;
  int16_t TransportWindowLeft = 0;  // defaults follow the screen size at load
  int16_t TransportWindowTop = 0;
  int16_t TransportWindowRight = 0;
  int16_t TransportWindowBottom = 0;
  int16_t MixerWindowLeft = 10;
  int16_t MixerWindowTop = 10;
  int16_t MixerWindowRight = 650;
  int16_t MixerWindowBottom = 490;
  int16_t SmallMixerWindowLeft = 10;
  int16_t SmallMixerWindowTop = 10;
  int16_t SmallMixerWindowRight = 650;
  int16_t SmallMixerWindowBottom = 490;
  int32_t ScrubbingMode = 1;  // 0 relative, 1 absolute

  // "Factors": effects.
  int32_t FadeStartFaktor = 100;
  int32_t FadeEndFaktor = 100;
  int32_t MixStartFaktor = 0;
  int32_t MixEndFaktor = 0;
  float NormFaktor = 100.0f;
  double ResaFaktor = 1.0;
  int32_t ResaAlgorithmus = 0;
  int32_t ResaDelta = 0;
  int32_t V8OnCardD = 0;
  int32_t HallAnteil = 80;
  int32_t HallDecay = 100;
  int32_t HallRaum = 100;
  int32_t EchoDelay = 300;
  int32_t EchoDecay = 80;
  int32_t LowPassCenter = 4000;
  int32_t HighPassCenter = 1000;
  int32_t BandPassCenter = 2000;
  int32_t BandPassWidth = 1000;
  int32_t PassSelect = 0;

  // "Special".
  uint32_t ObjectDef1 = 5747;
  uint32_t ObjectDef2 = 4098;
  int32_t MouseMode = 0;
  int32_t MouseModeP = 0;
  int32_t MaxBlockNumber = 15;  // page limit of the page cache; never written

  // "Factors": crossfades, buffers, undo, flag words, CD.
  int32_t CrossFadeLength = 1000;
  int32_t CrossFadeTime = 35;
  int16_t CrossFadeLinLogIn = 0;
  int16_t CrossFadeLinLogOut = 0;
  int32_t PreViewTime = 4;  // seconds
  int32_t RamBuffer = 4000;  // samples per buffer
  int32_t TestBuffer = 4000;
  int32_t StudioBuffer = 8000;
  int32_t RecordBuffer = 8000;
  int32_t RealtimeBuffer = 8000;
  int32_t BufferNumber = 6;
  int32_t RecordWhilePlayOffset = 0;
  int32_t UndoLevels = 10;
  uint32_t UndoFlags = UNDO_VIP;
  uint32_t UndoFunctionFlags = 0xFFFFFFFF;
  uint32_t Flags = FLAGS_DEFAULT;
  uint32_t Flags2 = 0;
  uint32_t ObjectReplaceFlags = 64;
  uint32_t NewVipFlags = 0x1088;
  int32_t CDPauseInSamples = 0;
  int32_t StartPauseSamples = 88200;
  int32_t PreRollSamples = 88200;
  int32_t Spurenzahl = 2;  // VIP type last chosen in the new-VIP dialog
  int32_t GridType = 0;

  // "Colors": RGB words, red in the low byte.
  uint32_t ForeGround = 0;
  uint32_t RubberBands = 65535;
  uint32_t PanoramaRubberBands = 16776960;
  uint32_t BackGround = 12632256;
  uint32_t Grid = 0;
  uint32_t Window = 12632256;
  uint32_t TimeWindowFont = 0;
  uint32_t TimeWindowBack = 12632256;
  uint32_t OsciGridColor = 0xC0C0C0;
  uint32_t OsciWaveColor = 0xFF00;
  uint32_t OsciBackColor = 0x000000;

  // "Paths" (Linux forms; folders end in "/").
  std::string ImportDirectory;
  std::string TimeWindowFontName = "Arial";
  std::string HDDirectory;
  std::string AltHDDirectory;
  std::string VipDirectory;
  std::string RamDirectory;
  std::string AltRamDirectory;
  std::string SessionDirectory;
  std::string MidiProjectName = "*.mid;*.avi;*.wav";
  std::string MidiDirectoryName;
  std::string OutputProjectName = "*.hdp";
  std::string OutputDirectoryName;
  std::string ExternalProgramName1;
  std::string ExternalProgramName2;
  std::string CDAudioFileName;

  // "Special": devices.
  int32_t RecordDevice = 0;
  int32_t PlayDevice = 0;
  int32_t AuxDevice1 = 0;
  int32_t AuxDevice2 = 0;
  int32_t MidiInDevice = 0;
  int32_t MidiOutDevice = 0;

  // "Record".
  int32_t RecordHD = 0;       // "HD"
  int32_t RecordRate = 44100;  // "Samplingrate"
  int32_t RecordMono = 0;     // "Mono"
  int32_t Record8Bit = 0;     // "8Bit"

  // "Sync": dithering and the synchronisation settings.
  float DitherBits = 0.5f;
  uint32_t DitherFlags = 1;  // 1 none, 2 rectangular, 3 triangular
  double SyncFX = 0.0;
  double SyncFX2 = 0.0;
  int32_t SyncSMPTEOffset = 0;  // ms
  int32_t SyncOutBPM = 0;
  int32_t SyncPreRollFrames = 0;
  int32_t SyncBPM = 0;
  int32_t SyncSMPTEType = 4;  // 5 = 24, 4 = 25, 3 = 30 drop, 2 = 30 non-drop
  int32_t SyncMidiIn = 0;
  int32_t SyncMidiOut = 0;
  int32_t SyncSMPTEIn = 0;
  int32_t SyncSMPTEOut = 0;
  int16_t SyncMediaIn = 0;
  // The process-wide synchronisation flag word: SYNC_FLAGS_AT_START after
  // loading, saved but never read back.
  uint32_t SyncFlags = 0;

  // Not in the profile: the names the next recording and the next recording
  // VIP get; the loader resets them at every start.
  std::string RecordName = "NEW1.HDP";
  std::string RecordVipName = "NEW.VIP";
};

extern Settings& TheSettings;

// The display font record chosen with File > Preferences > Font Selection
// (section "Font"; a height of 0 means no font chosen).
struct FontRecord {
  int32_t Height = 0;
  int32_t Width = 0;
  int32_t Escapement = 0;
  int32_t Orientation = 0;
  int32_t Weight = 0;
  uint8_t Italic = 0;
  uint8_t Underline = 0;
  uint8_t StrikeOut = 0;
  uint8_t CharSet = 0;
  uint8_t OutPrecision = 0;
  uint8_t ClipPrecision = 0;
  uint8_t Quality = 0;
  uint8_t PitchAndFamily = 0;
  std::string FaceName;
};

// The font record and the copy of it taken right after loading.
extern FontRecord& DisplayFont;
extern FontRecord& DisplayFontAtStart;

// Gives every setting its start value (the folders in their Linux forms).
void SetSettingStartValues();
