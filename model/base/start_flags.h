#pragma once
// What every start of the program does to "Flags" whatever the profile
// holds; the profile loader runs it, and so does every test that means to
// see the program as it runs. ui thread.
#include "model/base/settings.h"

// The FLAGS_FORCED_ON bits set (unavailable commands greyed among them), the
// VIP record modes cleared.
void ForceStartFlags(Settings& s);
