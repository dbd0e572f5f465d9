#pragma once
// The mixer: the channel strips a VIP's tracks play through, the fader law,
// the automation curves and the console's rules without a window. Start
// reading at mixer/strips.h, then mixer/automation.h; the window is mixer/ui,
// the curves' drawing mixer/ui/draw.
//
// Installs the mixer: what the model asks of the mix records' buffers and
// of the automation curves. Called once at start by the program and by test
// fixtures that want the real implementations. ui thread.
void InstallMixer();
