#pragma once
// The format dialogs as Qt windows: Save in new Format (147), Change Bit
// Resolution to (125), Import Format (156) and the two Export Format dialogs
// (157 byte order, 1537 8-bit sign). Radio groups and check boxes bound to
// the request's members in the dialogs' member order. ui thread.
#include <optional>
#include <vector>

#include "platform/ui/services.h"

class QDialog;
class QWidget;

// The members OK leaves, nothing on Cancel or for an unknown dialog.
std::optional<std::vector<int>> RunChoiceDialogWindow(QWidget* parent, const ChoiceDialogRequest& request);
