#pragma once
// The program's one list of what it is built with: every area's Install
// function, in the order they depend on each other. The program's start
// calls it once, before anything runs; the install-list test calls it too.
// ui thread.
void InstallProgramServices();
