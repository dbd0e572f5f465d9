#include "shell/ui/user_font.h"

#include <algorithm>
#include <cstdlib>

#include "model/base/settings.h"

std::optional<QFont> UserQFont() {
  const FontRecord& r = DisplayFont;
  if (r.Height == 0) return std::nullopt;
  QFont font(QString::fromStdString(r.FaceName));
  // The record's height is in pixels, negative for the character height.
  font.setPixelSize(std::abs(r.Height));
  if (r.Weight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp(r.Weight, 100, 900)));
  font.setItalic(r.Italic != 0);
  font.setUnderline(r.Underline != 0);
  return font;
}
