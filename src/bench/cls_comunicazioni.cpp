#include "bench/cls_comunicazioni.h"

#include <sys/ioctl.h>

#include "bench/vireo_logic.h"

namespace vireo {

namespace {
// A port that does not open answers "no answer" after this pause rather than at once, so that a
// loop of commands on a missing port does not spin.
constexpr int kOpenFailureDelayMs = 100;

std::string PortName(int number) { return "com" + std::to_string(number); }
}  // namespace

clsComunicazioni::clsComunicazioni(QObject* parent) : QObject(parent) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &clsComunicazioni::OnTimeout);
}

clsComunicazioni::~clsComunicazioni() {
  notifier_.reset();
  port_.Close();
}

// --- port properties ----------------------------------------------------------------------

bool clsComunicazioni::OpenPort() {
  if (port_.IsOpen()) return true;
  lastOpen_ = port_.Open(PortName(componentPort_));
  if (lastOpen_ != SerialStatus::Ok) return false;
  ApplySettings();
  SetRts(rts_);
  SetDtr(dtr_);
  UpdateNotifier();
  return true;
}

void clsComunicazioni::ClosePort() {
  notifier_.reset();
  port_.Close();
}

void clsComunicazioni::ApplySettings() {
  // Only 8N1 lines exist on this platform's layer; another framing or an unknown rate leaves the
  // line as it is rather than putting bytes on it at a speed nobody asked for.
  const auto s = ParseCommSettings(componentSettings_);
  if (!s || s->parity != 'N' || s->dataBits != 8 || s->stopBits != 1) return;
  port_.SetBaudRate(s->baud);
}

void clsComunicazioni::SetDtr(bool on) {
  dtr_ = on;
  if (!port_.IsOpen()) return;
  int bit = TIOCM_DTR;
  ::ioctl(port_.Descriptor(), on ? TIOCMBIS : TIOCMBIC, &bit);  // a pty has no lines: ignored
}

void clsComunicazioni::SetRts(bool on) {
  rts_ = on;
  if (!port_.IsOpen()) return;
  int bit = TIOCM_RTS;
  ::ioctl(port_.Descriptor(), on ? TIOCMBIS : TIOCMBIC, &bit);
}

void clsComunicazioni::SetCommPort(int port) {
  if (port == commPort_) return;
  if (port_.IsOpen()) {
    SetDtr(false);
    ClosePort();
    componentPort_ = port;
    if (OpenPort()) SetDtr(true);
  } else {
    componentPort_ = port;
  }
  commPort_ = port;
}

void clsComunicazioni::SetCommSettings(const std::string& settings) {
  if (settings == commSettings_) return;
  if (port_.IsOpen()) {
    SetDtr(false);
    ClosePort();
    componentSettings_ = settings;
    if (OpenPort()) SetDtr(true);
  } else {
    componentSettings_ = settings;
  }
  commSettings_ = settings;
}

void clsComunicazioni::SetAttivo(bool on) {
  SetDtr(false);
  if (on) {
    if (!port_.IsOpen() && OpenPort()) SetDtr(true);
  } else if (port_.IsOpen()) {
    ClosePort();
  }
  attivo_ = on;
}

void clsComunicazioni::OnComm_Attivato() {
  threshold_ = 1;
  UpdateNotifier();
}

void clsComunicazioni::OnComm_Disattivato() {
  threshold_ = 0;
  UpdateNotifier();
}

void clsComunicazioni::UpdateNotifier() {
  if (!port_.IsOpen()) {
    notifier_.reset();
    return;
  }
  if (!notifier_) {
    notifier_ = std::make_unique<QSocketNotifier>(port_.Descriptor(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &clsComunicazioni::OnReadable);
  }
  // Listen while an answer is awaited, or while idle with asynchronous reception on.
  const bool listen = current_ ? current_->wantsAnswer : threshold_ == 1;
  notifier_->setEnabled(listen);
}

int clsComunicazioni::AnalizzaSeriale(int numComm, std::string& setting) {
  // A second port object probes the number, so the link's own port is never disturbed.
  setting = componentSettings_;
  if (numComm == componentPort_ && port_.IsOpen()) return 3;  // already open
  SerialPort probe;
  switch (probe.Open(PortName(numComm))) {
    case SerialStatus::Ok: return 1;
    case SerialStatus::Busy:
    case SerialStatus::Failed:
    case SerialStatus::Unsupported:
    case SerialStatus::TimedOut:
    case SerialStatus::Gone: return 2;  // held by another program or unavailable
    case SerialStatus::BadName:
    case SerialStatus::NotFound:
    case SerialStatus::NotSerial: return 3;
  }
  return 3;
}

// --- exchanges ----------------------------------------------------------------------------

void clsComunicazioni::Philips(int address, char type, const std::string& command, bool appendCheck, Done done) {
  InviaComando_RiceviRisposta(vireo::Philips(address, type, command, appendCheck), std::move(done));
}

void clsComunicazioni::InviaComando_RiceviRisposta(const std::string& comando, Done done) {
  auto job = std::make_unique<Job>();
  job->text = comando;
  job->done = std::move(done);
  Enqueue(std::move(job));
}

void clsComunicazioni::InviaComandoSenzaRisposta(const std::string& comando) {
  auto job = std::make_unique<Job>();
  job->text = comando;
  job->wantsAnswer = false;
  Enqueue(std::move(job));
}

void clsComunicazioni::Enqueue(std::unique_ptr<Job> job) {
  queue_.push_back(std::move(job));
  // A reception the reader started that has not seen a frame yet gives way to the command
  // (its pending input is discarded anyway before the command is written).
  if (current_ && current_->async && receiver_.idle()) {
    timer_.stop();
    current_.reset();
    threshold_ = 1;
  }
  if (!startScheduled_) {
    startScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
      startScheduled_ = false;
      StartNext();
    });
  }
}

void clsComunicazioni::StartNext() {
  if (current_ || queue_.empty()) return;
  current_ = std::move(queue_.front());
  queue_.pop_front();
  Job& job = *current_;
  job.restoreAttivo = !attivo_;
  SetAttivo(true);
  OnComm_Disattivato();
  // InviaComando: open if closed, discard what has arrived, write.
  if (!OpenPort()) {
    receiver_.Reset();
    receiver_.TimedOut();
    timer_.start(kOpenFailureDelayMs);
    return;
  }
  port_.DiscardInput();
  uint8_t scrap = 0;
  SerialStatus drained = SerialStatus::Ok;
  while ((drained = port_.ReadByte(scrap)) == SerialStatus::Ok) {
  }
  if (drained == SerialStatus::Gone) {
    PortLost();
    return;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(job.text.data());
  size_t written = 0;
  const SerialStatus wrote = port_.Write({bytes, job.text.size()}, written);
  emit ComTX(QByteArray(job.text.data(), static_cast<qsizetype>(job.text.size())));
  if (wrote == SerialStatus::Gone) {
    PortLost();
    return;
  }
  if (!job.wantsAnswer) {
    Finish();
    return;
  }
  StartReceive();
}

void clsComunicazioni::StartReceive() {
  receiver_.Reset();
  timer_.start(answerTimeoutMs_);
  UpdateNotifier();
}

void clsComunicazioni::OnReadable() {
  if (!current_) {
    if (threshold_ != 1 || !queue_.empty()) {  // off, or a command is about to start
      if (notifier_) notifier_->setEnabled(false);
      return;
    }
    // The reader sent by itself: receive one answer with reception off meanwhile.
    current_ = std::make_unique<Job>();
    current_->async = true;
    threshold_ = 0;
    StartReceive();
  }
  if (!current_->wantsAnswer) return;
  // One byte at a time, so that what follows an answer stays queued for the next reception.
  for (;;) {
    uint8_t byte = 0;
    const SerialStatus read = port_.ReadByte(byte);
    if (read == SerialStatus::Gone) {
      PortLost();
      return;
    }
    if (read != SerialStatus::Ok) return;
    const auto step = receiver_.Feed(static_cast<char>(byte));
    if (step == AnswerReceiver::Step::RestartTimer) timer_.start(answerTimeoutMs_);
    if (step == AnswerReceiver::Step::Done) {
      Finish();
      return;
    }
  }
}

void clsComunicazioni::OnTimeout() {
  if (!current_) return;
  receiver_.TimedOut();
  Finish();
}

void clsComunicazioni::PortLost() {
  // The device went away: close it so that the next exchange opens it again, and report the
  // exchange as unanswered.
  ClosePort();
  if (!current_) return;
  receiver_.TimedOut();
  Finish();
}

void clsComunicazioni::Finish() {
  timer_.stop();
  std::unique_ptr<Job> job = std::move(current_);
  if (!job) return;
  const int esito = job->wantsAnswer ? receiver_.result() : kEsitoOk;
  const std::string risposta = job->wantsAnswer ? receiver_.answer() : std::string();
  if (job->wantsAnswer) {
    if (esito == kEsitoTimeout) {
      emit ComTO();
    } else {
      emit ComRX(QByteArray(risposta.data(), static_cast<qsizetype>(risposta.size())));
    }
  }
  if (job->async) {
    threshold_ = 1;
  } else if (job->restoreAttivo) {
    SetAttivo(false);
  }
  UpdateNotifier();
  if (job->done) job->done(esito, risposta);
  if (!queue_.empty() && !startScheduled_) {
    startScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
      startScheduled_ = false;
      StartNext();
    });
  }
}

}  // namespace vireo
