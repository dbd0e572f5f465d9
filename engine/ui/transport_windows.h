#pragma once
// The transport area's windows: the Transport window (1554, a tool window of
// seven drawn buttons), "Play Parameter" (114, modeless), "Playback
// Capabilities" (146, modal) and the oscillograph (1679 modeless, 150 modal
// on the record input), over the rules of engine/transport/. Every control is
// named "c<id>" after its dialog id. ui thread.
class QWidget;
class QImage;
class TransportRules;
class PlayParameterRules;

// Installs the windows behind the engine's, the shell's and the views'
// services of the areas "transport", "oscillograph" and "playback caps".
void InstallTransportWindows();

// The open windows (null when none): for tests and the record dialog.
QWidget* TransportWindow();
TransportRules* TransportWindowRules();
QWidget* PlayParameterWindow();
PlayParameterRules* PlayParameterWindowRules();
QWidget* OscillographWindow();
// The oscillograph's back buffer: what the open window (modeless or modal) shows.
const QImage* OscillographPicture();

// "Playback Capabilities" of the play device, modally.
void RunPlaybackCapabilitiesDialog(QWidget* parent);
// The record dialog's "Osci/Corel": the modal oscillograph on record unit 0,
// closed afterwards.
void RunOscillographMonitor(QWidget* parent);
