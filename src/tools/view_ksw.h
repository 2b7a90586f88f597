#pragma once
// Page "KSW": starts and stops temperature-logger cards and reads their values into the terminal
// log and the diagram window.
#include <QPointer>

#include "tools/ksw_card.h"
#include "tools/ksw_diagram.h"
#include "widgets/property_page.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

class CViewKSW : public CPropertyPage {
  Q_OBJECT
 public:
  explicit CViewKSW(PageServices& services, QWidget* parent = nullptr);
  ~CViewKSW() override;

  void OnReaderChanged() override;
  void Serialize(CSettingsArchive& archive) override;
  void LoadFactoryDefaults() override;

  CKSWDiagram* Diagram() const { return diagram_; }
  QLineEdit* LowField() const { return low_; }
  QLineEdit* HighField() const { return high_; }
  QLineEdit* PeriodField() const { return period_; }
  QCheckBox* PeakBox() const { return peak_; }
  QPushButton* StartButton() const { return start_; }
  QPushButton* StopButton() const { return stop_; }
  QPushButton* GetTempButton() const { return getTemp_; }
  QPushButton* DiagramButton() const { return showDiagram_; }

  void OnStart();
  void OnStop();
  void OnGetTemp();
  void OnShowDiagram();

 private:
  // Hands the open reader to the card object and selects the card; logs the failure.
  bool SelectCard();
  void Log(const char* text, int colour);

  KswCard card_;
  QPointer<CKSWDiagram> diagram_;
  QLineEdit* low_ = nullptr;
  QLineEdit* high_ = nullptr;
  QLineEdit* period_ = nullptr;
  QCheckBox* peak_ = nullptr;
  QPushButton* start_ = nullptr;
  QPushButton* stop_ = nullptr;
  QPushButton* getTemp_ = nullptr;
  QPushButton* showDiagram_ = nullptr;
};
