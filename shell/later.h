#pragma once
// Calls of the shell into areas that are built later (engine, mixer, MIDI,
// tool windows, dialogs, project files, session files, editing). Each is a
// weak definition that does the least the shell relies on while its area
// does not exist: nothing plays, no tool window is open, no dialog runs, and
// a writer that does not exist yet reports that it wrote nothing. The owning
// area's own definition takes its place. ui thread.
//
// Start-up and shut-down steps:
//   AVIFileInit, AVIFileExit (video files), RegisterCmMessages (returns the
//   number of peers that answered), CmSendClose (control messages),
//   ReadShortcuts (keyboard shortcuts), LoadControllerMap (MIDI controllers),
//   InitPlayListLock, CloseMidiSyncPorts,
//   MakeDitherTable, RunRecordParameterDialog, OpenTimeDisplay,
//   OpenTransportWindow, ToggleMixerWindow, StoreTimeDisplayPos,
//   IsTransportOpen, IsMixerOpen, RunTipOfTheDay, RunAboutDialog.
// Main frame: ArePlayUnitsIdle, UpdatePlayDisplay and
//   GetMasterPlayUnit, the remote wind state, the open commands, the device
//   and control-message handlers.
// Documents: StopPlay, IsPlaybackRunning, CopyRangeToNewProjekt,
//   RenameVIPProjekts (CopyProjektToFile, as far as Save As needs it, is
//   copy_projekt.cpp's).
// Functions of the project model (project files, sessions, import) are
// called directly; only areas built after the shell are reached here.
#include <cstdint>
#include <string>

struct ProjektInfo;
struct PlayUnit;

// Video files.
void AVIFileInit();
void AVIFileExit();
// Control messages between programs: registers them and broadcasts the open
// message; gives the number of peers that answered.
int RegisterCmMessages();
void CmSendClose();
// Keyboard shortcuts and MIDI controller map from the profile (no file).
void ReadShortcuts(const char* file);
void LoadControllerMap(const char* file);
// Engine.
void InitPlayListLock();
void CloseMidiSyncPorts();
void StopPlay();
bool IsPlaybackRunning();
bool ArePlayUnitsIdle();
PlayUnit* GetMasterPlayUnit(ProjektInfo* projekt);
void UpdatePlayDisplay(PlayUnit* unit);
// The transport's remote wind: 16 rewind, 18 fast forward, -1 none; the step
// in samples, set when a wind starts.
extern int32_t WindDirection;
extern int32_t WindStep;
void RunRecordParameterDialog(ProjektInfo* projekt);
void OpenTimeDisplay();
void OpenTransportWindow();
void ToggleMixerWindow();
int StoreTimeDisplayPos(int store);
int IsTransportOpen(int store);
int IsMixerOpen(int store);
void ShowPlaybackCaps();
// Dithering.
void MakeDitherTable();
// Dialogs: tip of the day (gives false when its start-up option is off and
// it was asked to run only then), About, system information.
bool TipShowsAtStart();
void RunTipOfTheDay();
void RunAboutDialog();
void RunSystemInformation();
void RunMemorySurvey();
void RunSystemSettings();
// Opening projects (the open commands of the main frame).
void OpenProjektRAM(ProjektInfo* targetVip);
void OpenProjektHD(ProjektInfo* targetVip);
void OpenProjektWave(ProjektInfo* targetVip);
void OpenProjektVIP();
void NewVIPCommand();
// Projects.

int RenameVIPProjekts(ProjektInfo* vip, const std::string& newPath);
// Project files and wave files. Each gives 1 when the file was written.
int CopyProjektToFile(ProjektInfo* projekt, const std::string& path, int checkSpace, int unused,
                      int show);
int CopyRangeToNewProjekt(ProjektInfo* projekt, const std::string& path);

// Messages the main frame routes to the engine (device completions, MIDI
// input, time code) and to the inter-program control; each gets the message
// as it arrived. HandleCmMessage gives false for a message that is none of
// the four control messages.
struct Message;
void WomData(const Message& m);
void WimData(const Message& m);
void MidiInData(const Message& m);
void SmpteFrame(const Message& m);
void SmpteStopped(const Message& m);
bool HandleCmMessage(const Message& m);
