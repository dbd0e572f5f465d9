#pragma once
// Inside platform/audio: ALSA and JACK report what they meet while PortAudio
// probes and opens devices (on a machine without a sound card or without a
// JACK server, some sixty lines at every start) on stderr, which is the
// terminal the program was started from. Routed here, it goes to the audio
// log (AudioLogPath) instead.

// ui thread, before each Pa_Initialize. The routes stay for the life of the
// process, so that a device opened later reports to the same log. Also keeps
// JACK from starting a server of its own while PortAudio looks for one.
void RouteSoundSystemDiagnostics();
