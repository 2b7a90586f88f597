#pragma once
// "KSW Temperature Diagram": a resizable tool window drawing the logged temperatures over time.
// It only draws what the GUI-free layout computes.
#include <QWidget>
#include <string_view>

#include "tools/ksw_diagram_layout.h"

class CKSWDiagram : public QWidget {
  Q_OBJECT
 public:
  explicit CKSWDiagram(QWidget* parent = nullptr);

  void ClearDiagram();
  // A reading line as the KSW page writes it; false (and nothing added) for anything else.
  bool AddReading(std::string_view line);
  const KswDiagramData& Data() const { return data_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  KswDiagramData data_;
};
