#pragma once
// What the transport area's window files share among themselves. ui thread.
#include <cstdint>

class QImage;
class QKeyEvent;
class QWidget;
struct ProjektInfo;

// The main frame (the tool windows' parent), or null.
QWidget* FrameWindow();
// The virtual-key code of a key event as the project windows take keys.
uint16_t TransportVirtualKey(const QKeyEvent* e);
bool IsProjektPlayingNow(ProjektInfo* projekt);

void OpenTransportWindowNow();
int IsTransportOpenNow(int store);
const QImage* TransportPicture();
void OpenPlayParameterWindow();
void OpenOscillographWindowNow();
void DrawOscillographFeed(const int16_t* data, int32_t frames);
// The shown oscillograph (either form) painted afresh in the settings' colours.
void RepaintOscillographNow();
void ShowPlayRateInWindow(ProjektInfo* projekt);
