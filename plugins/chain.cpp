/*
 * Builds a chain of LV2 plug-ins and runs planar float audio through it in place, entry after
 * entry. AppendPlugIn takes a new plug-in or refuses it with a message, while AppendStoredEntry
 * keeps a failing one as a placeholder; both rely on MakeInstances. Stored entries added while
 * `pc_Built` is false get their instances from RebuildChainIfNeeded, which also remakes them for
 * another rate or channel count. RunChain skips entries without a running instance and checks each
 * output before the next entry sees it.
 */
#include "plugins/chain.h"

#include <algorithm>
#include <cmath>

#include "model/project/projekt.h"
#include "platform/ui/messages.h"
#include "platform/ui/services.h"
#include "plugins/blob.h"

namespace plugins {
namespace {

// The first instance is enough to ask for: the second exists only beside it, for
// PlugInFit::PerChannel.
bool Runs(const PlugInEntry& e) { return !e.pie_Placeholder && e.pie_Instance[0]; }

// Makes the entry's instances for the chain; the reason when it cannot.
std::string MakeInstances(PlugInChain* chain, PlugInEntry& e) {
  const lv2::PlugInInfo* info = lv2::FindPlugIn(e.pie_Uri);
  if (!info) return "not installed";
  // The helper may take up to its limit: the windows answer meanwhile.
  const std::string verdict =
      lv2::ProbePlugIn(e.pie_Uri, chain->pc_Rate, lv2::kProbeLimitMs, [] { Ui().KeepResponsive(); });
  // An empty verdict means the probe passed, just as an empty result of this function means
  // success.
  if (!verdict.empty()) return verdict;
  PlugInFit fit;
  // ReasonText compares with this exact text to choose its message, so both must change together.
  if (!FitPlugIn(chain->pc_Channels, info->audioIns, info->audioOuts, &fit)) return "media type";
  const int count = fit == PlugInFit::PerChannel ? 2 : 1;
  // Built aside and moved in only when all are made, so a failure on the second leaves the entry's
  // old instances and fit untouched.
  std::unique_ptr<lv2::Instance> made[2];
  for (int i = 0; i < count; i++) {
    std::string error;
    made[i] = lv2::Instance::Make(e.pie_Uri, chain->pc_Rate, &error);
    if (!made[i]) return error;
    if (!e.pie_State.empty()) made[i]->RestoreState(e.pie_State, e.pie_StateInFractions);
  }
  e.pie_Fit = fit;
  // Moves both slots even when one was made: the null second releases an instance left from an
  // earlier PerChannel fit.
  for (int i = 0; i < 2; i++) e.pie_Instance[i] = std::move(made[i]);
  return "";
}

// An entry's output that no speaker should get: values that are no number
// or infinite, and a stretch held at full scale of one sign (a filter run
// away into DC) past the limit, become silence. True when it found any.
bool GuardOutput(PlugInEntry& e, int channels, float* const* ch, uint32_t n, uint32_t limit) {
  bool bad = false;
  for (int c = 0; c < channels; c++) {
    float* x = ch[c];
    // The count and its sign carry over from the previous block, so a stretch is measured across
    // block borders.
    uint32_t pinned = e.pie_PinnedFrames[c];
    bool up = e.pie_PinnedUp[c];
    for (uint32_t i = 0; i < n; i++) {
      const float v = x[i];
      if (!std::isfinite(v)) {
        x[i] = 0;
        pinned = 0;
        bad = true;
      } else if (v >= 1.0f || v <= -1.0f) {
        // A change of sign starts a new stretch, so a loud wave swinging between both limits is
        // let through. With limit 3, samples of 1.0 pass three times and are silenced from the
        // fourth on, until one falls inside full scale or changes sign.
        if (pinned == 0 || (v > 0) != up) pinned = 0, up = v > 0;
        if (++pinned > limit) {
          x[i] = 0;
          bad = true;
        }
      } else {
        pinned = 0;
      }
    }
    e.pie_PinnedFrames[c] = pinned;
    e.pie_PinnedUp[c] = up;
  }
  return bad;
}

// Runs one entry over at most kMaxBlock frames of the planar channels.
void RunEntry(PlugInEntry& e, int channels, float* const* ch, uint32_t n) {
  lv2::Instance* a = e.pie_Instance[0].get();
  switch (e.pie_Fit) {
    case PlugInFit::Same:
      // All inputs are filled before the run and copied back after it, since the instance may mix
      // the channels.
      for (int c = 0; c < channels; c++) std::copy_n(ch[c], n, a->In(c));
      a->Run(n);
      for (int c = 0; c < channels; c++) std::copy_n(a->Out(c), n, ch[c]);
      break;
    case PlugInFit::PerChannel:
      // Each channel has its own instance, so the filter memory of left and right stays apart.
      for (int c = 0; c < 2; c++) {
        lv2::Instance* in = e.pie_Instance[c].get();
        std::copy_n(ch[c], n, in->In(0));
        in->Run(n);
        std::copy_n(in->Out(0), n, ch[c]);
      }
      break;
    case PlugInFit::MonoToPair: {
      float* in = a->In(0);
      // Halving the sum keeps the level: 0.8 and 0.4 give 0.6, and two full-scale channels stay at
      // full scale.
      for (uint32_t i = 0; i < n; i++) in[i] = (ch[0][i] + ch[1][i]) * 0.5f;
      a->Run(n);
      std::copy_n(a->Out(0), n, ch[0]);
      std::copy_n(a->Out(1), n, ch[1]);
      break;
    }
  }
}

}  // namespace

PlugInChain* NewChain(int32_t mode, int32_t kind, ProjektInfo* projekt, int channels) {
  auto* chain = new PlugInChain;
  chain->pc_Mode = mode;
  chain->pc_Kind = kind;
  chain->pc_Projekt = projekt;
  // Anything but 1 counts as stereo; RebuildChainIfNeeded applies the same rule before comparing.
  chain->pc_Channels = channels == 1 ? 1 : 2;
  // Without a project, or with no rate set in it, 44100 Hz is assumed until a rebuild names
  // another.
  chain->pc_Rate = projekt && projekt->pi_Rate > 0 ? projekt->pi_Rate : 44100;
  chain->pc_Built = true;  // an empty chain has all its instances
  for (auto& w : chain->pc_Work) w.assign(lv2::kMaxBlock, 0.0f);
  return chain;
}

void FreeChain(PlugInChain* chain) { delete chain; }

bool FitPlugIn(int channels, int ins, int outs, PlugInFit* fit) {
  // The comma sets `fit` and then returns true; when nothing fits, it is left unwritten. A mono
  // chain takes only one input with one output, so a plug-in with one input and two outputs fits
  // stereo alone.
  if (channels == 1 && ins == 1 && outs == 1) return *fit = PlugInFit::Same, true;
  if (channels != 2) return false;
  if (ins == 2 && outs == 2) return *fit = PlugInFit::Same, true;
  if (ins == 1 && outs == 1) return *fit = PlugInFit::PerChannel, true;
  if (ins == 1 && outs == 2) return *fit = PlugInFit::MonoToPair, true;
  return false;
}

std::string FailureText(const char* text, const std::string& name, const std::string& uri,
                        const std::string& reason) {
  return std::string(text) + "\n" + name + "\n" + uri + "\n" + reason;
}

namespace {
std::string ReasonText(const std::string& name, const std::string& uri, const std::string& reason) {
  if (reason == "media type")
    return FailureText(
        "PlugIn could not be connected with neighbours! In most common cases this is a media type conflict!", name,
        uri, "media type");
  return FailureText("Error instanciating the new filter!", name, uri, reason);
}
}  // namespace

bool AppendPlugIn(PlugInChain* chain, const std::string& uri) {
  const lv2::PlugInInfo* info = lv2::FindPlugIn(uri);
  auto e = std::make_unique<PlugInEntry>();
  e->pie_Uri = uri;
  // For a plug-in not installed the URI serves as the name, so the message below still has one to
  // show.
  e->pie_Name = StoredName(info ? info->name : uri);
  ClassIdOfUri(uri, e->pie_ClassId);
  const std::string reason = MakeInstances(chain, *e);
  if (!reason.empty()) {
    MessageBoxText(ReasonText(e->pie_Name, uri, reason));
    return false;
  }
  chain->pc_PlugIns.push_back(std::move(e));
  return true;
}

void AppendStoredEntry(PlugInChain* chain, std::unique_ptr<PlugInEntry> entry, std::string* message) {
  if (message) message->clear();
  // In a chain not built yet, the entry is added without instances and without a verdict on
  // whether it works.
  if (!entry->pie_Placeholder && chain->pc_Built) {
    const std::string reason = MakeInstances(chain, *entry);
    if (!reason.empty()) {
      entry->pie_Placeholder = true;
      entry->pie_Reason = reason;
    }
  }
  if (entry->pie_Placeholder && message) *message = ReasonText(entry->pie_Name, entry->pie_Uri, entry->pie_Reason);
  // Added even when it failed, so the order of the chain survives saving; ChainFromBlob relies on
  // finding it at the back.
  chain->pc_PlugIns.push_back(std::move(entry));
}

void RemoveLastPlugIn(PlugInChain* chain) {
  if (!chain->pc_PlugIns.empty()) chain->pc_PlugIns.pop_back();
}

void RebuildChainIfNeeded(PlugInChain* chain, double rate, int channels) {
  channels = channels == 1 ? 1 : 2;
  if (chain->pc_Built && chain->pc_Rate == rate && chain->pc_Channels == channels) return;
  // Takes the current settings out of the running instances first, as MakeInstances restores the
  // new ones from `pie_State`.
  for (auto& e : chain->pc_PlugIns)
    if (e->pie_Instance[0]) {
      e->pie_State = EntryState(e.get());
      // The text now comes from SaveState and no longer holds the fractions of an old record, so
      // it must not be restored as such.
      e->pie_StateInFractions = false;
    }
  chain->pc_Rate = rate;
  chain->pc_Channels = channels;
  for (auto& e : chain->pc_PlugIns) {
    // Entries without a URI come from records that could not be parsed; they stay placeholders
    // with their record.
    if (e->pie_Uri.empty()) continue;
    // A plug-in refused for another reason than its fit may fit the new
    // channels: each entry that names an installed plug-in is tried again.
    if (e->pie_Placeholder && !lv2::FindPlugIn(e->pie_Uri)) continue;
    const std::string reason = MakeInstances(chain, *e);
    e->pie_Placeholder = !reason.empty();
    e->pie_Reason = reason;
    if (e->pie_Placeholder) {
      // MakeInstances leaves the old instances in place when it fails, but they belong to the
      // former rate or channels. The settings survive in `pie_State`, which EntryState then
      // returns.
      e->pie_Instance[0].reset();
      e->pie_Instance[1].reset();
    } else {
      e->pie_Record.clear();  // stored from its instance from now on
    }
  }
  chain->pc_Built = true;
}

uint32_t ChainLatency(const PlugInChain* chain) {
  uint32_t sum = 0;
  // With PerChannel the two instances work side by side, so only the first one's delay counts.
  for (const auto& e : chain->pc_PlugIns)
    if (Runs(*e)) sum += e->pie_Instance[0]->Latency();
  return sum;
}

void RunChain(PlugInChain* chain, float* const* channels, uint32_t frames) {
  const int n = chain->pc_Channels;
  for (uint32_t done = 0; done < frames;) {
    // Instances take at most kMaxBlock frames at once: if that were 1024, then 2500 frames would
    // run as 1024, 1024 and 452.
    const uint32_t step = std::min(frames - done, lv2::kMaxBlock);
    float* part[2] = {channels[0] + done, n == 2 ? channels[1] + done : nullptr};
    // At least one frame, however low the rate.
    const uint32_t limit = static_cast<uint32_t>(std::max(1.0, chain->pc_Rate * kPinnedSeconds));
    for (auto& e : chain->pc_PlugIns) {
      if (!Runs(*e)) continue;
      RunEntry(*e, n, part, step);
      // GuardOutput stands first in the condition because it must mend every block, even after the
      // runaway was noted. Later entries thus get no infinite or invalid values from this one.
      if (GuardOutput(*e, n, part, step, limit) && e->pie_Runaway == 0) {
        e->pie_Runaway = 1;
        NoteRunawayPlugIn();
      }
    }
    done += step;
  }
}

void ResetChain(PlugInChain* chain) {
  for (auto& e : chain->pc_PlugIns) {
    for (auto& inst : e->pie_Instance)
      if (inst) inst->Reset();
    // Each play that goes wrong is told once.
    e->pie_PinnedFrames[0] = e->pie_PinnedFrames[1] = 0;
    e->pie_Runaway = 0;
  }
}

std::string EntryState(PlugInEntry* entry) {
  // A live instance knows the latest settings, so it goes before the stored text. With PerChannel
  // the first instance speaks for both, and MakeInstances restores its state into each.
  if (entry->pie_Instance[0]) return entry->pie_Instance[0]->SaveState();
  return entry->pie_State;
}

}  // namespace plugins
