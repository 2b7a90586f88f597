/*
 * Builds the "Scanning" window: one monospace list that other code fills through Append, which
 * keeps the newest line in view, and reads back through Entries. A double click on any item
 * empties it.
 */
#include "bench/frm_inventory.h"

#include <QVBoxLayout>

namespace vireo {

frmInventory::frmInventory(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QStringLiteral("Scanning"));
  List = new QListWidget;
  List->setFont(QFont(QStringLiteral("Monospace")));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(List);
  resize(300, 480);
  connect(List, &QListWidget::itemDoubleClicked, this, [this] { Clear(); });
}

void frmInventory::Append(const QString& text) {
  List->addItem(text);
  List->scrollToBottom();
}

QStringList frmInventory::Entries() const {
  QStringList out;
  for (int i = 0; i < List->count(); ++i) out << List->item(i)->text();
  return out;
}

}  // namespace vireo
