#pragma once
// An empty tool window standing in for one that is not part of the program yet.
#include <QWidget>

class CPlaceholderToolWindow : public QWidget {
  Q_OBJECT
 public:
  CPlaceholderToolWindow(const QString& title, QSize size, QWidget* parent);
};
