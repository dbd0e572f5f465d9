/* The LV2 plug-ins the host's tests run: small, exact, and each showing one
   thing the host must cope with (a stereo pair, reported latency, state of
   its own, a refused instance, a crash in run, a run that waits). */
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define URI_BASE "http://tessaroven.test/plugins/"
#define DELAY_FRAMES 64

typedef struct {
  const float* ports_c[2];
  float* latency;
  const float* in[2];
  float* out[2];
  float line[DELAY_FRAMES];
  unsigned at;
  float scale;
  LV2_URID scale_key;
  LV2_URID float_type;
} Plug;

static LV2_Handle make(const LV2_Descriptor* d, double rate, const char* path, const LV2_Feature* const* f) {
  (void)d; (void)rate; (void)path;
  Plug* p = (Plug*)calloc(1, sizeof(Plug));
  p->scale = 1.0f;
  for (int i = 0; f && f[i]; i++)
    if (!strcmp(f[i]->URI, LV2_URID__map)) {
      LV2_URID_Map* m = (LV2_URID_Map*)f[i]->data;
      p->scale_key = m->map(m->handle, URI_BASE "stateful#scale");
      p->float_type = m->map(m->handle, "http://lv2plug.in/ns/ext/atom#Float");
    }
  return p;
}

static LV2_Handle make_stateful(const LV2_Descriptor* d, double rate, const char* path,
                                const LV2_Feature* const* f) {
  Plug* p = (Plug*)make(d, rate, path, f);
  if (!p->scale_key) {
    free(p);
    return NULL;
  }
  return p;
}

static LV2_Handle make_none(const LV2_Descriptor* d, double rate, const char* path, const LV2_Feature* const* f) {
  (void)d; (void)rate; (void)path; (void)f;
  return NULL;
}

static void cleanup(LV2_Handle h) { free(h); }
static void activate(LV2_Handle h) {
  Plug* p = (Plug*)h;
  memset(p->line, 0, sizeof p->line);
  p->at = 0;
}

/* gain: 0 gain, 1 in, 2 out */
static void connect_gain(LV2_Handle h, uint32_t port, void* data) {
  Plug* p = (Plug*)h;
  if (port == 0) p->ports_c[0] = (const float*)data;
  if (port == 1) p->in[0] = (const float*)data;
  if (port == 2) p->out[0] = (float*)data;
}
static void run_gain(LV2_Handle h, uint32_t n) {
  Plug* p = (Plug*)h;
  const float g = *p->ports_c[0];
  for (uint32_t i = 0; i < n; i++) p->out[0][i] = p->in[0][i] * g;
}

/* stereo: 0 mix, 1 swap, 2/3 in, 4/5 out */
static void connect_stereo(LV2_Handle h, uint32_t port, void* data) {
  Plug* p = (Plug*)h;
  if (port < 2) p->ports_c[port] = (const float*)data;
  else if (port < 4) p->in[port - 2] = (const float*)data;
  else if (port < 6) p->out[port - 4] = (float*)data;
}
static void run_stereo(LV2_Handle h, uint32_t n) {
  Plug* p = (Plug*)h;
  const float mix = *p->ports_c[0];
  const int swap = *p->ports_c[1] > 0.5f;
  for (uint32_t i = 0; i < n; i++) {
    const float l = p->in[0][i], r = p->in[1][i];
    const float a = l + mix * r, b = r + mix * l;
    p->out[0][i] = swap ? b : a;
    p->out[1][i] = swap ? a : b;
  }
}

/* delay: 0 atom in, 1 latency out, 2 in, 3 out */
static void connect_delay(LV2_Handle h, uint32_t port, void* data) {
  Plug* p = (Plug*)h;
  if (port == 1) p->latency = (float*)data;
  if (port == 2) p->in[0] = (const float*)data;
  if (port == 3) p->out[0] = (float*)data;
}
static void run_delay(LV2_Handle h, uint32_t n) {
  Plug* p = (Plug*)h;
  for (uint32_t i = 0; i < n; i++) {
    const float x = p->in[0][i];
    p->out[0][i] = p->line[p->at];
    p->line[p->at] = x;
    p->at = (p->at + 1) % DELAY_FRAMES;
  }
  if (p->latency) *p->latency = DELAY_FRAMES;
}

/* stateful: 0 set, 1 in, 2 out; a set above 0 latches the scale. */
static void run_stateful(LV2_Handle h, uint32_t n) {
  Plug* p = (Plug*)h;
  if (*p->ports_c[0] > 0.0f) p->scale = *p->ports_c[0];
  for (uint32_t i = 0; i < n; i++) p->out[0][i] = p->in[0][i] * p->scale;
}
static LV2_State_Status save(LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle sh, uint32_t flags,
                             const LV2_Feature* const* f) {
  (void)flags; (void)f;
  Plug* p = (Plug*)h;
  return store(sh, p->scale_key, &p->scale, sizeof p->scale, p->float_type,
               LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}
static LV2_State_Status restore(LV2_Handle h, LV2_State_Retrieve_Function get, LV2_State_Handle sh,
                                uint32_t flags, const LV2_Feature* const* f) {
  (void)flags; (void)f;
  Plug* p = (Plug*)h;
  size_t size = 0;
  uint32_t type = 0, vflags = 0;
  const void* v = get(sh, p->scale_key, &size, &type, &vflags);
  if (!v || size != sizeof(float) || type != p->float_type) return LV2_STATE_ERR_NO_PROPERTY;
  memcpy(&p->scale, v, sizeof(float));
  return LV2_STATE_SUCCESS;
}
static const void* extension_stateful(const char* uri) {
  static const LV2_State_Interface state = {save, restore};
  return strcmp(uri, LV2_STATE__interface) ? NULL : &state;
}

/* spread: 0 in, 1/2 out; right is the left inverted. */
static void connect_spread(LV2_Handle h, uint32_t port, void* data) {
  Plug* p = (Plug*)h;
  if (port == 0) p->in[0] = (const float*)data;
  if (port == 1 || port == 2) p->out[port - 1] = (float*)data;
}
static void run_spread(LV2_Handle h, uint32_t n) {
  Plug* p = (Plug*)h;
  for (uint32_t i = 0; i < n; i++) {
    p->out[0][i] = p->in[0][i];
    p->out[1][i] = -p->in[0][i];
  }
}

/* many: 0..19 controls, 20 in, 21 out; out = in x control 0. */
static void connect_many(LV2_Handle h, uint32_t port, void* data) {
  Plug* p = (Plug*)h;
  if (port == 0) p->ports_c[0] = (const float*)data;
  if (port == 20) p->in[0] = (const float*)data;
  if (port == 21) p->out[0] = (float*)data;
}

/* tuned: 0 freq (a fraction of the rate, its default given in hertz as
   some plug-ins give it), 1 level (its default above its maximum), 2 in,
   3 out; out = in x level x 440 / freq, so its defaults, taken as a host
   should, double the input. */
static void connect_tuned(LV2_Handle h, uint32_t port, void* data) {
  Plug* p = (Plug*)h;
  if (port < 2) p->ports_c[port] = (const float*)data;
  if (port == 2) p->in[0] = (const float*)data;
  if (port == 3) p->out[0] = (float*)data;
}
static void run_tuned(LV2_Handle h, uint32_t n) {
  Plug* p = (Plug*)h;
  const float g = *p->ports_c[1] * 440.0f / *p->ports_c[0];
  for (uint32_t i = 0; i < n; i++) p->out[0][i] = p->in[0][i] * g;
}

/* crash: 0 in, 1 out */
static void connect_plain(LV2_Handle h, uint32_t port, void* data) {
  Plug* p = (Plug*)h;
  if (port == 0) p->in[0] = (const float*)data;
  if (port == 1) p->out[0] = (float*)data;
}
static void run_crash(LV2_Handle h, uint32_t n) {
  (void)h; (void)n;
  volatile int* nowhere = NULL;
  *nowhere = 1;
}
/* block: as crash, but its run waits until the file named by
   TESS_TEST_RELEASE exists (for ever without it), then passes its input */
static void run_block(LV2_Handle h, uint32_t n) {
  const char* release = getenv("TESS_TEST_RELEASE");
  while (!release || access(release, F_OK) != 0) usleep(1000);
  Plug* p = (Plug*)h;
  memcpy(p->out[0], p->in[0], n * sizeof(float));
}
static void run_plain(LV2_Handle h, uint32_t n) {
  Plug* p = (Plug*)h;
  memcpy(p->out[0], p->in[0], n * sizeof(float));
}

static const void* no_extension(const char* uri) { (void)uri; return NULL; }

static const LV2_Descriptor descriptors[] = {
    {URI_BASE "gain", make, connect_gain, activate, run_gain, NULL, cleanup, no_extension},
    {URI_BASE "stereo", make, connect_stereo, activate, run_stereo, NULL, cleanup, no_extension},
    {URI_BASE "delay", make, connect_delay, activate, run_delay, NULL, cleanup, no_extension},
    {URI_BASE "stateful", make_stateful, connect_gain, activate, run_stateful, NULL, cleanup, extension_stateful},
    {URI_BASE "failinst", make_none, connect_plain, activate, run_plain, NULL, cleanup, no_extension},
    {URI_BASE "crash", make, connect_plain, activate, run_crash, NULL, cleanup, no_extension},
    {URI_BASE "block", make, connect_plain, activate, run_block, NULL, cleanup, no_extension},
    {URI_BASE "spread", make, connect_spread, activate, run_spread, NULL, cleanup, no_extension},
    {URI_BASE "many", make, connect_many, activate, run_gain, NULL, cleanup, no_extension},
    {URI_BASE "twin", make, connect_gain, activate, run_gain, NULL, cleanup, no_extension},
    {URI_BASE "tuned", make, connect_tuned, activate, run_tuned, NULL, cleanup, no_extension},
};

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
  return index < sizeof descriptors / sizeof descriptors[0] ? &descriptors[index] : NULL;
}
