/*
 * Creates an empty, titled, closable tool window of the given size.
 */
#include "app/tool_windows.h"

CPlaceholderToolWindow::CPlaceholderToolWindow(const QString& title, QSize size, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(title);
  resize(size);
}
