#pragma once
// View > Units of Measurement of a project window. ui thread.
struct ProjektInfo;

// Code 3, 4 or 5: the SMPTE unit, and SmpteFrameRate 24, 25 or 30; any other
// code is the unit itself. Then the project is redrawn when it shows the grid
// (the grid follows the unit), else only its selection line is rewritten.
// (The model's SetUnitOfMeasurement comes here.)
void ShellSetUnitOfMeasurement(ProjektInfo* projekt, int code);

class CommandTable;
// The seven unit items of the View menu, each checked while the project
// shows its unit (the SMPTE items also by the frame rate).
void FillUnitCommands(ProjektInfo* projekt, CommandTable& table);
