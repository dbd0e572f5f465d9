#pragma once
// The program's own question dialogs, whose buttons carry captions of the
// caller's choice: CMsgDialog with two buttons (OK, Cancel), CMsgIgnoreDialog
// with three (OK, Ignore, Cancel from left to right). exec() gives the button
// id: 1 OK, 2 Cancel (also Escape and closing the window), 5 Ignore. ui thread.
#include <QDialog>

class QLabel;
class QPushButton;

// The width a box needs so that the window manager shows its title whole
// beside its icon and buttons, however short the box's text.
int TitleRoom(const QWidget* box);

class CMsgDialog : public QDialog {
  Q_OBJECT
 public:
  CMsgDialog(const QString& text, const QString& first, const QString& second,
             QWidget* parent = nullptr);
  QPushButton* Button(int id) const;
  QLabel* TextLabel() const { return text_; }

 public slots:
  void reject() override { done(2); }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  QLabel* text_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

class CMsgIgnoreDialog : public QDialog {
  Q_OBJECT
 public:
  // The captions follow the button ids 1, 2, 5, not their order on screen.
  CMsgIgnoreDialog(const QString& text, const QString& okCaption, const QString& cancelCaption,
                   const QString& ignoreCaption, QWidget* parent = nullptr);
  QPushButton* Button(int id) const;
  QLabel* TextLabel() const { return text_; }

 public slots:
  void reject() override { done(2); }

 private:
  QLabel* text_;
  QPushButton* ok_;
  QPushButton* ignore_;
  QPushButton* cancel_;
};
