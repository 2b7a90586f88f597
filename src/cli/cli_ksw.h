#pragma once
// quillon-cli ksw: start, stop and read out temperature-logger cards as the KSW page does.
#include <ostream>

#include "app/reader_session.h"
#include "cli/cli_options.h"

// Exit status when the logger card cannot be reached (a reader without ISO/IEC 15693), selected,
// started, stopped or read.
inline constexpr int kKswCardFailed = 6;

// Runs the ksw action on an open session: results on `out`, the page's failure lines on `err`.
// When the reader vanished on the way no failure line is written: the caller reports that.
int RunKsw(ReaderSession& session, const CliOptions& options, std::ostream& out, std::ostream& err);
