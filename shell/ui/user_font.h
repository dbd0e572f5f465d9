#pragma once
// The program's user font: the font record of section "Font" (DisplayFont)
// as a Qt font. The record can change while the program runs (Font
// Selection), so the font is made from it at each request. ui thread.
#include <QFont>
#include <optional>

// None while no font was chosen (a record height of 0): the window then keeps
// its own font.
std::optional<QFont> UserQFont();
