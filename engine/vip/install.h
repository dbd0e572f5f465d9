#pragma once
// Installs the VIP renderer into the play engine (EngineVipPlay).
void InstallVipPlay();
