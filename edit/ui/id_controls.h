#pragma once
// Controls named by their dialog ids, as the editing dialogs make them: a
// push button that is no default until asked, an edit field with its length.
// ui thread.
#include <QLineEdit>
#include <QPushButton>
#include <QString>

inline QPushButton* IdButton(QWidget* parent, int id, const char* text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::number(id));
  b->setAutoDefault(false);
  return b;
}

inline QLineEdit* IdEdit(QWidget* parent, int id, int maxLength) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::number(id));
  e->setMaxLength(maxLength);
  return e;
}
