#pragma once
// The results window of a CD write as the CD area reaches it: the program's
// results window made over the active window, each message of the write
// added to it, and the window closed at the end. ui thread.
void InstallCdResultsWindow();
