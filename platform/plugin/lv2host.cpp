/*
 * Finds the installed LV2 plug-ins this host can run and wraps a running one as an Instance.
 * TheWorld builds one World, which loads lilv's data, sets up the features and lists the plug-ins
 * that pass Usable. Instance::Make instantiates one of them, connects each port to memory held in
 * its Impl and activates it. After that the caller fills In, calls Run and reads Out, while
 * controls pass through the values array that the ports point at. Presets and saved states reach
 * the same array through SetValue and GetValue, keyed by port symbol.
 */
#include "platform/plugin/lv2host.h"

#include <dlfcn.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>

namespace lv2 {
namespace {

// A plug-in's library stays loaded once an instance of it has run, as most
// hosts keep them: a plug-in may leave a thread, an exit handler or memory
// its libraries keep behind, and unloading the code under them ends the
// program. Opening it again marked never to unload does that, whatever lilv
// closes later.
void KeepLibraryLoaded(const LilvPlugin* plugin) {
  const LilvNode* library = lilv_plugin_get_library_uri(plugin);
  if (!library) return;
  char* path = lilv_file_uri_parse(lilv_node_as_uri(library), nullptr);
  if (!path) return;
  // RTLD_NOLOAD gives a handle only if the library is already in memory, so this must follow
  // instantiation. The dlclose gives back just the reference taken here; the no-delete mark stays.
  if (void* again = dlopen(path, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(again);
  lilv_free(path);
}

// One URID table for the whole program; the plug-ins keep the numbers.
struct UridTable {
  std::unordered_map<std::string, LV2_URID> ids;
  std::vector<std::string> uris;
  LV2_URID_Map map{this, &UridTable::Map};
  LV2_URID_Unmap unmap{this, &UridTable::Unmap};
  static LV2_URID Map(LV2_URID_Map_Handle h, const char* uri) {
    auto* t = static_cast<UridTable*>(h);
    // Numbers start at 1 because LV2 reserves 0 for no URID. The first URI gets 1 and sits at
    // uris[0], which is why Unmap looks up id - 1. A known URI keeps its number.
    auto [it, added] = t->ids.try_emplace(uri, static_cast<LV2_URID>(t->uris.size() + 1));
    if (added) t->uris.emplace_back(uri);
    return it->second;
  }
  static const char* Unmap(LV2_URID_Unmap_Handle h, LV2_URID id) {
    auto* t = static_cast<UridTable*>(h);
    return id >= 1 && id <= t->uris.size() ? t->uris[id - 1].c_str() : nullptr;
  }
  LV2_URID Id(const char* uri) { return Map(this, uri); }
};

struct Nodes {
  LilvNode *audio, *control, *atom, *sequence, *input, *output, *toggled, *integer, *preset, *label, *connOpt, *bufferType, *sampleRate;
};

// Holds the lilv world, the list made from it and the features handed to instances. The features
// and options point at members of this object, so it must stay at one address and outlive the
// instances.
struct World {
  LilvWorld* world = nullptr;
  Nodes n{};
  UridTable urids;
  std::vector<PlugInInfo> list;
  std::map<std::string, const LilvPlugin*> byUri;
  // The features every instance gets.
  int32_t maxBlock = static_cast<int32_t>(kMaxBlock);
  int32_t minBlock = 1;
  float rateOpt = 44100.0f;
  LV2_Options_Option options[3] = {};
  LV2_Feature mapF{LV2_URID__map, nullptr}, unmapF{LV2_URID__unmap, nullptr}, optF{LV2_OPTIONS__options, nullptr},
      boundedF{LV2_BUF_SIZE__boundedBlockLength, nullptr};
  const LV2_Feature* features[5] = {};

  ~World() {
    // The nodes belong to the world, so they are freed before it.
    for (LilvNode* node : {n.audio, n.control, n.atom, n.sequence, n.input, n.output, n.toggled, n.integer, n.preset,
                           n.label, n.connOpt, n.bufferType, n.sampleRate})
      lilv_node_free(node);
    lilv_world_free(world);
  }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  World() {
    world = lilv_world_new();
    lilv_world_load_all(world);
    n.audio = lilv_new_uri(world, LV2_CORE__AudioPort);
    n.control = lilv_new_uri(world, LV2_CORE__ControlPort);
    n.atom = lilv_new_uri(world, LV2_ATOM__AtomPort);
    n.sequence = lilv_new_uri(world, LV2_ATOM__Sequence);
    n.input = lilv_new_uri(world, LV2_CORE__InputPort);
    n.output = lilv_new_uri(world, LV2_CORE__OutputPort);
    n.toggled = lilv_new_uri(world, LV2_CORE__toggled);
    n.integer = lilv_new_uri(world, LV2_CORE__integer);
    n.preset = lilv_new_uri(world, LV2_PRESETS__Preset);
    n.label = lilv_new_uri(world, LILV_NS_RDFS "label");
    n.connOpt = lilv_new_uri(world, LV2_CORE__connectionOptional);
    n.bufferType = lilv_new_uri(world, LV2_ATOM__bufferType);
    n.sampleRate = lilv_new_uri(world, LV2_CORE__sampleRate);
    mapF.data = &urids.map;
    unmapF.data = &urids.unmap;
    const LV2_URID intType = urids.Id(LV2_ATOM__Int), floatType = urids.Id(LV2_ATOM__Float);
    options[0] = {LV2_OPTIONS_INSTANCE, 0, urids.Id(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), intType,
                  &maxBlock};
    options[1] = {LV2_OPTIONS_INSTANCE, 0, urids.Id(LV2_BUF_SIZE__minBlockLength), sizeof(int32_t), intType,
                  &minBlock};
    // A zero key and value end the options array, as the null pointer ends the features array
    // below.
    options[2] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
    (void)floatType;
    optF.data = options;
    features[0] = &mapF;
    features[1] = &unmapF;
    features[2] = &optF;
    features[3] = &boundedF;
    features[4] = nullptr;
    Scan();
  }

  // Tells whether a required feature can be met. The last three names carry no data, so they are
  // accepted here without an entry in features; inPlaceBroken holds because each audio port gets a
  // buffer of its own.
  bool Supported(const LilvNode* feature) const {
    const char* uri = lilv_node_as_uri(feature);
    static const char* const known[] = {LV2_URID__map, LV2_URID__unmap, LV2_OPTIONS__options,
                                        LV2_BUF_SIZE__boundedBlockLength, LV2_CORE__hardRTCapable,
                                        LV2_CORE__inPlaceBroken, LV2_CORE__isLive};
    for (const char* k : known)
      if (std::strcmp(uri, k) == 0) return true;
    return false;
  }

  bool IsSequence(const LilvPlugin* p, const LilvPort* port) const {
    LilvNodes* types = lilv_port_get_value(p, port, n.bufferType);
    const bool yes = types && lilv_nodes_contains(types, n.sequence);
    lilv_nodes_free(types);
    return yes;
  }

  // Accepts a plug-in when its required features are known, each port is one that Make can serve,
  // and it has one or two audio inputs and one or two audio outputs. It counts the audio ports
  // into info as it goes, so an instrument with no audio input ends with audioIns 0 and is
  // refused.
  bool Usable(const LilvPlugin* p, PlugInInfo& info) const {
    LilvNodes* req = lilv_plugin_get_required_features(p);
    bool ok = true;
    // Once ok is false the remaining features are no longer checked, but the loop still ends
    // normally so that req is freed.
    LILV_FOREACH(nodes, i, req) ok = ok && Supported(lilv_nodes_get(req, i));
    lilv_nodes_free(req);
    if (!ok) return false;
    const uint32_t ports = lilv_plugin_get_num_ports(p);
    for (uint32_t i = 0; i < ports; i++) {
      const LilvPort* port = lilv_plugin_get_port_by_index(p, i);
      const bool in = lilv_port_is_a(p, port, n.input);
      if (lilv_port_is_a(p, port, n.audio)) {
        (in ? info.audioIns : info.audioOuts)++;
      } else if (lilv_port_is_a(p, port, n.control)) {
      } else if (lilv_port_is_a(p, port, n.atom) && IsSequence(p, port)) {
      } else if (!lilv_port_has_property(p, port, n.connOpt)) {
        return false;
      }
    }
    return info.audioIns >= 1 && info.audioIns <= 2 && info.audioOuts >= 1 && info.audioOuts <= 2;
  }

  void Scan() {
    const LilvPlugins* all = lilv_world_get_all_plugins(world);
    LILV_FOREACH(plugins, i, all) {
      const LilvPlugin* p = lilv_plugins_get(all, i);
      PlugInInfo info;
      info.uri = lilv_node_as_uri(lilv_plugin_get_uri(p));
      LilvNode* name = lilv_plugin_get_name(p);
      info.name = name ? lilv_node_as_string(name) : info.uri;
      lilv_node_free(name);
      // A refused plug-in enters neither byUri nor list, so the two always hold the same plug-ins.
      if (!Usable(p, info)) continue;
      byUri[info.uri] = p;
      list.push_back(std::move(info));
    }
    // Equal names are ordered by URI, which keeps the order the same from one scan to the next.
    std::sort(list.begin(), list.end(), [](const PlugInInfo& a, const PlugInInfo& b) {
      return a.name != b.name ? a.name < b.name : a.uri < b.uri;
    });
  }
};

// Instances alive: the list is read anew for a changed LV2_PATH only when
// no instance points into it.
int gLiveInstances = 0;

std::string PathSetting() {
  const char* p = std::getenv("LV2_PATH");
  // An unset variable gives a one-byte marker, so setting or unsetting it counts as a change of
  // path.
  return p ? p : "\x01";
}

// Builds the world on first use and again when LV2_PATH has changed while no instance is alive. A
// rebuild frees the old plug-in list, so references and pointers from ListPlugIns and FindPlugIn
// hold only until then; an Instance keeps a copy of its info instead.
World& TheWorld() {
  static std::unique_ptr<World> w;
  static std::string path;
  if (!w || (PathSetting() != path && gLiveInstances == 0)) {
    w.reset();
    path = PathSetting();
    w = std::make_unique<World>();
  }
  return *w;
}

}  // namespace

// Owns one lilv instance and the memory its ports are connected to. The destructor body frees the
// instance before the member vectors go, so the plug-in never outlives its buffers.
struct Instance::Impl {
  World* w = nullptr;
  const LilvPlugin* plugin = nullptr;
  LilvInstance* instance = nullptr;
  PlugInInfo info;
  std::vector<std::vector<float>> ins, outs;
  // The plug-in holds the addresses of these elements, so the vector must not change size once the
  // ports are connected.
  std::vector<float> values;  // one per port; controls are read and written here
  std::vector<ControlInfo> controls;
  int latencyPort = -1;
  struct AtomPort {
    std::vector<uint64_t> buffer;
    bool input;
  };
  std::vector<AtomPort> atoms;
  LV2_URID sequenceType = 0, chunkType = 0;
  std::vector<float> dummy;
  double rate = 44100;
  // While a state of the older layout is restored: its values of ports in
  // fractions of the rate are multiplied up to the port's own unit.
  bool restoringFractions = false;

  Impl() { gLiveInstances++; }
  // The instance is null when instantiation failed; then only the live count is taken back.
  ~Impl() {
    gLiveInstances--;
    if (instance) {
      lilv_instance_deactivate(instance);
      lilv_instance_free(instance);
    }
  }

  // Prepares the atom headers before a run. An input becomes an empty sequence, whose size covers
  // only the body header. An output announces its room as a chunk: 1024 words * 8 - 8 header bytes
  // = 8184. The plug-in overwrites the output header with what it wrote, so this has to be
  // repeated before every run.
  void ResetAtoms() {
    for (AtomPort& a : atoms) {
      auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(a.buffer.data());
      if (a.input) {
        seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
        seq->atom.type = sequenceType;
        seq->body.unit = 0;
        seq->body.pad = 0;
      } else {
        seq->atom.size = static_cast<uint32_t>(a.buffer.size() * 8 - sizeof(LV2_Atom));
        seq->atom.type = chunkType;
      }
    }
  }

  // Called by lilv while a state is saved. Only input controls are found; for any other symbol it
  // returns null with size and type 0.
  static const void* GetValue(const char* symbol, void* user, uint32_t* size, uint32_t* type) {
    auto* self = static_cast<Impl*>(user);
    for (const ControlInfo& c : self->controls)
      if (c.symbol == symbol) {
        *size = sizeof(float);
        *type = self->w->urids.Id(LV2_ATOM__Float);
        return &self->values[c.port];
      }
    *size = *type = 0;
    return nullptr;
  }
  // Called by lilv for each port value of a preset or state. Unknown symbols and values that are
  // not floats are ignored, and nothing is clamped. While fractions are restored at 48000 Hz, a
  // port with fractionMax 0.5 turns 0.01 into 480, but a stored 440 stays 440.
  static void SetValue(const char* symbol, void* user, const void* value, uint32_t size, uint32_t type) {
    auto* self = static_cast<Impl*>(user);
    if (size != sizeof(float) || type != self->w->urids.Id(LV2_ATOM__Float)) return;
    for (const ControlInfo& c : self->controls)
      if (c.symbol == symbol) {
        float v;
        std::memcpy(&v, value, sizeof(float));
        // A value above the fraction's own maximum was already in hertz
        // (a preset's, say): only the fractions are scaled.
        if (self->restoringFractions && c.sampleRate && std::fabs(v) <= c.fractionMax)
          v = static_cast<float>(v * self->rate);
        self->values[c.port] = v;
      }
  }
};

namespace {

// A port's default as the plug-in means it, inside the port's bounds (NaN:
// no bound). Some plug-ins give the default of a port in fractions of the
// rate in hertz already (440 for 440 Hz): scaled, it would lie far beyond
// the port's maximum and the plug-in put out NaN; taken as it is, as
// lv2apply and the plug-ins' own hosts take it, it lies inside. Any other
// default outside its bounds is clamped into them, as a typed value is.
float DefaultInRange(float def, float given, float min, float max, bool ofRate) {
  auto inside = [&](float v) { return (std::isnan(min) || v >= min) && (std::isnan(max) || v <= max); };
  if (inside(def)) return def;
  // With bounds of 20 to 20000 Hz at 48000 Hz, a default given as 440 scales to 21120000, which is
  // outside; the unscaled 440 is inside and is returned.
  if (ofRate && !std::isnan(given) && inside(given)) return given;
  // Reached when neither form fits: a plain default of 5 in a port of 0 to 1 becomes 1.
  if (!std::isnan(max) && def > max) def = max;
  if (!std::isnan(min) && def < min) def = min;
  return def;
}

}  // namespace

const std::vector<PlugInInfo>& ListPlugIns() { return TheWorld().list; }

const PlugInInfo* FindPlugIn(const std::string& uri) {
  for (const PlugInInfo& p : TheWorld().list)
    if (p.uri == uri) return &p;
  return nullptr;
}

Instance::Instance(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Instance::~Instance() = default;

// Creates a running instance, or returns null with a short reason in error when the URI is not in
// the list or the plug-in refuses to start. The order matters: instantiate, connect every port,
// prepare the atom buffers, activate, then run.
std::unique_ptr<Instance> Instance::Make(const std::string& uri, double rate, std::string* error) {
  World& w = TheWorld();
  auto found = w.byUri.find(uri);
  const PlugInInfo* info = FindPlugIn(uri);
  if (found == w.byUri.end() || !info) {
    if (error) *error = "not installed";
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->w = &w;
  impl->plugin = found->second;
  impl->info = *info;
  impl->sequenceType = w.urids.Id(LV2_ATOM__Sequence);
  impl->chunkType = w.urids.Id(LV2_ATOM__Chunk);
  impl->rate = rate;
  impl->instance = lilv_plugin_instantiate(impl->plugin, rate, w.features);
  if (!impl->instance) {
    if (error) *error = "no instance";
    return nullptr;
  }
  KeepLibraryLoaded(impl->plugin);
  const LilvPlugin* p = impl->plugin;
  const uint32_t ports = lilv_plugin_get_num_ports(p);
  impl->values.assign(ports, 0.0f);
  std::vector<float> mins(ports), maxs(ports), defs(ports);
  // lilv reports a missing bound or default as NaN, which the isnan tests below rely on.
  lilv_plugin_get_port_ranges_float(p, mins.data(), maxs.data(), defs.data());
  if (lilv_plugin_has_latency(p)) impl->latencyPort = static_cast<int>(lilv_plugin_get_latency_port_index(p));
  impl->ins.reserve(2);
  impl->outs.reserve(2);
  impl->atoms.reserve(ports);
  for (uint32_t i = 0; i < ports; i++) {
    const LilvPort* port = lilv_plugin_get_port_by_index(p, i);
    const bool in = lilv_port_is_a(p, port, w.n.input);
    void* data = nullptr;
    if (lilv_port_is_a(p, port, w.n.audio)) {
      auto& list = in ? impl->ins : impl->outs;
      list.emplace_back(kMaxBlock, 0.0f);
      data = list.back().data();
    } else if (lilv_port_is_a(p, port, w.n.control)) {
      // The bounds and default of such a port are fractions of the rate;
      // the port itself takes hertz.
      const bool ofRate = lilv_port_has_property(p, port, w.n.sampleRate);
      // The fraction and the default are kept as the plug-in gave them, since the scaling below
      // overwrites both. SetValue and DefaultInRange need the unscaled numbers.
      const float fractionMax = maxs[i];
      const float given = defs[i];
      if (ofRate) {
        for (float* v : {&mins[i], &maxs[i], &defs[i]})
          if (!std::isnan(*v)) *v = static_cast<float>(*v * rate);
      }
      // Without a default the port starts at its minimum, and without that at 0.
      float def = std::isnan(defs[i]) ? (std::isnan(mins[i]) ? 0.0f : mins[i]) : defs[i];
      def = DefaultInRange(def, given, mins[i], maxs[i], ofRate);
      impl->values[i] = def;
      data = &impl->values[i];
      // Only inputs become controls. Control outputs, such as the latency port, are connected to
      // values as well but do not appear in Controls().
      if (in) {
        ControlInfo c;
        c.port = i;
        c.symbol = lilv_node_as_string(lilv_port_get_symbol(p, port));
        LilvNode* name = lilv_port_get_name(p, port);
        c.name = name ? lilv_node_as_string(name) : c.symbol;
        lilv_node_free(name);
        c.min = std::isnan(mins[i]) ? 0.0f : mins[i];
        c.max = std::isnan(maxs[i]) ? 1.0f : maxs[i];
        c.def = def;
        c.toggled = lilv_port_has_property(p, port, w.n.toggled);
        c.integer = lilv_port_has_property(p, port, w.n.integer);
        c.sampleRate = ofRate;
        c.fractionMax = std::isnan(fractionMax) ? 1.0f : fractionMax;
        if (LilvScalePoints* sp = lilv_port_get_scale_points(p, port)) {
          LILV_FOREACH(scale_points, s, sp) {
            const LilvScalePoint* point = lilv_scale_points_get(sp, s);
            c.scalePoints.emplace_back(lilv_node_as_float(lilv_scale_point_get_value(point)),
                                       lilv_node_as_string(lilv_scale_point_get_label(point)));
          }
          lilv_scale_points_free(sp);
          // Sorted by value, then by label for equal values.
          std::sort(c.scalePoints.begin(), c.scalePoints.end());
        }
        impl->controls.push_back(std::move(c));
      }
    } else if (lilv_port_is_a(p, port, w.n.atom)) {
      // 8192 bytes, held as 64-bit words because an atom sequence must start on an 8-byte
      // boundary.
      impl->atoms.push_back({std::vector<uint64_t>(8192 / 8, 0), in});
      data = impl->atoms.back().buffer.data();
    }
    // data is still null for a port of any other kind; Usable admitted those only when the
    // connection is optional.
    lilv_instance_connect_port(impl->instance, i, data);
  }
  impl->ResetAtoms();
  lilv_instance_activate(impl->instance);
  // A run of no frames settles the control outputs (the reported latency).
  lilv_instance_run(impl->instance, 0);
  return std::unique_ptr<Instance>(new Instance(std::move(impl)));
}

const PlugInInfo& Instance::Info() const { return impl_->info; }
// The index is not checked: i must be below Info().audioIns here and below audioOuts for Out. Each
// buffer holds kMaxBlock floats.
float* Instance::In(int i) { return impl_->ins[static_cast<size_t>(i)].data(); }
float* Instance::Out(int i) { return impl_->outs[static_cast<size_t>(i)].data(); }

// Processes what the caller wrote through In() and leaves the result in Out(). frames must not
// exceed kMaxBlock, the length of the buffers and the limit announced to the plug-in.
void Instance::Run(uint32_t frames) {
  if (!impl_->atoms.empty()) impl_->ResetAtoms();
  lilv_instance_run(impl_->instance, frames);
}

uint32_t Instance::Latency() const {
  if (impl_->latencyPort < 0) return 0;
  const float v = impl_->values[static_cast<size_t>(impl_->latencyPort)];
  // The plug-in reports latency as a float. NaN, negative and huge values give 0, which keeps the
  // cast within range; 63.9 gives 63.
  return v > 0 && v < 1e9f ? static_cast<uint32_t>(v) : 0;
}

const std::vector<ControlInfo>& Instance::Controls() const { return impl_->controls; }
float Instance::Control(size_t i) const { return impl_->values[impl_->controls[i].port]; }
// i counts the entries of Controls(), not ports. The value is stored unclamped, and the plug-in
// reads it at its next run.
void Instance::SetControl(size_t i, float value) { impl_->values[impl_->controls[i].port] = value; }

// Returns pairs of URI and label, sorted by label.
std::vector<std::pair<std::string, std::string>> Instance::Presets() const {
  World& w = *impl_->w;
  std::vector<std::pair<std::string, std::string>> out;
  LilvNodes* presets = lilv_plugin_get_related(impl_->plugin, w.n.preset);
  LILV_FOREACH(nodes, i, presets) {
    const LilvNode* preset = lilv_nodes_get(presets, i);
    // A preset's own data is loaded on demand, so this has to come before the label is looked up.
    // A preset without a label is shown by its URI.
    lilv_world_load_resource(w.world, preset);
    LilvNodes* labels = lilv_world_find_nodes(w.world, preset, w.n.label, nullptr);
    std::string label = labels && lilv_nodes_size(labels) ? lilv_node_as_string(lilv_nodes_get_first(labels))
                                                          : lilv_node_as_uri(preset);
    lilv_nodes_free(labels);
    out.emplace_back(lilv_node_as_uri(preset), label);
  }
  lilv_nodes_free(presets);
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  return out;
}

// Loads the preset and feeds its port values to SetValue, which takes them as they are because
// restoringFractions is off. True means that a state was found, not that it changed any control.
bool Instance::ApplyPreset(const std::string& presetUri) {
  World& w = *impl_->w;
  LilvNode* node = lilv_new_uri(w.world, presetUri.c_str());
  lilv_world_load_resource(w.world, node);
  LilvState* state = lilv_state_new_from_world(w.world, &w.urids.map, node);
  lilv_node_free(node);
  if (!state) return false;
  lilv_state_restore(state, impl_->instance, &Impl::SetValue, impl_.get(), 0, w.features);
  lilv_state_free(state);
  return true;
}

// Returns the control values and the plug-in's own state as text for RestoreState, or an empty
// string when lilv gives no state. No directories are passed, so the result is the text alone.
std::string Instance::SaveState() {
  World& w = *impl_->w;
  LilvState* state =
      lilv_state_new_from_instance(impl_->plugin, impl_->instance, &w.urids.map, nullptr, nullptr, nullptr, nullptr,
                                   &Impl::GetValue, impl_.get(), LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                                   w.features);
  if (!state) return {};
  char* text = lilv_state_to_string(w.world, &w.urids.map, &w.urids.unmap, state, "urn:tessaroven:state", nullptr);
  lilv_state_free(state);
  std::string out = text ? text : "";
  lilv_free(text);
  return out;
}

bool Instance::RestoreState(const std::string& text, bool rateFractions) {
  World& w = *impl_->w;
  LilvState* state = lilv_state_new_from_string(w.world, &w.urids.map, text.c_str());
  if (!state) return false;
  // Set only around the restore, because ApplyPreset uses the same callback and its values must
  // not be scaled.
  impl_->restoringFractions = rateFractions;
  lilv_state_restore(state, impl_->instance, &Impl::SetValue, impl_.get(), 0, w.features);
  impl_->restoringFractions = false;
  lilv_state_free(state);
  return true;
}

// Deactivating and activating again clears the plug-in's history, such as delay lines. The control
// values stay, since they live in values and the ports remain connected.
void Instance::Reset() {
  lilv_instance_deactivate(impl_->instance);
  lilv_instance_activate(impl_->instance);
}

}  // namespace lv2
