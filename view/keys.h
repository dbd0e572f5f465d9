#pragma once
// The keys of a project window, also passed on by the tool windows: the
// space bar plays and stops, the scrub key (Insert or keypad 0) scrubs while
// held, 'K' held lets markers follow dragged objects. Key flags: 0x4000 is
// the key's previous state (set on auto-repeat). ui thread.
#include <cstdint>

struct ProjektInfo;

constexpr int VK_SPACE_KEY = 0x20;
constexpr int VK_INSERT_KEY = 0x2D;
constexpr int VK_NUMPAD0_KEY = 0x60;
constexpr int VK_K_KEY = 0x4B;
constexpr uint32_t KEY_REPEAT = 0x4000;

// hasMouse and (mouseX, mouseY): where the mouse is in the project window's
// client area (section coordinates), when over it.
void ProjektKeyDown(ProjektInfo* projekt, int virtualKey, int repeat, uint32_t keyFlags, bool hasMouse,
                    int32_t mouseX, int32_t mouseY);
void ProjektKeyUp(ProjektInfo* projekt, int virtualKey, int repeat, uint32_t keyFlags);
// 'K' held down (the object drag asks).
bool KeyKHeld();
