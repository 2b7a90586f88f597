#pragma once
// The view's tool windows (terminal, DES tool, edit register): top-level Qt::Tool windows that
// are created once and then shown or hidden.
#include <QWidget>

#include "app/terminal_services.h"

// What the view asks of the edit register window after every open or close.
class EditRegisterServices {
 public:
  virtual ~EditRegisterServices() = default;
  virtual void UpdateEditRegister() = 0;
};

// An empty tool window standing in for one that is not part of this build yet.
class CPlaceholderToolWindow : public QWidget {
  Q_OBJECT
 public:
  CPlaceholderToolWindow(const QString& title, QSize size, QWidget* parent);
};

// The terminal until the real one is built in: an empty window and inert terminal services.
class CPlaceholderTerminal : public CPlaceholderToolWindow, public TerminalServices {
  Q_OBJECT
 public:
  explicit CPlaceholderTerminal(QWidget* parent);
};
