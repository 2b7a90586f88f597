#pragma once
// The toolbar images, drawn at run time.
#include <QIcon>

enum class ToolbarImage {
  FileOpen = 0,
  FileSave = 1,
  ReaderOpen = 2,        // "Open / Close Reader" pressed: connected
  ReaderClosed = 3,      // released: unplugged
  ReaderOpenFast = 4,    // "Open / Close Reader fast" pressed
  ReaderClosedFast = 5,  // released
  ScanPorts,
  FactoryDefaults,
  SetRegisterNow,
  ApplySettings,
  SetTimeout,
};

QIcon ToolbarIcon(ToolbarImage image);

// The program's window icon.
QIcon ApplicationIcon();
