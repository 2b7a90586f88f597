#include "app/tool_windows.h"

CPlaceholderToolWindow::CPlaceholderToolWindow(const QString& title, QSize size, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(title);
  resize(size);
}

CPlaceholderTerminal::CPlaceholderTerminal(QWidget* parent)
    : CPlaceholderToolWindow(QStringLiteral("Terminal"), QSize(330, 520), parent) {}
