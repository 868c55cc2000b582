#include "http/mime_types.h"

#include <mutex>
#include <utility>
#include <vector>

#include "http/mime_script.h"
#include "http/script_host.h"

namespace http {

namespace {

ScriptHost HostWithMimeScript() {
  ScriptHost host;
  host.ExecuteStatement(MimeScript());
  return host;
}

// Prepared hosts that no lookup is using. A lookup borrows one (or prepares
// one when all are busy) and gives it back, so there are never more hosts
// than lookups that ran at the same time. Kept here rather than in a
// thread_local: the Windows toolchain runs a thread's thread_local
// destructors after it has freed their storage.
class IdleHosts {
 public:
  ScriptHost Borrow() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!hosts_.empty()) {
        ScriptHost host = std::move(hosts_.back());
        hosts_.pop_back();
        return host;
      }
    }
    return HostWithMimeScript();
  }

  void GiveBack(ScriptHost host) {
    std::lock_guard<std::mutex> lock(mutex_);
    hosts_.push_back(std::move(host));
  }

 private:
  std::mutex mutex_;
  std::vector<ScriptHost> hosts_;
};

}  // namespace

// A fresh host that runs the whole script for every lookup spends its time
// compiling the script, starting the engine, building the 1063-entry table and
// tearing it all down again: milliseconds even with the script compiled ahead
// to bytecode, against microseconds for the call itself. getType reads nothing
// but its argument and the table, and these hosts run nothing else, so a
// prepared host gives every lookup the answer a fresh host would.
text::Text LookupMimeType(std::string_view name) {
  static IdleHosts idle;
  ScriptHost host = idle.Borrow();
  text::Text type = host.Run("getType", name);
  idle.GiveBack(std::move(host));
  return type;
}

}  // namespace http
