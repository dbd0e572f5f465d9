#pragma once
// Installs the engine behind the project windows' play toggle and hooks
// (view/services/play.h); part of InstallEngine. ui thread.
#include "view/services/play.h"

void InstallViewPlayback();
