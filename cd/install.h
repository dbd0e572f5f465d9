#pragma once
// Installs the CD area into the services the views, the editing area and the
// shell reach it through ("cd": the track drag, Edit > Delete's marker, the CD
// commands; "cd messages": the messages of a CD job).
void InstallCd();
