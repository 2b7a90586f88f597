#pragma once
// Page "Firmware": loads an encrypted firmware file and writes it to the reader through its
// bootloader.
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "widgets/property_page.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class CViewFirmware : public CPropertyPage {
  Q_OBJECT
 public:
  explicit CViewFirmware(PageServices& services, QWidget* parent = nullptr);
  ~CViewFirmware() override;

  void OnReaderChanged() override;
  void Serialize(CSettingsArchive& archive) override;
  void OnSetActive() override;

  void OnLoadFirmware();
  void OnStartUpdate();

  // The file dialog, the password and the PIN questions; tests answer them instead of a user.
  // An empty path or nothing means Cancel.
  void SetFileChooser(std::function<QString()> chooser) { chooseFile_ = std::move(chooser); }
  void SetPasswordPrompt(std::function<std::optional<QString>()> prompt) { askPassword_ = std::move(prompt); }
  void SetPinPrompt(std::function<std::optional<QString>()> prompt) { askPin_ = std::move(prompt); }

  QPushButton* LoadButton() const { return load_; }
  QPushButton* StartButton() const { return start_; }
  QLineEdit* PathField() const { return path_; }
  QCheckBox* ProgramBox() const { return program_; }
  QCheckBox* EepromBox() const { return eeprom_; }
  QProgressBar* Progress() const { return progress_; }
  bool ImageLoaded() const { return imageLoaded_; }

 private:
  class UpdateHost;
  void ReleaseImage();
  void Show(const QString& text, const QString& title, bool error);
  void EnableStart();

  QPushButton* load_;
  QLineEdit* path_;
  QPushButton* start_;
  QCheckBox* program_;
  QCheckBox* eeprom_;
  QProgressBar* progress_;
  QLabel* warning_;
  QLabel* notice_;

  std::vector<uint8_t> image_;
  bool imageLoaded_ = false;
  bool resetProgressOnClose_ = true;

  std::function<QString()> chooseFile_;
  std::function<std::optional<QString>()> askPassword_;
  std::function<std::optional<QString>()> askPin_;
};
