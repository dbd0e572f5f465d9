#pragma once
// A plug-in chain: LV2 instances run in order over planar float audio, on
// the ui thread, inside the render of a buffer. Entries that name no usable
// plug-in (not installed, refused by the probe, a record of another
// platform) stay in the chain as placeholders: they pass audio unchanged
// and are stored back as they were read. ui thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/plugin/lv2host.h"

struct ProjektInfo;

constexpr int32_t CHAIN_MIXER = 1;
constexpr int32_t CHAIN_OFFLINE = 2;
constexpr int32_t CHAIN_TEST = 3;

constexpr int32_t CHAINKIND_TRACK = 1;
constexpr int32_t CHAINKIND_MASTER = 2;
constexpr int32_t CHAINKIND_AUX = 3;
constexpr int32_t CHAINKIND_EFFECT = 4;

// How an entry's instances meet the chain's channels.
enum class PlugInFit {
  Same,        // as many ins and outs as the chain has channels
  PerChannel,  // 1/1 on a stereo chain: one instance a channel
  MonoToPair,  // 1/2 on a stereo chain: fed (L+R)/2
};

struct PlugInEntry {
  std::string pie_Name;  // at most 127 bytes, whole characters
  uint8_t pie_ClassId[16] = {};
  std::string pie_Uri;   // empty for a record of another platform
  // A placeholder's whole stored record, written back byte for byte.
  std::string pie_Record;
  std::string pie_Reason;  // why it is a placeholder
  bool pie_Placeholder = false;
  PlugInFit pie_Fit = PlugInFit::Same;
  std::unique_ptr<lv2::Instance> pie_Instance[2];
  // The state the entry came with, until an instance takes it.
  std::string pie_State;
  // pie_State holds lv2:sampleRate ports' values as fractions of the rate.
  bool pie_StateInFractions = false;
  // The output's watch (see RunChain): frames a channel has stayed at full
  // scale of one sign, that sign, and whether the entry went wrong (1) and
  // was told (2).
  uint32_t pie_PinnedFrames[2] = {};
  bool pie_PinnedUp[2] = {};
  uint8_t pie_Runaway = 0;
  void* pie_Window = nullptr;  // its "Plug In Properties" window, owned by the dialogs
};

struct PlugInChain {
  int32_t pc_Mode = CHAIN_MIXER;
  int32_t pc_Kind = CHAINKIND_TRACK;
  ProjektInfo* pc_Projekt = nullptr;
  int32_t pc_Channels = 2;
  double pc_Rate = 44100;
  // Instances exist for pc_Channels and pc_Rate.
  bool pc_Built = false;
  std::vector<std::unique_ptr<PlugInEntry>> pc_PlugIns;
  void* pc_Window = nullptr;  // the chain's dialog, owned by the dialogs
  // Planar work of kMaxBlock frames a channel, made with the chain.
  std::vector<float> pc_Work[2];
};

namespace plugins {

// A chain for the project's rate and the channels given (1 or 2).
PlugInChain* NewChain(int32_t mode, int32_t kind, ProjektInfo* projekt, int channels);
void FreeChain(PlugInChain* chain);

// The fit of a plug-in of ins/outs audio ports on a chain of channels;
// false: the media-type message.
bool FitPlugIn(int channels, int ins, int outs, PlugInFit* fit);

// "PlugIn could not be connected with neighbours! ..." and the other
// failures, each with the plug-in's name, URI and reason.
std::string FailureText(const char* text, const std::string& name, const std::string& uri,
                        const std::string& reason);

// Appends the plug-in: probed first (once a run), made at the chain's rate,
// fitted to its channels. False after one message when it is refused; the
// chain is then unchanged.
bool AppendPlugIn(PlugInChain* chain, const std::string& uri);
// Appends an entry read from a blob: made when its plug-in is usable, else
// kept as a placeholder; the message (empty when none) says why not.
void AppendStoredEntry(PlugInChain* chain, std::unique_ptr<PlugInEntry> entry, std::string* message);
// Drops the last entry.
void RemoveLastPlugIn(PlugInChain* chain);

// Makes the instances anew when the rate or the channel count changed,
// each keeping its state. Allocates only when it rebuilds.
void RebuildChainIfNeeded(PlugInChain* chain, double rate, int channels);

// The chain's latency: the sum of what its entries report (frames).
uint32_t ChainLatency(const PlugInChain* chain);

// Runs the chain in place over planar channels (pc_Channels of them),
// frames of any length; no allocation. What an entry puts out that is no
// number or infinite, and what stays at full scale of one sign for longer
// than kPinnedSeconds, goes on as silence; the first time an entry does so
// the host is told (NoteRunawayPlugIn), and tells the user once.
void RunChain(PlugInChain* chain, float* const* channels, uint32_t frames);
constexpr double kPinnedSeconds = 0.5;
// Defined by the host (host.cpp): queues the word to the user.
void NoteRunawayPlugIn();
// Clears what the instances hold of earlier audio.
void ResetChain(PlugInChain* chain);

// The entry's state now (its instance's, else what it came with).
std::string EntryState(PlugInEntry* entry);

}  // namespace plugins
