/*
 * The Firmware page loads an encrypted image, prepares it with the file's password, and runs the
 * update through RunFirmwareUpdate with its nested UpdateHost. OnLoadFirmware checks the file,
 * asks for the password, reads the image and derives a key for PrepareFirmware, whose frame count
 * becomes the progress range. The image stays in image_ until the next load, a failure or
 * destruction wipes it. OnStartUpdate stops polling, lets UpdateHost report progress and reopen
 * the reader, shows the result and reopens after success. OnReaderChanged ties the buttons to an
 * open reader and a loaded image, and Serialize keeps the two check boxes.
 */
#include "firmware/view_firmware.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include "app/settings_format.h"
#include "firmware/firmware_dialogs.h"
#include "firmware/firmware_update_flow.h"
#include "link/firmware_upload.h"
#include "widgets/wait_cursor.h"

namespace {

const QString kWarning = QStringLiteral(
    "W A R N I N G:\n"
    "\n"
    "Updating the firmware overwrites the old firmware.\n"
    "It is NOT possible to make a backup!\n"
    "\n"
    "If \"Write EEPROM Data\" is selected the reader is set to factory default settings.\n"
    "\n"
    "Do not interrupt the update process!");

const QString kNotice = QStringLiteral(
    "Load the encrypted firmware file (.efw) and enter its password, then press Start Update. "
    "A reader running its application firmware asks for the PIN code of its bootloader first. "
    "The progress bar shows the frames the bootloader has accepted.");

// Shows an arrow while a dialog waits for the user, even under the wait cursor.
template <typename Fn>
auto WithArrowCursor(Fn fn) {
  // Override cursors stack, so pushing an arrow and popping it afterwards brings back the wait
  // cursor beneath.
  QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
  auto result = fn();
  QGuiApplication::restoreOverrideCursor();
  return result;
}

}  // namespace

// The page's side of one update run.
class CViewFirmware::UpdateHost : public FirmwareUpdateHost {
 public:
  // Holds a reference to the page; it is created only for the span of one RunFirmwareUpdate call
  // in OnStartUpdate.
  explicit UpdateHost(CViewFirmware& page) : page_(page) {}
  CReaderDevice* Device() override { return page_.Services().Device(); }
  CReaderPort* Port() override { return page_.Services().Port(); }
  bool AsciiMode() override { return page_.Services().AsciiMode(); }
  std::optional<std::string> AskPin() override {
    // The PIN dialog gets an arrow cursor although the update runs under a wait cursor.
    const std::optional<QString> pin = WithArrowCursor([this] { return page_.askPin_(); });
    if (!pin) return std::nullopt;
    return pin->toLatin1().toStdString();
  }
  void CloseReader() override {
    // Toggles only when needed, so a reader that is already closed stays as it is.
    if (page_.Services().ReaderOpen()) page_.Services().ToggleReader(false);
  }
  void OpenReader() override {
    if (!page_.Services().ReaderOpen()) page_.Services().ToggleReader(true);
    // The open/close flow restarts the poll timer; nothing else may read the port now.
    page_.Services().StopPolling();
  }
  void Sleep(int ms) override { QThread::msleep(static_cast<unsigned long>(ms)); }
  void Progress(int frames) override {
    // repaint paints at once. The run blocks the event loop, so a queued update() would not show
    // until the run ends.
    page_.progress_->setValue(frames);
    page_.repaint();
  }
  void ReopeningReader(bool active) override {
    // While the update reopens the reader, OnReaderChanged keeps the progress value. Once the
    // reopen is done, Start is switched off again because the run is still going, and
    // OnStartUpdate's EnableStart decides afterwards.
    page_.resetProgressOnClose_ = !active;
    if (!active) page_.start_->setEnabled(false);
  }

 private:
  CViewFirmware& page_;
};

CViewFirmware::CViewFirmware(PageServices& services, QWidget* parent)
    : CPropertyPage(services, QStringLiteral("Firmware"), parent) {
  load_ = new QPushButton(QStringLiteral("Load Firmware"), this);
  load_->setToolTip(QStringLiteral("Load an encrypted firmware file."));
  path_ = new QLineEdit(this);
  path_->setEnabled(false);
  start_ = new QPushButton(QStringLiteral("Start Update"), this);
  start_->setToolTip(QStringLiteral("Start firmware update with loaded firmware file."));
  program_ = new QCheckBox(QStringLiteral("Write &Program Memory"), this);
  program_->setToolTip(QStringLiteral("Enable/Disable update of program memory."));
  program_->setChecked(true);
  // Program memory stays checked and cannot be changed by the user, though Serialize can still set
  // it from settings.
  program_->setEnabled(false);
  eeprom_ = new QCheckBox(QStringLiteral("Write &EEPROM Data (Register values are set to default!)"), this);
  eeprom_->setToolTip(
      QStringLiteral("Enable/Disable update of EEPROM data. ATTENTION: register values are set to default."));
  progress_ = new QProgressBar(this);
  // A placeholder range; a loaded image replaces it with its frame count.
  progress_->setRange(0, 100);
  progress_->setValue(0);
  progress_->setTextVisible(false);
  warning_ = new QLabel(kWarning, this);
  // The object name lets a style sheet pick out this label.
  warning_->setObjectName(QStringLiteral("warning"));
  notice_ = new QLabel(kNotice, this);
  notice_->setWordWrap(true);
  // Load, Start and the EEPROM box stay off until OnReaderChanged sees an open reader.
  load_->setEnabled(false);
  start_->setEnabled(false);
  eeprom_->setEnabled(false);

  auto* file = new QGroupBox(QStringLiteral("Firmware file"), this);
  auto* fileGrid = new QGridLayout(file);
  fileGrid->addWidget(load_, 0, 0);
  fileGrid->addWidget(path_, 0, 1);
  fileGrid->addWidget(start_, 1, 0);
  fileGrid->addWidget(program_, 1, 1);
  fileGrid->addWidget(eeprom_, 2, 1);
  fileGrid->addWidget(progress_, 3, 0, 1, 2);
  fileGrid->setColumnStretch(1, 1);
  // Both buttons take the wider one's width so they line up in the grid's first column.
  const int buttonWidth = qMax(load_->sizeHint().width(), start_->sizeHint().width());
  load_->setMinimumWidth(buttonWidth);
  start_->setMinimumWidth(buttonWidth);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(file);
  layout->addSpacing(6);
  layout->addWidget(warning_);
  layout->addSpacing(12);
  layout->addWidget(notice_);
  layout->addStretch(1);

  connect(load_, &QPushButton::clicked, this, &CViewFirmware::OnLoadFirmware);
  connect(start_, &QPushButton::clicked, this, &CViewFirmware::OnStartUpdate);

  chooseFile_ = [this] {
    return QFileDialog::getOpenFileName(this, QString(), QString(),
                                        QStringLiteral("Encrypted Firmware Files (*.efw);;All Files (*.*)"));
  };
  askPassword_ = [this]() -> std::optional<QString> {
    CPassword dialog(this);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Password();
  };
  askPin_ = [this]() -> std::optional<QString> {
    CPINCode dialog(this);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Pin();
  };
}

// Destruction wipes the image the same way every other release does.
CViewFirmware::~CViewFirmware() { ReleaseImage(); }

void CViewFirmware::ReleaseImage() {
  // ForgetFirmware comes first, then the bytes are zeroed and shrink_to_fit asks for the storage
  // back. imageLoaded_ becomes false so EnableStart keeps Start off.
  ForgetFirmware();
  SecureClear(image_.data(), image_.size());
  image_.clear();
  image_.shrink_to_fit();
  imageLoaded_ = false;
}

void CViewFirmware::Show(const QString& text, const QString& title, bool error) {
  MessageRequest request;
  request.text = text;
  request.title = title;
  request.icon = error ? QMessageBox::Critical : QMessageBox::Information;
  Services().Message(request);
}

void CViewFirmware::EnableStart() {
  // Start and the EEPROM box need both a prepared image and an open reader.
  const bool on = imageLoaded_ && Services().ReaderOpen();
  start_->setEnabled(on);
  eeprom_->setEnabled(on);
}

void CViewFirmware::OnLoadFirmware() {
  QString path = chooseFile_();
  // An empty path means the file dialog was cancelled; the current image is kept.
  if (path.isEmpty()) return;

  WaitCursor wait;
  // The previous image is wiped before the new file is checked, so any failure below leaves no
  // image loaded.
  ReleaseImage();
  start_->setEnabled(false);
  path_->setText(path);
  path_->setCursorPosition(static_cast<int>(path.size()));

  auto fail = [&](LoadProblem problem) {
    const UpdateMessage m = LoadMessage(problem);
    path_->clear();
    // The arrow is pushed over the wait cursor only while the message box waits.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    Show(QString::fromStdString(m.text), QString::fromStdString(m.title), true);
    QGuiApplication::restoreOverrideCursor();
  };
  const QFileInfo info(path);
  // Checked in order: a missing path, then something that is not a file, then an oversized file.
  if (!info.exists()) return fail(LoadProblem::CannotOpen);
  if (!info.isFile()) return fail(LoadProblem::NotAFile);
  // Refused before anything is read: a firmware image is a few hundred kilobytes.
  if (info.size() > kMaxFirmwareFileBytes) return fail(LoadProblem::TooLarge);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return fail(LoadProblem::CannotOpen);

  std::optional<QString> password = WithArrowCursor([this] { return askPassword_(); });
  // A cancelled password leaves no image loaded, since ReleaseImage already ran.
  if (!password) {
    path_->clear();
    return;
  }

  image_.resize(static_cast<size_t>(file.size()));
  // An empty file is not read, and got stays 0 to match the empty image. A short read fails as
  // CannotOpen after the password and image are wiped.
  const qint64 got = image_.empty() ? 0 : file.read(reinterpret_cast<char*>(image_.data()), file.size());
  file.close();
  if (got != static_cast<qint64>(image_.size())) {
    WipeString(*password);
    ReleaseImage();
    return fail(LoadProblem::CannotOpen);
  }
  // The option bits come from the boxes at load time. Ticking a box after loading does not change
  // what PrepareFirmware was given until the file is loaded again.
  const uint8_t options = static_cast<uint8_t>((eeprom_->isChecked() ? kFirmwareOptionEeprom : 0) |
                                               (program_->isChecked() ? kFirmwareOptionProgram : 0));
  // The password passes through the QString, its Latin-1 bytes and the key, and each is wiped once
  // the next one has been made or used.
  QByteArray bytes = password->toLatin1();
  WipeString(*password);
  FirmwareKey key = FirmwareKeyFromPassword(std::span<const char>(bytes.constData(), static_cast<size_t>(bytes.size())));
  SecureClear(bytes.data(), static_cast<size_t>(bytes.size()));
  // A positive result is the frame count. Zero or a negative value is turned into a message by
  // PrepareProblem.
  const int32_t frames = PrepareFirmware(Services().Device(), key, image_, options);
  SecureClear(key.data(), key.size());
  if (frames <= 0) {
    ReleaseImage();
    return fail(PrepareProblem(frames));
  }
  // With 120 frames the bar runs from 0 to 120, one step for each frame the bootloader takes.
  progress_->setRange(0, frames);
  progress_->setValue(0);
  imageLoaded_ = true;
  EnableStart();
}

void CViewFirmware::OnStartUpdate() {
  const QString title = QStringLiteral("Firmware update");
  // With both boxes clear nothing would be sent. This happens only when loaded settings unchecked
  // program memory.
  if (!program_->isChecked() && !eeprom_->isChecked()) {
    Show(QStringLiteral("Nothing to update!"), title, false);
    return;
  }
  MessageRequest question;
  question.text = QStringLiteral("Do you really want to update the firmware?");
  question.title = title;
  question.icon = QMessageBox::Question;
  question.buttons = QMessageBox::Yes | QMessageBox::No;
  // No is the default, so Enter declines.
  question.defaultButton = QMessageBox::No;
  if (Services().Message(question) != QMessageBox::Yes) return;

  UpdateResult result;
  {
    // The wait cursor lasts only for the run and is gone before the result message appears.
    WaitCursor wait;
    // Polling stops so that nothing else reads the port between frames. UpdateHost::OpenReader
    // stops it again after its reopen.
    Services().StopPolling();
    progress_->setValue(0);
    start_->setEnabled(false);
    UpdateHost host(*this);
    result = RunFirmwareUpdate(host);
  }
  const UpdateMessage message = MessageFor(result);
  if (!message.text.empty()) {
    Show(QString::fromStdString(message.text), QString::fromStdString(message.title), message.error);
  }
  EnableStart();
  if (result.outcome == UpdateOutcome::Complete) {
    // Close and open again so that the new firmware is identified.
    if (Services().ReaderOpen()) Services().ToggleReader(false);
    Services().ToggleReader(true);
  }
  // Polling resumes after every outcome, success or not.
  Services().StartPolling();
}

void CViewFirmware::OnReaderChanged() {
  if (Services().ReaderOpen()) {
    load_->setEnabled(true);
    EnableStart();
  } else {
    load_->setEnabled(false);
    start_->setEnabled(false);
    eeprom_->setEnabled(false);
    // The progress value is reset only on a close that is not the update's own reopen.
    if (resetProgressOnClose_) progress_->setValue(0);
  }
}

void CViewFirmware::OnSetActive() { ApplyButtonFollowsPending(); }

void CViewFirmware::Serialize(CSettingsArchive& archive) {
  if (archive.IsStoring()) {
    // Stored as 0 or 1 in section "Firmware". On loading, a missing section or key leaves its box
    // unchanged.
    archive.WriteString(settings::SectionWriter("Firmware")
                            .Int("WriteProgramMemory", program_->isChecked() ? 1 : 0)
                            .Int("WriteEEPROM", eeprom_->isChecked() ? 1 : 0)
                            .Finish());
    return;
  }
  const std::optional<settings::Section> section = archive.ReadSection("Firmware");
  if (!section) return;
  int value = 0;
  if (section->Int("WriteProgramMemory", value)) program_->setChecked(value != 0);
  if (section->Int("WriteEEPROM", value)) eeprom_->setChecked(value != 0);
}
