#pragma once
// CD mastering: the CD markers of projects, the table of contents, Make CD,
// writing discs and reading them. Start reading at cd/markers.h and
// cd/toc.h; the drives are platform/cd, the windows cd/ui.
//
// Installs the CD area into the services the views, the editing area and the
// shell reach it through ("cd": the track drag, Edit > Delete's marker, the CD
// commands; "cd messages": the messages of a CD job).
void InstallCd();
