#pragma once
// The pieces the effects' dialogs are built of alike: their buttons and
// closing row, a number field read in its range, and the Load/Save Setup
// pair over the setup files in the data folder.
#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

// A button named by its control id; Enter does not press it.
QPushButton* DialogButton(QWidget* parent, int id, const char* text);

// A labelled row of the sample list (the open projects a dialog takes its
// second sound from), added to layout; the first entry is current.
QComboBox* SampleListRow(QWidget* parent, QBoxLayout* layout, const char* label, int id,
                         const std::vector<std::string>& entries);

// A field named by its control id, placed at (x, y) in a dialog laid out
// by coordinates.
QLineEdit* PlacedField(QWidget* parent, int id, int x, int y, int w = 70);

// OK (the default) accepts, Cancel rejects, as Escape does; further buttons
// come first.
QHBoxLayout* ClosingRow(QDialog* dialog, std::initializer_list<QPushButton*> others = {});

// The focus on a field with its text selected, where the user retypes a
// value the dialog refused.
void SelectField(QLineEdit* edit);

// Whether OK reads a field: a greyed one holds nothing the user can set or
// correct (its type does not use it), so it is never refused.
bool FieldIsRead(const QLineEdit* edit);

// A field read as OK reads it: a whole number in lo..hi, else the message
// (61712 no number, 61714 the range with its bounds), the field selected and
// false. A greyed field is passed over (true, *value untouched).
bool ReadIntField(QLineEdit* edit, int32_t lo, int32_t hi, int32_t* value);
// The same for a decimal number.
bool ReadRealField(QLineEdit* edit, double lo, double hi, double* value);
// Every field that is read holds a number (whole in `ints`), or the message
// of the first that does not, that field selected, and false.
bool FieldsHoldNumbers(std::initializer_list<QLineEdit*> ints, std::initializer_list<QLineEdit*> reals);

// Load Setup (190) and Save Setup (191).
struct SetupButtons {
  QPushButton* load;
  QPushButton* save;
};
SetupButtons MakeSetupButtons(QWidget* parent);

// Load and Save ask for a setup file with the extension ext in the data
// folder (a name to save gets the extension when it has none). load reads
// the chosen file; save writes it and says whether it could, a failed write
// is said with the file's name. ready, when given, runs before Save asks and
// may refuse (a field out of its range).
void ConnectSetupButtons(QPushButton* load, QPushButton* save, const char* ext,
                         std::function<void(const std::string&)> read,
                         std::function<bool(const std::string&)> write, std::function<bool()> ready = {});
