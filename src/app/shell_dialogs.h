/*
 * Declares the PC/SC driver dialog and the About box. The driver dialog exposes its two labels and
 * its toggle button so that callers can read or press them. A driver control can be passed in to
 * stand in for the system's.
 */
#pragma once
// PC/SC Driver Information and the About box.
#include <QDialog>
#include <memory>

#include "app/pcsc_driver.h"

class QLabel;
class QPushButton;

class CPCSCDriverInfo : public QDialog {
  Q_OBJECT
 public:
  // Without a control the system's driver control is used.
  explicit CPCSCDriverInfo(std::unique_ptr<PcscDriverControl> control = nullptr, QWidget* parent = nullptr);
  ~CPCSCDriverInfo() override;

  QLabel* StatusLabel() const { return status_; }
  QLabel* VersionLabel() const { return version_; }
  QPushButton* ToggleButton() const { return toggle_; }

 private:
  void Refresh();
  void OnToggle();

  // Declared before info_, which refers to it, so the control is built first and destroyed last.
  std::unique_ptr<PcscDriverControl> control_;
  std::unique_ptr<PcscDriverInfo> info_;
  QLabel* status_;
  QLabel* version_;
  QPushButton* toggle_;
};

class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
  QString Text() const;

 private:
  QLabel* text_;
};
