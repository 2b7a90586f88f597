#pragma once
// Everything the rest of the program uses of the reader link.
#include "link/frame_builder.h"
#include "link/framing.h"
#include "link/identification.h"
#include "link/probe.h"
#include "link/reader_device.h"
#include "link/reader_port.h"
#include "link/timer.h"
#include "link/trace_recorder.h"
