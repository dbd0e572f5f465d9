#pragma once
// The video link's windows: "AVI / MIDI Link" (dialog 135) over the rules of
// engine/video/link_dialog.h, and the media window that shows a device's
// pictures at its media clock (inside the main frame or a window of its
// own). ui thread.
#include <cstdint>
#include <string>

#include <QImage>

class QWidget;
struct ProjektInfo;

// The dialog on a project's link (null: the stand-alone one); 1 for OK with
// the edited path in `path`.
int RunAviMidiLinkWindow(QWidget* parent, ProjektInfo* projekt, int32_t rate, std::string& path);

// The media window of a device, null when it has none; the picture it shows
// now, taken afresh from the device.
QWidget* MediaWindowOf(uint32_t device);
QImage MediaWindowPicture(uint32_t device);

// Installs the dialog and the media window behind the video area's hooks.
void InstallVideoDialogs();
