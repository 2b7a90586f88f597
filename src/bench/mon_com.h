#pragma once
// "Monitor Comunicazioni": the last command and answer as text and hex, and three LEDs for
// transmission, reception and time-out.
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

namespace vireo {

class MonCom : public QWidget {
  Q_OBJECT
 public:
  explicit MonCom(QWidget* parent = nullptr);

  void SetComando(const QByteArray& comando);  // TextComando changes
  void SetRisposta(const QByteArray& risposta);  // Risposta changes
  void AttivaLed_TX();
  void AttivaLed_RX();
  void AttivaLed_TO();
  // Full view (six rows) or compact view (no hex rows); a double click switches.
  void SwitchView();
  bool FullView() const { return full_; }

  // " 4 4 4 2 69": a blank and the hex code without leading zeros for every character.
  static QString HexForm(const QByteArray& text);

  QLineEdit* TextComando;
  QLineEdit* TextComandoHex;
  QLineEdit* Risposta;
  QLineEdit* RispostaHex;
  QLineEdit* Txt_UltimaRisposta;
  QLineEdit* Txt_UltimaRispostaHex;
  QFrame* Frm_Parametri;
  QFrame* LedTO;
  QFrame* LedRX;
  QFrame* LedTX;

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  static void Paint(QFrame* led, QRgb colour);
  QLabel* hexLabels_[3];
  QTimer timerTX_;
  QTimer timerRX_;
  bool full_ = true;
};

}  // namespace vireo
