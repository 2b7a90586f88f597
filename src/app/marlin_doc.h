#pragma once
// The settings document: its file name and the File commands.
#include <QObject>
#include <QString>

class CMarlinView;

class CMarlinDoc : public QObject {
  Q_OBJECT
 public:
  explicit CMarlinDoc(QObject* parent = nullptr) : QObject(parent) {}
  void SetView(CMarlinView* view) { view_ = view; }
  const QString& PathName() const { return path_; }

  // Starts a new document, then loads the file. False when the file cannot be read. The document
  // takes the file's name only when its settings were loaded.
  bool OpenDocumentFile(const QString& path);
  // Saves under the current name, asking for one when there is none.
  bool DoFileSave();
  // Saves under a name chosen in the file dialog.
  bool DoSaveAs();
  // Saves under `path`.
  bool SaveDocument(const QString& path);

  // The file filter of the settings documents.
  static QString FileFilter() { return QStringLiteral("Settings Files (*.cfg)"); }

 private:
  CMarlinView* view_ = nullptr;
  QString path_;
};
