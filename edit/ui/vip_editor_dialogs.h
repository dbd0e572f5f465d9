#pragma once
// Installs the windows over VIP objects for the editing commands
// (edit/services/vip_editors.h) and "Setup for new VIP" for the New VIP
// command (view/services/new_vip_dialog.h). Once, at program start.
void InstallVipEditorDialogs();
