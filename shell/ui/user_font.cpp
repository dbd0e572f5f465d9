#include "shell/ui/user_font.h"

#include <algorithm>
#include <cstdlib>

#include "model/base/settings.h"
#include "shell/settings_profile.h"

std::optional<QFont> UserQFont() {
  const FontRecord& r = DisplayFont;
  if (r.Height == 0) return std::nullopt;
  QFont font(QString::fromStdString(r.FaceName));
  // The record's height is in pixels, negative for the character height;
  // held to the loaded bounds for a record set any other way.
  font.setPixelSize(std::clamp(r.Height < 0 ? -int64_t{r.Height} : int64_t{r.Height}, int64_t{1},
                               int64_t{kMaxFontHeight}));
  if (r.Weight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp(r.Weight, 100, 900)));
  font.setItalic(r.Italic != 0);
  font.setUnderline(r.Underline != 0);
  return font;
}
