#pragma once
// The Transport window's rules without a window: seven buttons in a row
// (to start, rewind, play backwards, stop, play, fast forward, record), their
// symbols, hit test, the actions of a press and a release, the wind that the
// held rewind and fast forward buttons run on a 10 ms timer with the view
// paging along, and the window's place in the four "TransportWindow…" keys.
// The remote wind of the control messages is remote_wind.h's. ui thread.
#include <cstdint>
#include <functional>

#include "model/store/viewrecords.h"
#include "platform/msg/msg.h"

struct ProjektInfo;

constexpr int kTransportButtons = 7;
constexpr int TB_START = 0, TB_REWIND = 1, TB_BACKWARDS = 2, TB_STOP = 3, TB_PLAY = 4, TB_FORWARD = 5,
              TB_RECORD = 6;
constexpr uint32_t IDT_TRANSPORT = 1;
constexpr uint32_t kTransportTimerMs = 10;
constexpr uint32_t kTransportButtonColor = 0xC0C0C0;

// Places the seven buttons in a client area of width x height.
void LayoutTransportButtons(HeaderButton (&buttons)[kTransportButtons], int32_t width, int32_t height);
// The button under (x, y), or -1.
int TransportHitTest(const HeaderButton (&buttons)[kTransportButtons], int32_t x, int32_t y);

// A button's symbol: up to two shapes in one colour (COLORREF).
struct TransportShape {
  enum Kind { kPolygon, kRect, kEllipse } kind = kPolygon;
  int points = 0;  // polygon corners (rect and ellipse: two, the corners)
  int32_t x[4] = {}, y[4] = {};
};
struct TransportSymbol {
  int shapes = 0;
  TransportShape shape[2];
  uint32_t color = 0;
};
TransportSymbol TransportButtonSymbol(const HeaderButton& button, int index);

// The wind step of a project's active view: twice the samples per pixel of
// the first track's active section, at least 1 (1 for a section without
// width).
double TransportWindStep(ProjektInfo* projekt);
// The active section follows the cursor (selection start) after a wind
// step: whole pages, kept inside the project; copied to all tracks and drawn.
void FollowWindCursor(ProjektInfo* projekt);

// The actions the window's buttons and the remote wind share: play (or
// play backwards; on a playing point selection the cursor goes to the render
// position), stop (a point selection moves to where play stopped), the first
// move of a wind (stop at the play position, or one step), and the end of a
// wind (playback resumes from the cursor when it ran at the start).
void TransportPlay(ProjektInfo* projekt, bool backwards);
void TransportStop(ProjektInfo* projekt);
void TransportStartWindStep(ProjektInfo* projekt, bool forwards, double step);
void TransportEndWind(ProjektInfo* projekt);

// One Transport window's buttons and wind. The owner draws: `redraw` is
// called with each button whose pressed state changed. The wind's timer runs
// on a queue window of its own.
class TransportRules {
 public:
  TransportRules();
  ~TransportRules();
  TransportRules(const TransportRules&) = delete;
  TransportRules& operator=(const TransportRules&) = delete;

  void Layout(int32_t width, int32_t height) { LayoutTransportButtons(buttons_, width, height); }
  const HeaderButton& Button(int index) const { return buttons_[index]; }
  bool IsPressed(int index) const { return (buttons_[index].hb_Flags & HB_PRESSED) != 0; }
  // Radio pressing: the button becomes pressed, every other is released.
  void ShowPressed(int index);
  void ShowPlayState(ProjektInfo* projekt);
  void ShowStopped() { ShowPressed(TB_STOP); }

  void LeftButtonDown(int32_t x, int32_t y);
  void LeftButtonUp();
  // One tick of the wind timer.
  void WindTick();
  double Step() const { return step_; }
  bool TimerRunning() const { return timerRunning_; }

  std::function<void(int button)> redraw;

 private:
  void Release(int index);
  HeaderButton buttons_[kTransportButtons] = {};
  double step_ = 1.0;
  MsgWindow timer_ = 0;
  bool timerRunning_ = false;
  bool downHit_ = false;
};

// The window's place: the stored keys on the first opening of a run, the
// place it last closed at afterwards.
struct TransportRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};
TransportRect TransportPlacement();
// Called when the window closes (and by IsTransportOpen with the store
// switch): the four keys take the rectangle, each held to 16 bits.
void StoreTransportPlacement(const TransportRect& place, bool toSettings);
