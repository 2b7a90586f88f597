#pragma once
// The three connection dialogs: Open Reader manual, Select Station ID, Set Communication Timeout.
#include <QDialog>
#include <cstdint>
#include <vector>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QSlider;

// "Open Reader manual": baud rate and protocol instead of probing.
class CCommSettings : public QDialog {
  Q_OBJECT
 public:
  explicit CCommSettings(QWidget* parent = nullptr);
  // Set before exec(); read after OK. Clicking a radio button stores its value at once.
  int32_t baudRate = 9600;
  uint8_t protocol = 0;  // 0 ASCII, 1 binary

  int exec() override;
  QButtonGroup* ProtocolGroup() const { return protocolGroup_; }
  QButtonGroup* BaudGroup() const { return baudGroup_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CheckButtonsFromValues();
  QButtonGroup* protocolGroup_;
  QButtonGroup* baudGroup_;
};

// "Select Station ID": one of several readers on the line. The first byte of the list is the
// result.
class CSelectStationID : public QDialog {
  Q_OBJECT
 public:
  explicit CSelectStationID(std::vector<uint8_t> list, QWidget* parent = nullptr);
  const std::vector<uint8_t>& List() const { return list_; }
  uint8_t ChosenId() const { return list_.empty() ? 0xFF : list_[0]; }
  QComboBox* Choice() const { return choice_; }

 private:
  void OnSelectionChanged(int index);
  std::vector<uint8_t> list_;
  QComboBox* choice_;
};

// "Set Communication Timeout": 100 to 10000 ms.
class CSetTimeout : public QDialog {
  Q_OBJECT
 public:
  explicit CSetTimeout(int timeoutMs, QWidget* parent = nullptr);
  int Timeout() const { return timeout_; }
  QSlider* Slider() const { return slider_; }
  QLineEdit* Field() const { return field_; }

  void accept() override;

 private:
  void OnSliderMoved(int value);
  void OnTextEdited(const QString& text);
  int timeout_;
  QSlider* slider_;
  QLineEdit* field_;
  bool updating_ = false;
};
