#pragma once
// The readers object: the one link and the one command object of the program. It routes the
// link's events to the monitor and, while list answers is on, to the inventory list.
#include <QObject>

#include "bench/cls_comunicazioni.h"
#include "bench/cls_philips.h"

namespace vireo {

class MonCom;
class frmInventory;

class clsLettori : public QObject {
  Q_OBJECT
 public:
  clsLettori(MonCom* monitor, frmInventory* list, QObject* parent = nullptr);

  clsComunicazioni Comunicazione;
  clsPhilips Philips{Comunicazione};
  bool ListAnswers = false;

 private:
  void Comunicazione_ComRx(const QByteArray& stringa);
  void Comunicazione_ComTO();
  void Comunicazione_ComTx(const QByteArray& comando);

  MonCom* monitor_;
  frmInventory* list_;
};

}  // namespace vireo
