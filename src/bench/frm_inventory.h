#pragma once
// "Scanning": the list of tag identifiers, block contents and answers; a double click empties it.
#include <QListWidget>
#include <QWidget>

namespace vireo {

class frmInventory : public QWidget {
  Q_OBJECT
 public:
  explicit frmInventory(QWidget* parent = nullptr);
  void Append(const QString& text);
  void Clear() { List->clear(); }
  QStringList Entries() const;
  QListWidget* List;
};

}  // namespace vireo
