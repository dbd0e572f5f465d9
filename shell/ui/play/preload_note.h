#pragma once
// The note of "Play with Preload": the buffers are queued and the devices
// paused while it shows; playback starts when the user closes it. ui thread.
class QWidget;

// "Buffers are ready, waiting for start..." with an OK button, modal.
void RunPreloadNote(QWidget* parent);

// Installs the note into the engine (RunPreloadDialog). Once, at program start.
void InstallPreloadNote();
