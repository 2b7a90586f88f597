/*
 * Forwards the link's transmit, answer and time-out events to the bench monitor, lighting the
 * matching indicator and showing each frame. Received answers also go to the inventory list, but
 * only while ListAnswers is set.
 */
#include "bench/cls_lettori.h"

#include "bench/frm_inventory.h"
#include "bench/mon_com.h"

namespace vireo {

clsLettori::clsLettori(MonCom* monitor, frmInventory* list, QObject* parent)
    : QObject(parent), monitor_(monitor), list_(list) {
  connect(&Comunicazione, &clsComunicazioni::ComRX, this, &clsLettori::Comunicazione_ComRx);
  connect(&Comunicazione, &clsComunicazioni::ComTO, this, &clsLettori::Comunicazione_ComTO);
  connect(&Comunicazione, &clsComunicazioni::ComTX, this, &clsLettori::Comunicazione_ComTx);
}

void clsLettori::Comunicazione_ComRx(const QByteArray& stringa) {
  monitor_->AttivaLed_RX();
  monitor_->SetRisposta(stringa);
  // Each answer byte becomes one Latin-1 character.
  if (ListAnswers) list_->Append(QString::fromLatin1(stringa));
}

void clsLettori::Comunicazione_ComTO() { monitor_->AttivaLed_TO(); }

void clsLettori::Comunicazione_ComTx(const QByteArray& comando) {
  monitor_->SetComando(comando);
  monitor_->AttivaLed_TX();
}

}  // namespace vireo
