#pragma once
// A reader session opened on a simulated reader and its card over a pseudo-terminal, in the
// protocol the test parameter names (true: binary). Shared by the card pages' link tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/reader_session.h"
#include "link/pty_line.h"
#include "link/reader_link.h"
#include "sim/simulator.h"

namespace link_test {

class CardSessionTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    PtyLine::PrivatePortDirectory();
    SetHighResolutionTimerAvailable(true);
    SetPortTimeout(nullptr, 400);  // generous: the machine may be busy
  }
  void TearDown() override { session_.Close(0); }

  bool Binary() const { return GetParam(); }

  // Starts the simulated reader with `card` as com1 and opens it once, without probing.
  void Open(sim::Family family, const std::string& card) {
    sim::SimConfig config;
    config.family = family;
    config.binary = Binary();
    config.card = card;
    config.linkName = "com1";
    simulator_ = std::make_unique<sim::Simulator>(config);
    ASSERT_TRUE(simulator_->Start());
    OpenRequest manual;
    manual.probe = false;
    manual.manualProtocol = Binary() ? 1 : 0;
    ASSERT_EQ(session_.Open("com1", manual), OpenResult::Opened);
  }

  ReaderSession session_;
  std::unique_ptr<sim::Simulator> simulator_;
};

}  // namespace link_test
