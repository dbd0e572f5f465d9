// The leaks the leak check forgives, in every test program (linked with the
// test home into each, and into the fuzz harnesses) and so in every phase and
// in the children a test starts from its own binary. Only memory that a
// system library keeps until the process ends: fontconfig's configuration
// (FcInitLoadConfigAndFonts, more of it when HOME is long), ALSA's and
// PortAudio's device tables, and the filter stages the installed swh LV2
// plug-ins allocate when instantiated and never free in their cleanup. Never
// a library of ours: a leak there is a fault to mend.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libasound.so\n"
         "leak:libportaudio.so\n"
         "leak:swh.lv2/plugin-linux.so\n";
}
