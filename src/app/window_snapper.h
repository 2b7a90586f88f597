#pragma once
// Applies the snapping rule to the main window and the tool windows while they are moved.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

class CWindowSnapper : public QObject {
  Q_OBJECT
 public:
  explicit CWindowSnapper(QObject* parent = nullptr) : QObject(parent) {}
  // Windows that snap and that others snap to.
  void AddWindow(QWidget* window);
  // Where `window` goes when it is moved to `frameTopLeft` (frame coordinates).
  QPoint SnappedPosition(QWidget* window, QPoint frameTopLeft) const;
  // An edge snaps within this many pixels of another.
  int snapDistance = 8;

  // Programmatic placement (start-up layout) is not snapped.
  class Suspend {
   public:
    explicit Suspend(CWindowSnapper* snapper) : snapper_(snapper) {
      if (snapper_ != nullptr) ++snapper_->suspended_;
    }
    ~Suspend() {
      if (snapper_ != nullptr) --snapper_->suspended_;
    }
    Suspend(const Suspend&) = delete;
    Suspend& operator=(const Suspend&) = delete;

   private:
    CWindowSnapper* snapper_;
  };

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::vector<QPointer<QWidget>> windows_;
  bool moving_ = false;
  int suspended_ = 0;
};
