// The bench link and command set against the simulated bench reader over a pseudo-terminal,
// and against a hand-played line for the faults a good reader never shows.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include "bench/cls_comunicazioni.h"
#include "bench/cls_philips.h"
#include "bench/inventory_loop.h"
#include "bench/vireo_logic.h"
#include "platform/serial_port.h"
#include "vireo_test_support.h"

using namespace vireo;
using namespace vireo_test;
using namespace std::string_literals;

namespace {

// Collects what a command's completion callback delivered. done is set when the callback runs, so
// WaitFor can stop. esito starts at -1, so a command that never finished is never mistaken for
// result 0 or 1. text stays empty when the callback passes no answer text.
struct Outcome {
  bool done = false;
  int esito = -1;
  std::optional<std::string> text;
};

constexpr int kAddress = 32;  // the simulator's default address

// Each test gets a fresh simulator on com1 and a link opened on port number 1 at 9600,N,8,1.
// philips_ is built over link_, so it must stay declared after link_, because members are
// initialized in declaration order.
class VireoLink : public ::testing::Test {
 protected:
  void SetUp() override {
    vireo_sim::SimConfig config;
    // A short continuous interval lets the continuous-read test see several unsolicited tag
    // answers within its wait.
    config.continuousIntervalMs = 40;
    sim_ = StartSim("com1", config);
    ASSERT_TRUE(sim_);
    link_.SetCommPort(1);
    link_.SetCommSettings("9600,N,8,1");
    link_.SetAttivo(true);
    // Done after SetAttivo, so every test starts from the activated state that
    // ContinuousReadThenExit and PendingInputIsDiscardedBeforeACommand later change.
    link_.OnComm_Attivato();
    ASSERT_TRUE(link_.PortOpen());
  }

  // Runs one command function to its end.
  template <class F>
  Outcome Answer(F call) {
    // Hands the command a callback that takes a result and optional text, then waits until the
    // callback has run. A wait that runs out only records a failed expectation, and the Outcome
    // comes back with esito still -1.
    Outcome o;
    call([&o](int esito, const std::optional<std::string>& text) {
      o.done = true;
      o.esito = esito;
      o.text = text;
    });
    EXPECT_TRUE(WaitFor([&] { return o.done; }));
    return o;
  }
  template <class F>
  int Result(F call) {
    // Same as Answer, for commands whose callback receives only the result code.
    Outcome o;
    call([&o](int esito) {
      o.done = true;
      o.esito = esito;
    });
    EXPECT_TRUE(WaitFor([&] { return o.done; }));
    return o.esito;
  }

  std::unique_ptr<vireo_sim::Simulator> sim_;
  clsComunicazioni link_;
  clsPhilips philips_{link_};
};

// The collision inventory must list every tag the simulator holds, in its order, once
// AnalizzaCodici has restored each identifier's byte order. The no-collision inventory lists only
// the first tag.
TEST_F(VireoLink, InventoriesListTheTagsAsPrinted) {
  const auto all = Answer([&](auto done) { philips_.InventoryCollision(kAddress, done); });
  ASSERT_EQ(all.esito, 0);
  ASSERT_TRUE(all.text);
  EXPECT_EQ(AnalizzaCodici(*all.text), sim_->TagUids());
  const auto one = Answer([&](auto done) { philips_.InventoryNOCollision(kAddress, done); });
  ASSERT_EQ(one.esito, 0);
  EXPECT_EQ(AnalizzaCodici(*one.text), std::vector<std::string>{sim_->TagUids().front()});
  // The frames on the wire are the documented ones.
  EXPECT_EQ(FrameTexts(sim_->ReceivedBytes()), (std::vector<std::string>{"01", "70"}));
}

// Block(tag, block) is the simulator's stored text for one block. A read from block 2 with count 3
// returns blocks 2 to 5, so the count is one less than the number of blocks returned.
TEST_F(VireoLink, BlockReadsInTheThreeAddressingModes) {
  const std::string second = sim_->TagUids().at(1);
  const auto none = Answer([&](auto done) { philips_.ReadBlockNoAddress(kAddress, 2, 3, done); });
  ASSERT_EQ(none.esito, 0);
  EXPECT_EQ(AnalizzaBlocchi(*none.text),
            (std::vector<std::string>{sim_->Block(0, 2), sim_->Block(0, 3), sim_->Block(0, 4), sim_->Block(0, 5)}));
  // Addressed read of block 27 with count 0 on the second tag returns exactly one block.
  const auto addressed = Answer([&](auto done) { philips_.ReadBlockAddress(kAddress, 27, 0, second, done); });
  EXPECT_EQ(AnalizzaBlocchi(*addressed.text), std::vector<std::string>{sim_->Block(1, 27)});
  // The addressed read selected the second tag.
  const auto selected = Answer([&](auto done) { philips_.ReadBlockSelected(kAddress, 5, 1, done); });
  // Blocks 5 and 6 come from tag 1, the tag the addressed read just chose.
  EXPECT_EQ(AnalizzaBlocchi(*selected.text), (std::vector<std::string>{sim_->Block(1, 5), sim_->Block(1, 6)}));

  // Single-block answers are decoded by SingleBlockText rather than AnalizzaBlocchi. The selected
  // variant still reads tag 1.
  const auto single = Answer([&](auto done) { philips_.ReadSigleBlockNoAddress(kAddress, 63, done); });
  EXPECT_EQ(SingleBlockText(*single.text), sim_->Block(0, 63));
  const auto singleAddressed = Answer([&](auto done) { philips_.ReadBSinglelockAddress(kAddress, 7, second, done); });
  EXPECT_EQ(SingleBlockText(*singleAddressed.text), sim_->Block(1, 7));
  const auto singleSelected = Answer([&](auto done) { philips_.ReadSingleBlockSelected(kAddress, 8, done); });
  EXPECT_EQ(SingleBlockText(*singleSelected.text), sim_->Block(1, 8));

  // A tag that is not in the field: a lone NAK passes its check and leaves the text unchanged.
  const auto missing = Answer([&](auto done) { philips_.ReadBlockAddress(kAddress, 0, 0, "0102030405060708", done); });
  // The callback gets no text at all rather than an empty string, so callers must check has_value
  // before dereferencing.
  EXPECT_EQ(missing.esito, 0);
  EXPECT_FALSE(missing.text.has_value());
}

// First block 10 with count 1 spreads the 16 hex characters over blocks 10 and 11, eight
// characters each. The addressed write to the third tag leaves that tag selected, so the selected
// writes land on tag index 2 as well.
TEST_F(VireoLink, BlockWritesInTheThreeAddressingModes) {
  const std::string third = sim_->TagUids().at(2);
  EXPECT_EQ(Result([&](auto done) { philips_.WriteNoAddress(kAddress, 10, 1, "1122334455667788", done); }), 0);
  EXPECT_EQ(sim_->Block(0, 10), "11223344");
  EXPECT_EQ(sim_->Block(0, 11), "55667788");
  EXPECT_EQ(Result([&](auto done) { philips_.WriteAddress(kAddress, 0, 0, "DEADBEEF", third, done); }), 0);
  EXPECT_EQ(sim_->Block(2, 0), "DEADBEEF");
  EXPECT_EQ(Result([&](auto done) { philips_.WriteSelected(kAddress, 1, 0, "CAFEF00D", done); }), 0);
  EXPECT_EQ(sim_->Block(2, 1), "CAFEF00D");
  EXPECT_EQ(Result([&](auto done) { philips_.WriteSingleNoAddress(kAddress, 63, "01020304", done); }), 0);
  EXPECT_EQ(sim_->Block(0, 63), "01020304");
  EXPECT_EQ(Result([&](auto done) { philips_.WriteSingleAddress(kAddress, 62, "0A0B0C0D", third, done); }), 0);
  EXPECT_EQ(sim_->Block(2, 62), "0A0B0C0D");
  EXPECT_EQ(Result([&](auto done) { philips_.WriteSingleSelected(kAddress, 61, "A1A2A3A4", done); }), 0);
  EXPECT_EQ(sim_->Block(2, 61), "A1A2A3A4");
}

TEST_F(VireoLink, StatesAndSetAddress) {
  // SetStati(2, 9) must reach the simulator as the pair (2, 9), and ReadState must return it as
  // "0209".
  EXPECT_EQ(Result([&](auto done) { philips_.SetStati(kAddress, 2, 9, done); }), 0);
  EXPECT_EQ(sim_->States(), std::make_pair(2, 9));
  const auto state = Answer([&](auto done) { philips_.ReadState(kAddress, done); });
  ASSERT_EQ(state.esito, 0);
  EXPECT_EQ(StatiText(*state.text), "0209");

  // Index 4 is 38400 baud; the reader takes both after answering.
  EXPECT_EQ(Result([&](auto done) { philips_.SetSeriale(kAddress, 5, 4, done); }), 0);
  // The reader switches address and rate only after answering, so the test waits up to 2000 ms for
  // both to show.
  EXPECT_TRUE(WaitFor([&] { return sim_->Address() == 5 && sim_->BaudRate() == 38400; }, 2000));
  // A short answer timeout keeps the two expected timeouts quick.
  link_.SetAnswerTimeout(300);
  QSignalSpy timeouts(&link_, &clsComunicazioni::ComTO);
  // Result 1 is the timeout outcome, and it comes with exactly one ComTO signal.
  EXPECT_EQ(Result([&](auto done) { philips_.Reset(5, done); }), 1);  // still at 9600
  EXPECT_EQ(timeouts.count(), 1);
  // Once the rate matches, the old address 32 still gets no answer, and only address 5 succeeds.
  link_.SetCommSettings("38400,N,8,1");
  EXPECT_EQ(Result([&](auto done) { philips_.Reset(kAddress, done); }), 1);  // old address
  EXPECT_EQ(Result([&](auto done) { philips_.Reset(5, done); }), 0);
}

TEST_F(VireoLink, ContinuousReadThenExit) {
  QSignalSpy answers(&link_, &clsComunicazioni::ComRX);
  // After the command succeeds, the link reports asynchronous reception, and every unsolicited
  // answer is raised through ComRX.
  EXPECT_EQ(Result([&](auto done) { philips_.ContinuosReadMode(kAddress, done); }), 0);
  EXPECT_TRUE(link_.AsyncReception());
  // Tag answers arrive by themselves and pass their check.
  ASSERT_TRUE(WaitFor([&] { return answers.count() >= 4; }, 3000));
  // A later ComRX payload is taken as a tag answer. value_or("") turns a failed AnswerData into a
  // string too short for AnalizzaCodici, so the assertion below fails cleanly instead of
  // dereferencing nothing.
  const std::string tagAnswer = answers.at(2).at(0).toByteArray().toStdString();
  const auto codes = AnalizzaCodici(AnswerData(tagAnswer).value_or(""));
  ASSERT_TRUE(codes);
  ASSERT_EQ(codes->size(), 1u);
  // Only the identifier length is compared, not its value.
  EXPECT_EQ(sim_->TagUids().front().size(), codes->front().size());
  EXPECT_EQ(Result([&](auto done) { philips_.ExitContinuousRead(kAddress, done); }), 0);
  EXPECT_FALSE(sim_->Continuous());
  // The exit command is the bare text DD with no framing, so the last two bytes the simulator
  // received are exactly those.
  EXPECT_EQ(sim_->ReceivedBytes().substr(sim_->ReceivedBytes().size() - 2), "DD");
  // After exit and reactivation, ComRX must stay silent. The count is taken after 50 ms and again
  // after 300 ms more, several 40 ms continuous intervals.
  link_.OnComm_Attivato();
  Pause(50);
  const int settled = answers.count();
  Pause(300);
  EXPECT_EQ(answers.count(), settled);
}

// A command issued while a loop exchange is on the wire must wait for that exchange to end, then
// run before the next inventory. The callback's check that exactly one inventory has finished
// proves this.
TEST_F(VireoLink, CommandDuringInventoryRunsBetweenTwoExchanges) {
  InventoryLoop loop(link_, philips_);
  int inventories = 0;
  bool stateAsked = false;
  Outcome state;
  bool ended = false;
  // Start takes the mode, a function giving the address for each round, a per-inventory callback
  // and an end callback. The loop is stopped from inside the fourth inventory callback.
  ASSERT_TRUE(loop.Start(
      InventoryLoop::kCollision, [] { return kAddress; },
      [&](int esito, const std::optional<std::string>& codici) {
        EXPECT_EQ(esito, 0);
        EXPECT_TRUE(codici.has_value());
        ++inventories;
        if (inventories == 4) loop.Stop();
      },
      [&] { ended = true; }));
  // Pressed while the first inventory exchange is on the wire.
  ASSERT_TRUE(WaitFor([&] { return link_.Busy(); }));
  philips_.ReadState(kAddress, [&](int esito, const std::optional<std::string>& text) {
    stateAsked = true;
    state.esito = esito;
    state.text = text;
    EXPECT_EQ(inventories, 1);
  });
  ASSERT_TRUE(WaitFor([&] { return ended; }));
  EXPECT_TRUE(stateAsked);
  EXPECT_EQ(state.esito, 0);
  EXPECT_EQ(inventories, 4);
  EXPECT_TRUE(link_.AsyncReception());
  // Wire order: the first inventory, the state read 5A, then three more inventories. Stopping in
  // the fourth callback sends no fifth.
  EXPECT_EQ(FrameTexts(sim_->ReceivedBytes()), (std::vector<std::string>{"01", "5A", "01", "01", "01"}));
  // A fresh loop given mode 0 and no end callback refuses to start.
  EXPECT_FALSE(InventoryLoop(link_, philips_).Start(0, [] { return kAddress; }, nullptr));
}

// Bytes injected while the link is deactivated stay unread at the port. The next command must
// discard them before sending, so ReadState gets the fresh simulator's "0000" rather than the
// stale ACK and frame.
TEST_F(VireoLink, PendingInputIsDiscardedBeforeACommand) {
  link_.OnComm_Disattivato();
  sim_->InjectBytes("\x06\x02stale\x03");
  Pause(100);
  const auto state = Answer([&](auto done) { philips_.ReadState(kAddress, done); });
  EXPECT_EQ(state.esito, 0);
  ASSERT_TRUE(state.text);
  EXPECT_EQ(StatiText(*state.text), "0000");
}

TEST_F(VireoLink, SilentReaderTimesOutAndEventsFollow) {
  QSignalSpy tx(&link_, &clsComunicazioni::ComTX);
  QSignalSpy rx(&link_, &clsComunicazioni::ComRX);
  QSignalSpy to(&link_, &clsComunicazioni::ComTO);
  // While silent, the link must emit one ComTX carrying the exact framed SetStati text, one ComTO,
  // and no ComRX.
  sim_->SetSilent(true);
  link_.SetAnswerTimeout(200);
  EXPECT_EQ(Result([&](auto done) { philips_.SetStati(kAddress, 1, 1, done); }), 1);
  ASSERT_EQ(tx.count(), 1);
  EXPECT_EQ(tx.at(0).at(0).toByteArray().toStdString(), Philips(kAddress, 'P', "5B0101", true));
  EXPECT_EQ(to.count(), 1);
  EXPECT_EQ(rx.count(), 0);
  sim_->SetSilent(false);
  // Once the reader speaks again, the same command succeeds and raises exactly one ComRX.
  EXPECT_EQ(Result([&](auto done) { philips_.SetStati(kAddress, 1, 1, done); }), 0);
  EXPECT_EQ(rx.count(), 1);
}

TEST_F(VireoLink, PortPropertiesAndProbe) {
  // A closed link opens for one exchange and closes again.
  link_.SetAttivo(false);
  EXPECT_FALSE(link_.PortOpen());
  // With Attivo off, a command still completes, and the port is closed again afterwards.
  EXPECT_EQ(Result([&](auto done) { philips_.Reset(kAddress, done); }), 0);
  EXPECT_FALSE(link_.PortOpen());
  link_.SetAttivo(true);
  // Opening the port sets DTR.
  EXPECT_TRUE(link_.Dtr());
  link_.SetAttivo(true);  // already open: DTR stays off until the port is opened again
  EXPECT_FALSE(link_.Dtr());
  const std::string device = link_.DevicePath();
  link_.SetCommPort(1);  // the same number does not touch the port
  EXPECT_EQ(link_.DevicePath(), device);

  // A second simulator on com2 gives AnalizzaSeriale a free port to probe.
  auto other = StartSim("com2");
  ASSERT_TRUE(other);
  std::string setting;
  // AnalizzaSeriale returns 1 and writes the working setting into its out parameter. It returns 2
  // when another SerialPort holds the device, and 3 for numbers 0 and 101 and for a port name
  // whose link leads nowhere.
  EXPECT_EQ(link_.AnalizzaSeriale(2, setting), 1);
  EXPECT_EQ(setting, "9600,N,8,1");
  SerialPort holder;
  ASSERT_EQ(holder.Open("com2"), SerialStatus::Ok);
  EXPECT_EQ(link_.AnalizzaSeriale(2, setting), 2);  // in use
  EXPECT_EQ(link_.AnalizzaSeriale(0, setting), 3);
  EXPECT_EQ(link_.AnalizzaSeriale(101, setting), 3);
  PtyLine::PrivatePortDirectory();
  ::symlink("/nonexistent/vireo-port", (std::string(std::getenv("COMPORT_DIR")) + "/com3").c_str());
  EXPECT_EQ(link_.AnalizzaSeriale(3, setting), 3);
  // The link's own port stayed open and works.
  EXPECT_TRUE(link_.PortOpen());
  EXPECT_EQ(link_.DevicePath(), device);
  // Probing other ports leaves the link's own port open on the same device and still exchanging.
  EXPECT_EQ(Result([&](auto done) { philips_.Reset(kAddress, done); }), 0);
}

// A line played by hand, for answers the simulated reader never gives.
class VireoLinkHand : public ::testing::Test {
 protected:
  // line_ is a pseudo-terminal named com9 that the test writes by hand. The link opens on port 9
  // with a 300 ms answer timeout, so cut answers end quickly.
  void SetUp() override {
    ASSERT_TRUE(line_.ok());
    link_.SetCommPort(9);
    link_.SetCommSettings("9600,N,8,1");
    link_.SetAttivo(true);
    link_.SetAnswerTimeout(300);
    ASSERT_TRUE(link_.PortOpen());
  }
  // Sends ReadState, answers with `reply` once the command is seen.
  Outcome Exchange(const std::string& reply) {
    Outcome o;
    philips_.ReadState(kAddress, [&o](int esito, const std::optional<std::string>& text) {
      o.done = true;
      o.esito = esito;
      o.text = text;
    });
    // The reply is sent only once the link is mid-exchange and the line has seen the command.
    // Otherwise it could be discarded as pending input before the command goes out.
    EXPECT_TRUE(WaitFor([&] { return link_.Busy() && !line_.Received(5).empty(); }, 2000));
    line_.Send(reply);
    EXPECT_TRUE(WaitFor([&] { return o.done; }));
    return o;
  }
  static std::string Framed(const std::string& body) {
    // STX and ETX wrap the body, and the XOR of every byte, both markers included, is appended as
    // the check.
    std::string f = "\x02"s + body + "\x03";
    char x = 0;
    for (char c : f) x ^= c;
    return f + x;
  }

  PtyLine line_{"com9"};
  clsComunicazioni link_;
  clsPhilips philips_{link_};
};

TEST_F(VireoLinkHand, NoiseBadCheckCutFramesAndShortAnswers) {
  const std::string good = Framed("iA0301");
  std::string bad = good;
  // Flipping the lowest bit of the check leaves the frame intact but fails the XOR test.
  bad.back() = static_cast<char>(bad.back() ^ 0x01);
  struct Case {
    const char* name;
    std::string reply;
    int esito;
    std::optional<std::string> text;
  } cases[] = {
      {"noise then frame", "\xFFzz\x04" + good, 0, good},
      {"bad check", bad, 2, ""s},
      {"cut before etx", "\x02iA03", 1, ""s},
      {"cut before the check", "\x02iA0301\x03", 1, ""s},
      {"two characters", "\x02\x03", 1, ""s},
      {"ack", "\x06", 0, "\x06"s},
  };
  QSignalSpy rx(&link_, &clsComunicazioni::ComRX);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Failed exchanges deliver an empty string, not a missing text. The noise case's answer is the
    // frame alone, without the leading bytes.
    const Outcome o = Exchange(c.reply);
    EXPECT_EQ(o.esito, c.esito);
    EXPECT_EQ(o.text, c.text);
  }
  // Result 2 raises ComRX with the empty answer.
  ASSERT_EQ(rx.count(), 3);
  // Only the noise case, the bad check and the ACK raise ComRX; the three timeouts raise none. So
  // the second payload is the bad check's.
  EXPECT_TRUE(rx.at(1).at(0).toByteArray().isEmpty());
}

TEST_F(VireoLinkHand, PortThatVanishesDuringAnExchange) {
  Outcome o;
  philips_.ReadState(kAddress, [&o](int esito, const std::optional<std::string>&) {
    o.done = true;
    o.esito = esito;
  });
  ASSERT_TRUE(WaitFor([&] { return !line_.Received(5).empty(); }, 2000));
  // The line disappears after the command is seen and before any reply.
  line_.Vanish();
  ASSERT_TRUE(WaitFor([&] { return o.done; }));
  // A vanished line ends the exchange as a timeout and leaves the link closed.
  EXPECT_EQ(o.esito, 1);
  EXPECT_FALSE(link_.PortOpen());
  // The next command finds no port: no answer, nothing blocks.
  Outcome again;
  philips_.Reset(kAddress, [&again](int esito) {
    again.done = true;
    again.esito = esito;
  });
  ASSERT_TRUE(WaitFor([&] { return again.done; }));
  // With no port, the command still completes with result 1 instead of hanging.
  EXPECT_EQ(again.esito, 1);
}

}  // namespace

namespace {

// Every rate of the form's list works end to end; a link at another rate is not heard.
TEST(VireoLinkRates, EveryRateOfTheList) {
  // For each rate, the link first uses a different one (19200 against 9600, otherwise 9600) and
  // must time out. Then it takes the reader's rate and must get result 0.
  for (int rate : {1200, 2400, 4800, 9600, 19200, 38400}) {
    SCOPED_TRACE(rate);
    vireo_sim::SimConfig config;
    config.reader.baudRate = rate;
    auto sim = StartSim("com6", config);
    ASSERT_TRUE(sim);
    clsComunicazioni link;
    clsPhilips philips(link);
    link.SetAnswerTimeout(400);
    link.SetCommPort(6);
    // The mismatched rate must fail with result 1 within the 400 ms answer timeout.
    link.SetCommSettings(std::to_string(rate == 9600 ? 19200 : 9600) + ",N,8,1");
    link.SetAttivo(true);
    int esito = -1;
    philips.Reset(kAddress, [&](int e) { esito = e; });
    ASSERT_TRUE(WaitFor([&] { return esito >= 0; }));
    EXPECT_EQ(esito, 1);
    link.SetCommSettings(std::to_string(rate) + ",N,8,1");
    esito = -1;
    philips.Reset(kAddress, [&](int e) { esito = e; });
    ASSERT_TRUE(WaitFor([&] { return esito >= 0; }));
    EXPECT_EQ(esito, 0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A QCoreApplication must exist before the tests create Qt objects and signal spies.
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
