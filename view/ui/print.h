#pragma once
// Printing a project window: the picture the window shows, drawn anew by the
// window's own paint and laid onto the page. ui thread.

class QWidget;
struct ProjektInfo;

// Asks for a printer in the print dialog (a user without one prints to a PDF
// file there) and prints the project's window (widget) on it, as large as
// the page takes it; Cancel prints nothing. A page that cannot be begun on
// the printer is reported. True when the window was printed.
bool PrintProjektView(ProjektInfo* projekt, QWidget* widget);
