#pragma once
// "Test Vireo": the bench program's main form. Its handlers validate the fields, call the reader
// commands and show each result code in "Esito"; answers come back through callbacks, so the
// form stays usable while an exchange or an inventory loop runs.
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "bench/cls_lettori.h"
#include "bench/frm_inventory.h"
#include "bench/inventory_loop.h"
#include "bench/mon_com.h"
#include "bench/vireo_logic.h"

namespace vireo {

class frmMain : public QWidget {
  Q_OBJECT
 public:
  // `programDir` is where a shipped Seriale.cfg may be found.
  explicit frmMain(QString programDir = {}, QWidget* parent = nullptr);
  ~frmMain() override;

  // Start-up: settings file, port, list window, asynchronous reception.
  void Form_Load();

  // Message boxes go here when set (tests); otherwise a plain message box.
  std::function<void(const QString&)> messageHook;

  // Handlers that are not a button.
  void TxtNumCom_LostFocus();

  clsLettori& Lettori() { return *lettori_; }
  MonCom* Monitor() { return monitor_.get(); }
  frmInventory* Inventory() { return list_.get(); }
  bool running() const { return loop_->running(); }
  bool InventoryActive() const { return loop_->active(); }

  // Form fields.
  int NSeriale = 1;
  QString Velocita = QStringLiteral("9600");
  int Terminale = 0;
  int TpInventory = InventoryLoop::kCollision;
  int TpReadBlock = 0, TpReadSingleBlock = 0, TpWriteBlock = 0, TpWriteSingleBlock = 0;
  int StopInventory = 0;

  // Controls, named as the handlers use them.
  QLineEdit* TxtNumCom;
  QComboBox* CmbBaudRate;
  QComboBox* CmbTerminale;
  QLineEdit* txtEsito;
  QPushButton* cmdMonitor;
  QLineEdit* txtSlot;
  QLineEdit* txtTag;
  QPushButton* cmdStartInventory;
  QPushButton* cmdStopInventory;
  QButtonGroup* optInventory;
  QButtonGroup* optStopInventory;
  QLineEdit* txtGetStati;
  QPushButton* cmdGetStati;
  QLineEdit* txtStato1;
  QLineEdit* txtstato2;
  QPushButton* cmdSetStati;
  QLineEdit* txtNblockRF;
  QLineEdit* txtNblockRL;
  QLineEdit* txtCodeRB;
  QButtonGroup* optReadBlock;
  QPushButton* cmdReadBlock;
  QLineEdit* txtBlkReadSingle;
  QLineEdit* txtCodeReadSingle;
  QButtonGroup* optReadSingleBlock;
  QPushButton* cmdReadSingleBlock;
  QLineEdit* txtBlokFW;
  QLineEdit* txtNBlockW;
  QLineEdit* txtCodeW;
  QLineEdit* txtBlockString;
  QListWidget* lstWriteBlock;
  QPushButton* cmdAdd;
  QPushButton* cmdRemove;
  QPushButton* cmdClear;
  QPushButton* cmdWrite;
  QButtonGroup* optWriteBlock;
  QLineEdit* txtWriteSingleBlock;
  QLineEdit* txtBlokStringSW;
  QLineEdit* txtCodeSW;
  QButtonGroup* optWriteSingleBlock;
  QPushButton* cmdWriteSingle;
  QComboBox* cmbNewAdd;
  QComboBox* cmbNewBaud;
  QPushButton* cmdSetAddress;
  QPushButton* cmdContinuousSet;
  QPushButton* cmdExitContinuous;
  QPushButton* cmdAsync;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QGroupBox* BuildImpostazioni();
  QGroupBox* BuildInventory();
  QGroupBox* BuildStati();
  QGroupBox* BuildReadMultiple();
  QGroupBox* BuildReadSingle();
  QGroupBox* BuildWriteMultiple();
  QGroupBox* BuildWriteSingle();
  QGroupBox* BuildSetAddress();
  QGroupBox* BuildContinuous();
  // The addressing options and the command button under a block box: the chosen option goes to
  // `selected`, and the code field is open only while a tag is addressed.
  std::pair<QButtonGroup*, QPushButton*> AddressedCommand(QVBoxLayout* into, int& selected, QLineEdit* code,
                                                          const char* caption, void (frmMain::*click)());

  void Message(std::string_view text);
  void ShowEsito(int esito);
  void ListHeader(const char* header);
  // "^------<command><NoAddress|Address|Selected>-------^" above a block command's answers.
  void ListHeader(const char* command, Addressing mode);
  // The request, or nothing after showing why the fields were refused.
  std::optional<BlockRequest> Accepted(const Checked& checked);
  QString LinkSettings() const { return Velocita + QStringLiteral(",N,8,1"); }

  void cmdStartInventory_Click();
  void cmdStopInventory_Click();
  void optInventory_Click(int index);
  void cmdGetStati_Click();
  void cmdSetStati_Click();
  void cmdReadBlock_Click();
  void cmdReadSingleBlock_Click();
  void cmdAdd_Click();
  void cmdRemove_Click();
  void cmdWrite_Click();
  void cmdWriteSingle_Click();
  void cmdSetAddress_Click();
  void CmbBaudRate_Click();
  void CmbTerminale_Click();

  QString programDir_;
  std::unique_ptr<MonCom> monitor_;
  std::unique_ptr<frmInventory> list_;
  std::unique_ptr<clsLettori> lettori_;
  std::unique_ptr<InventoryLoop> loop_;
  bool closed_ = false;
};

}  // namespace vireo
