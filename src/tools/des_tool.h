#pragma once
// The DES tool window: one 8-byte block encrypted or decrypted with DES or two-key triple DES,
// and the strength of the two key halves.
#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CDESTool : public QWidget {
  Q_OBJECT
 public:
  explicit CDESTool(QWidget* parent = nullptr);

  QComboBox* KeyBox() const { return key_; }
  QComboBox* DataBox() const { return data_; }
  QLineEdit* ResultField() const { return result_; }
  QLabel* LeftStrength() const { return left_; }
  QLabel* RightStrength() const { return right_; }
  QPushButton* EncryptButton() const { return encrypt_; }
  QPushButton* DecryptButton() const { return decrypt_; }

  void OnEncrypt() { Crypt(true); }
  void OnDecrypt() { Crypt(false); }
  // What happens when the key or data box loses the focus.
  void FormatKey();
  void FormatData();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Crypt(bool encrypt);
  static void Remember(QComboBox* box, QStringList& history, const QString& text);

  QComboBox* key_;
  QComboBox* data_;
  QLineEdit* result_;
  QLabel* left_;
  QLabel* right_;
  QPushButton* encrypt_;
  QPushButton* decrypt_;
  QStringList keyHistory_;
  QStringList dataHistory_;
};
