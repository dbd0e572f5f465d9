#pragma once
// Installs the effects' dialogs into the services the effects and the
// editing commands reach them through (effects/services/dialogs.h,
// edit/services/sample_dialogs.h). Once, at program start.
void InstallEffectDialogs();
