#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace platform::batch {

// One running DOSBox: in a process group of its own, registered with the
// child-process registry (so that Ctrl-C reaches it), and killed by the
// kernel should TRELK die first.
class DosboxProcess {
 public:
  // How a run ended.
  // Stuck: with the logo cut short, DOSBox did not come as far as the
  // program (SDL's signal handler can deadlock) and was killed.
  enum class End { Exited, TimedOut, Interrupted, NotStarted, Stuck, Done };

  // Starts dosbox with "-conf conf"; its own output goes to log_path.
  // With skip_logo, the start-up logo is cut short: DOSBox leaves its logo
  // loop on a quit request, which SDL makes of SIGINT once it has taken the
  // signal over.
  DosboxProcess(const std::string& dosbox, const std::string& conf, const std::string& log_path,
                const std::vector<std::string>& environment, bool skip_logo);
  ~DosboxProcess();
  DosboxProcess(const DosboxProcess&) = delete;
  DosboxProcess& operator=(const DosboxProcess&) = delete;

  // Waits until DOSBox ends, or until the time limit passes or TRELK is
  // interrupted (then DOSBox is ended: SIGTERM, and SIGKILL after a grace
  // period); tick runs every few milliseconds meanwhile. With the logo cut
  // short, started must tell within a few seconds that DOSBox got to the
  // program, else it is killed as Stuck.
  End wait(std::chrono::steady_clock::duration limit, const std::function<void()>& tick,
           const std::function<bool()>& started);
  // The same, but the wait also ends, DOSBox left running, once done holds
  // (Done); the logo is cut short at the first wait only.
  End wait_until(std::chrono::steady_clock::duration limit, const std::function<void()>& tick,
                 const std::function<bool()>& started, const std::function<bool()>& done);
  // Holds DOSBox stopped (it takes a whole CPU even when its program only
  // waits), and lets it go on.
  void pause();
  void resume();
  // Whether DOSBox still runs (or is held).
  bool alive();

 private:
  void skip_logo();
  enum class Wait { Exited, Deadline, Interrupted, Done };
  // Waits for DOSBox to end until a time; done (when given) ends the wait early.
  Wait wait_exit(std::chrono::steady_clock::time_point until, const std::function<void()>& tick,
                 bool stop_on_interrupt, const std::function<bool()>& done = {});
  void reap();
  int pid_ = -1;
  int pidfd_ = -1;
  bool reaped_ = false;
  bool skip_logo_ = false;
};

}  // namespace platform::batch
