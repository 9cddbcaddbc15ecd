#pragma once
#include <string>
#include <vector>

namespace platform {

// Tells which entries of watched directories were made, removed or renamed
// since it was last asked (Linux inotify). The kernel queues each event
// within the call that made the change, so once a program has been waited
// for, everything it changed is in the queue.
class DirectoryWatch {
 public:
  DirectoryWatch();
  ~DirectoryWatch();
  DirectoryWatch(const DirectoryWatch&) = delete;
  DirectoryWatch& operator=(const DirectoryWatch&) = delete;

  // What happened in a watched directory.
  struct Event {
    enum class What {
      entry,     // the entry `name` was made, removed or renamed (look at it again)
      gone,      // the directory itself was removed or moved: its watch has ended
      overflow,  // the kernel dropped events: nothing is known (watch is -1)
    };
    What what;
    int watch;
    std::string name;
  };

  // Starts watching a directory (following a link to it, as opendir does);
  // the same directory gives the same number. -1 when it cannot be watched.
  int add(const std::string& dir);
  // Stops a watch.
  void remove(int watch);
  // Every event queued so far, without waiting.
  std::vector<Event> take();

 private:
  int fd_ = -1;
};

}  // namespace platform
