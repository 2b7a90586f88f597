/*
 * Builds the communications monitor window: six read-only fields for the last command and answer
 * as text and hex, and a panel of three LED frames. SetComando and SetRisposta fill the fields;
 * the "Ultima" pair keeps the last non-empty answer while Risposta follows every answer, empty
 * ones included. The TX and RX LEDs light and fall back to their dark colour when a single-shot
 * kLedMs timer fires. TO stays lit until the next reception repaints it. SwitchView shows or hides
 * the hex rows, and a double click calls it.
 */
#include "bench/mon_com.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vireo {

namespace {
constexpr QRgb kBrightGreen = 0x00FF00, kDarkGreen = 0x008000, kRed = 0xFF0000, kDarkRed = 0x800000,
               kDarkBlue = 0x000080, kCyan = 0x00FFFF;
constexpr int kLedMs = 150;

// Every monitor field is read-only and wide enough for a whole frame; fields without a tip get
// none.
QLineEdit* Field(const QString& tip = {}) {
  auto* edit = new QLineEdit;
  edit->setReadOnly(true);
  edit->setMinimumWidth(420);
  if (!tip.isEmpty()) edit->setToolTip(tip);
  return edit;
}

// Latin-1 maps each byte 0..255 to exactly one character, so control bytes and bytes above 127 are
// neither lost nor merged.
QString Text(const QByteArray& bytes) { return QString::fromLatin1(bytes); }
}  // namespace

MonCom::MonCom(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QStringLiteral("Monitor Comunicazioni"));
  const QString tipRisposta = QStringLiteral("Stringa risposta ricevuta (escluso BCC)");
  TextComando = Field(QStringLiteral("Stringa Comando Inviato"));
  TextComandoHex = Field();
  Risposta = Field(tipRisposta);
  RispostaHex = Field();
  Txt_UltimaRisposta = Field(tipRisposta);
  Txt_UltimaRispostaHex = Field();

  auto* grid = new QGridLayout;
  const struct {
    const char* caption;
    QLineEdit* field;
  } rows[] = {{"Comando", TextComando},         {"Comando Hex", TextComandoHex},
              {"Risposta", Risposta},           {"Risposta Hex", RispostaHex},
              {"Ultima Risp.", Txt_UltimaRisposta}, {"Ult. Risp. Hex", Txt_UltimaRispostaHex}};
  // Rows 1, 3 and 5 are the hex rows; their labels are kept in hexLabels_ so SwitchView can hide
  // them together with the fields.
  int hex = 0;
  for (int r = 0; r < 6; ++r) {
    auto* label = new QLabel(QString::fromLatin1(rows[r].caption));
    grid->addWidget(label, r, 0);
    grid->addWidget(rows[r].field, r, 1);
    if (r % 2 == 1) hexLabels_[hex++] = label;
  }

  Frm_Parametri = new QFrame;
  Frm_Parametri->setFrameShape(QFrame::StyledPanel);
  auto* leds = new QHBoxLayout(Frm_Parametri);
  auto addLed = [&](const char* caption, QRgb colour) {
    auto* led = new QFrame;
    led->setFixedSize(18, 18);
    led->setFrameShape(QFrame::Box);
    led->setAutoFillBackground(true);
    Paint(led, colour);
    leds->addWidget(new QLabel(QString::fromLatin1(caption)));
    leds->addWidget(led);
    leds->addSpacing(12);
    return led;
  };
  LedTO = addLed("TO", kDarkBlue);
  LedRX = addLed("Rx", kDarkRed);
  LedTX = addLed("Tx", kDarkGreen);
  leds->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(Frm_Parametri);
  layout->addStretch();

  timerTX_.setSingleShot(true);
  timerRX_.setSingleShot(true);
  connect(&timerTX_, &QTimer::timeout, this, [this] { Paint(LedTX, kDarkGreen); });
  connect(&timerRX_, &QTimer::timeout, this, [this] { Paint(LedRX, kDarkRed); });
  // full_ starts true, so this first toggle sets it false and hides the hex rows.
  SwitchView();  // opens in the compact view
}

QString MonCom::HexForm(const QByteArray& text) {
  QString out;
  // Each byte gives a blank and its upper-case hex code with no leading zero, e.g. byte 0x04 gives
  // " 4" and 'D' gives " 44".
  for (char ch : text) out += QLatin1Char(' ') + QString::number(static_cast<unsigned char>(ch), 16).toUpper();
  return out;
}

void MonCom::SetComando(const QByteArray& comando) {
  TextComando->setText(Text(comando));
  TextComandoHex->setText(HexForm(comando));
}

void MonCom::SetRisposta(const QByteArray& risposta) {
  Risposta->setText(Text(risposta));
  // An empty answer clears both Risposta fields but leaves the Ultima fields holding the previous
  // answer.
  RispostaHex->clear();
  if (risposta.isEmpty()) return;
  RispostaHex->setText(HexForm(risposta));
  Txt_UltimaRisposta->setText(Text(risposta));
  Txt_UltimaRispostaHex->setText(HexForm(risposta));
}

void MonCom::Paint(QFrame* led, QRgb colour) {
  QPalette p = led->palette();
  p.setColor(QPalette::Window, QColor(colour));
  led->setPalette(p);
  // repaint draws at once instead of waiting for the event loop, so a short flash shows even while
  // the program is busy.
  led->repaint();
}

void MonCom::AttivaLed_TX() {
  Paint(LedTX, kBrightGreen);
  timerTX_.start(kLedMs);
}

void MonCom::AttivaLed_RX() {
  Paint(LedRX, kRed);
  // A reception puts the time-out LED back to its dark colour.
  Paint(LedTO, kDarkBlue);
  timerRX_.start(kLedMs);
}

// No timer turns TO off; only the next AttivaLed_RX does.
void MonCom::AttivaLed_TO() { Paint(LedTO, kCyan); }

void MonCom::SwitchView() {
  full_ = !full_;
  for (QLineEdit* f : {TextComandoHex, RispostaHex, Txt_UltimaRispostaHex}) f->setVisible(full_);
  for (QLabel* l : hexLabels_) l->setVisible(full_);
  // adjustSize resizes the window to the rows now visible.
  adjustSize();
}

void MonCom::mouseDoubleClickEvent(QMouseEvent* event) {
  SwitchView();
  // The base handler still runs after the view switch.
  QWidget::mouseDoubleClickEvent(event);
}

}  // namespace vireo
