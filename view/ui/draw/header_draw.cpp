#include <QFontInfo>
#include <QFontMetrics>
#include <algorithm>
#include <cstdio>
#include <string>

#include "model/project/mixer_marks.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "model/base/settings.h"
#include "view/headers.h"
#include "view/redraw.h"
#include "view/ui/draw/draw.h"
#include "view/ui/draw/vip_draw.h"

namespace {

// The mark of a switch the mixer holds: orange, apart from the faces.
constexpr uint32_t kMixerSetColour = 0x0080FF;

// A one-pixel 3-D frame of w × h at (x, y): top and left in the first
// colour, right and bottom in the second.
void Frame3d(QPainter& dc, const ProjektInfo* p, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t topLeft,
             uint32_t bottomRight) {
  if (w <= 0 || h <= 0) return;
  FillColorRect(p, dc, {x, y, x + w - 1, y + 1}, topLeft);
  FillColorRect(p, dc, {x, y, x + 1, y + h - 1}, topLeft);
  FillColorRect(p, dc, {x + w - 1, y, x + w, y + h}, bottomRight);
  FillColorRect(p, dc, {x, y + h - 1, x + w, y + h}, bottomRight);
}

void CentredText(QPainter& dc, const ProjektInfo* p, int32_t x, int32_t y, const char* text) {
  if (!text[0]) return;
  const int32_t width = QFontMetrics(ViewFont()).horizontalAdvance(QString::fromUtf8(text));
  if (IsVertical(p)) {
    // Centred along the screen's x, which is the section's y.
    OrientedTextOut(dc, x, y - width / 2, text, Qt::black, p);
  } else {
    OrientedTextOut(dc, x - width / 2, y, text, Qt::black, p);
  }
}

// The text centred in a button w pixels wide at (x, y), in the view's font
// or, where that is too wide for the button, in a smaller one of its face.
void FittedText(QPainter& dc, int32_t x, int32_t y, int32_t w, const char* text) {
  const QString s = QString::fromUtf8(text);
  QFont font = ViewFont();
  int pixels = QFontInfo(font).pixelSize();
  while (pixels > 6 && QFontMetrics(font).horizontalAdvance(s) > w - 6) font.setPixelSize(--pixels);
  const QFontMetrics fm(font);
  dc.save();
  dc.setFont(font);
  dc.setPen(Qt::black);
  dc.drawText(x + (w - fm.horizontalAdvance(s)) / 2, y + fm.ascent(), s);
  dc.restore();
}

}  // namespace

void DrawHeaderButton(QPainter& dc, const HeaderButton& b, const ProjektInfo* p) {
  const int32_t x = b.hb_X, y = b.hb_Y, w = b.hb_Width, h = b.hb_Height;
  if (h <= 0 && w <= 0) return;
  if (b.hb_Flags & HB_PRESSED) {
    FillColorRect(p, dc, {x + 1, y + 1, x + w, y + h}, b.hb_PressedColor);
    Frame3d(dc, p, x, y, w + 1, h + 1, 0x000000, 0xFFFFFF);
    Frame3d(dc, p, x + 1, y + 1, w - 1, h - 1, 0x808080, b.hb_PressedColor);
  } else {
    FillColorRect(p, dc, {x + 1, y + 1, x + w, y + h}, b.hb_RaisedColor);
    const int32_t outer = std::max(w + 1, 3);
    Frame3d(dc, p, x, y, outer, h + 1, 0xFFFFFF, 0x000000);
    Frame3d(dc, p, x + 1, y + 1, outer - 2, h - 1, b.hb_RaisedColor, 0x808080);
  }
  if (h > 13) {
    // A label led by spaces (the multi-card button's) was spaced to stand
    // in the button in another font; in the user's the spaces push it past
    // the button's end: its words are centred in the button, and made
    // smaller where they would not fit.
    const char* words = b.hb_Label;
    while (*words == ' ') ++words;
    if (IsVertical(p)) CentredText(dc, p, x, y + 2, b.hb_Label);
    else if (words != b.hb_Label) FittedText(dc, x, y + 1, w, words);
    else CentredText(dc, p, x + 7, y + 1, b.hb_Label);
  }
  if ((b.hb_Flags & HB_MIXERSET) && w > 6 && h > 6) FillColorRect(p, dc, {x + w - 5, y + 2, x + w - 1, y + 6}, kMixerSetColour);
}

void DrawHeaderSlider(QPainter& dc, ProjektInfo* p, HeaderSlider* s, int32_t value, int framed) {
  if (!s || s->hs_Height <= 0) return;
  const int32_t x = s->hs_X, y = s->hs_Y, w = s->hs_Width, h = s->hs_Height;
  FillColorRect(p, dc, {x - 1, y - 1, x + w + 3, y + h + 2}, TheSettings.Window);
  if (framed) {
    OrientedLine(dc, x + w + 3, y - 2, x + w + 3, y + h + 2, Qt::white, p);
    OrientedLine(dc, x + w + 3, y + h + 2, x - 2, y + h + 2, Qt::white, p);
    OrientedLine(dc, x - 2, y + h + 2, x - 2, y - 2, Qt::black, p);
    OrientedLine(dc, x - 2, y - 2, x + w + 3, y - 2, Qt::black, p);
  }
  PlaceSliderKnob(s, value);
  if (p && p->pi_Size != 0) {
    HeaderButton knob{};
    knob.hb_X = s->hs_KnobX;
    knob.hb_Width = s->hs_KnobWidth;
    knob.hb_Y = y;
    knob.hb_Height = h;
    knob.hb_RaisedColor = s->hs_Value == s->hs_Default ? 0x808080 : 0xC0C0C0;
    DrawHeaderButton(dc, knob, p);
  }
  if (!IsVertical(p)) {
    const bool knobLeft = s->hs_KnobX < x + (w - s->hs_KnobWidth) / 2;
    DrawFittedTextOnDC(p, dc, knobLeft ? x + w - 60 : x, y - 2, s->hs_Text, 60, 0x000000, false);
  }
}

void DrawTrackHeaderOn(QPainter& dc, ProjektInfo* p, SampleInfo* t, const ViewSection* s, int index) {
  if (!p || !t || !s || p->pi_Kind != PROJEKT_VIRTUAL) return;
  const uint32_t word = DrawModeWord(p);
  const HeaderButton* B = t->si_Buttons;
  if (!(word & WINFLAG_HEADERS) || B[HB_LOCK].hb_Height < 5) return;
  const bool linkedRight = (t->si_Flags & MEM_RIGHT) && (t->si_TrackFlags & TRK_LINKED);
  if (!linkedRight) {
    char number[16];
    std::snprintf(number, sizeof number, "%ld", static_cast<long>(index) + 1);
    OrientedTextOut(dc, B[HB_INFO].hb_X - 20, B[HB_INFO].hb_Y + 1, number, Qt::black, p);
    const bool pair = t->si_Flags & (MEM_LEFT | MEM_RIGHT);
    MarkMixerSwitches(t);
    for (int slot : {HB_LOCK, HB_SOLO, HB_MUTE, HB_INFO, HB_VOLUME, pair ? HB_LINK : HB_PAN, HB_RECORD})
      if (B[slot].hb_Height > 0) DrawHeaderButton(dc, B[slot], p);
  }
  int32_t nameShift = 0;
  if (word & WINFLAG_METERS) {
    if (s->vs_Height > B[HB_LOCK].hb_Height + 10) DrawTrackMeter(dc, &t->si_Meter, p);
    nameShift = 18;
  }
  if (s->vs_Height > B[HB_LOCK].hb_Height + 72 && !IsVertical(p))
    DrawFittedTextOnDC(p, dc, B[HB_INFO].hb_X - 19, t->si_PanSlider.hs_Y + nameShift, t->si_Label, 100, 0x000000,
                       false);
  FormatVolumeText(p, t);
  DrawHeaderSlider(dc, p, &t->si_VolumeSlider, t->si_Volume, 1);
  FormatPanText(p, t);
  DrawHeaderSlider(dc, p, &t->si_PanSlider, t->si_Pan, 1);
}

void DrawViewMemoryButtonsOn(QPainter& dc, ProjektInfo* p) {
  if (!p || p->pi_Kind != PROJEKT_VIRTUAL || !(DrawModeWord(p) & WINFLAG_HEADERS)) return;
  for (const HeaderButton& b : p->pi_MemoryButtons)
    if (b.hb_Height > 0) DrawHeaderButton(dc, b, p);
  if (p->pi_MultiCardButton.hb_Height > 0) DrawHeaderButton(dc, p->pi_MultiCardButton, p);
}
