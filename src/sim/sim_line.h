#pragma once
// The simulator's end of the serial line: a pseudo-terminal master, plus the comN link that
// lets programs open the slave by port name.
#include <functional>
#include <string>
#include <string_view>

namespace sim {

class PtyLine {
 public:
  PtyLine() = default;
  ~PtyLine();
  PtyLine(const PtyLine&) = delete;
  PtyLine& operator=(const PtyLine&) = delete;

  // Creates the pty with a raw 8N1 slave at 9600 baud. We keep a slave descriptor open so the
  // master never reads EIO while the program has closed the port between opens.
  bool Open();
  void Close();

  int masterFd() const { return master_; }
  const std::string& slavePath() const { return slavePath_; }

  // The speed the program set on the line (the slave's termios, seen through the master);
  // 0 when unknown.
  int LineSpeed() const;

  // Writes everything unless the program stops reading for `timeoutMs` (then the rest is
  // dropped, as bytes on a wire nobody listens to). `wakeFd` ends the wait early when readable.
  bool WriteAll(const std::string& bytes, int timeoutMs, int wakeFd) const;

  enum class WriteEnd { Written, Stopped, PeerClosed, Failed };
  // Writes everything, waiting for as long as the program is slow to read: a line never drops
  // bytes at the sender, only a receiver that does not keep up loses them. While it waits, what
  // the program sends is handed to `heard` (a stop command must still get through; an empty view
  // after each wait that brought nothing, for commands that end with a pause); when
  // `wakeFd` becomes readable, `woken` is asked whether to stop (Stopped); and a program that
  // has closed the port ends it too (PeerClosed): the rest and what waits unread in the line are
  // dropped, as bytes on a wire nobody listens to.
  WriteEnd WriteBlocking(std::string_view bytes, int wakeFd, const std::function<void(std::string_view)>& heard,
                         const std::function<bool()>& woken);

  // Whether a program holds the port open (our own slave descriptor aside). When the last
  // program has closed it, what it left unread is discarded, as a serial driver discards its
  // input buffer when the port closes.
  bool PeerOpen();
  // Readable when a program opens or closes the port (then call PeerOpen); -1 if unknown.
  int watchFd() const { return watch_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  // Opens and closes of the slave by programs, counted from inotify events: our own slave
  // descriptor keeps the master from ever seeing a hang-up, so this is how we tell.
  int watch_ = -1;
  int peerOpens_ = 0;
  bool peerCountKnown_ = true;
  std::string slavePath_;
};

// Links `linkPath` to `target`, creating its directory. An existing link is replaced (a link
// left behind by a simulator that was killed); any other file there makes this fail.
bool CreatePortLink(const std::string& linkPath, const std::string& target, std::string& error);
// Removes the link if it still points to `target` (another simulator may have taken the name).
void RemovePortLink(const std::string& linkPath, const std::string& target);

}  // namespace sim
