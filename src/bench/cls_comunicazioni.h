#pragma once
// The bench program's serial link: owns the port, sends frames, receives answers (on request,
// or by itself when the reader sends on its own) and announces transmissions, answers and
// time-outs. Everything is event-driven: a socket notifier on the port and single-shot timers.
// Exchanges are queued, so two never interleave on the wire, and waiting costs no CPU.
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "bench/vireo_protocol.h"
#include "platform/serial_port.h"

namespace vireo {

class clsComunicazioni : public QObject {
  Q_OBJECT
 public:
  // esito and the answer text (empty unless esito is 0).
  using Done = std::function<void(int esito, const std::string& risposta)>;

  explicit clsComunicazioni(QObject* parent = nullptr);
  ~clsComunicazioni() override;

  int CommPort() const { return commPort_; }
  void SetCommPort(int port);
  const std::string& CommSettings() const { return commSettings_; }
  void SetCommSettings(const std::string& settings);
  bool Attivo() const { return attivo_; }
  void SetAttivo(bool on);

  // Frames the command and queues its exchange; `done` runs once the answer is in.
  void Philips(int address, char type, const std::string& command, bool appendCheck, Done done);
  // Queues an exchange of an already framed text.
  void InviaComando_RiceviRisposta(const std::string& comando, Done done);
  // Queues a send without waiting for an answer.
  void InviaComandoSenzaRisposta(const std::string& comando);

  void OnComm_Attivato();     // asynchronous reception on (receive threshold 1)
  void OnComm_Disattivato();  // off (threshold 0)
  bool AsyncReception() const { return threshold_ == 1; }

  // 1 usable, 2 locked by another program or unavailable, 3 no such port; the link is left as
  // it was. Refused (0) while an exchange is running or queued.
  int AnalizzaSeriale(int numComm, std::string& setting);

  // The port is open now (it may have failed to open or vanished while Attivo is set).
  bool PortOpen() const { return port_.IsOpen(); }
  const std::string& DevicePath() const { return port_.DevicePath(); }
  SerialStatus LastOpenStatus() const { return lastOpen_; }
  // The state of the DTR line as last set (a pseudo-terminal has no modem lines to show it).
  bool Dtr() const { return dtr_; }
  bool Rts() const { return rts_; }
  // True while an exchange runs or waits in the queue.
  bool Busy() const { return current_ != nullptr || !queue_.empty(); }
  // Limit for an answer and for its check character (tests shorten it).
  void SetAnswerTimeout(int ms) { answerTimeoutMs_ = ms; }

 signals:
  void Errore(const QString& text);
  void ComTX(const QByteArray& comando);
  void ComRX(const QByteArray& risposta);
  void ComTO();

 private:
  struct Job {
    std::string text;
    bool wantsAnswer = true;
    bool async = false;  // reception the reader started by itself
    Done done;
    bool restoreAttivo = false;
  };

  bool OpenPort();
  void ClosePort();
  void ApplySettings();
  void SetDtr(bool on);
  void SetRts(bool on);
  void UpdateNotifier();
  void Enqueue(std::unique_ptr<Job> job);
  void StartNext();
  void StartReceive();
  void OnReadable();
  void OnTimeout();
  void Finish();
  void PortLost();

  SerialPort port_;
  std::unique_ptr<QSocketNotifier> notifier_;
  QTimer timer_;
  AnswerReceiver receiver_;
  std::deque<std::unique_ptr<Job>> queue_;
  std::unique_ptr<Job> current_;
  bool startScheduled_ = false;

  int commPort_ = 0;
  std::string commSettings_;
  int componentPort_ = 1;
  std::string componentSettings_ = "9600,N,8,1";
  bool attivo_ = false;
  int threshold_ = 1;
  bool dtr_ = false;
  bool rts_ = true;
  int answerTimeoutMs_ = kAnswerTimeoutMs;
  SerialStatus lastOpen_ = SerialStatus::Ok;
};

}  // namespace vireo
