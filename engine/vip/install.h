#pragma once
// Installs the VIP renderer into the play engine (EngineVipPlay) and the
// model's rendering of a VIP into a wave file (ModelVipRender).
void InstallVipPlay();
