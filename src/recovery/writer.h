#pragma once
// The journal's background writer. A change is handed over as bytes and kept in memory; a thread
// of its own writes what has gathered and syncs it at least every `period`, and at once when
// asked (a page switch, a print, the close question). Handing bytes over never waits for the
// disk, so typing never does.
//
// A write that fails (a full disk) keeps the bytes and is tried again at the next turn; the
// failure is kept for the window to tell once (`takeError`). After a failure the next write puts
// the whole journal in place again, so that a part written before the failure never ends up in
// its middle.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "recovery/disk.h"

namespace recovery {

class Writer {
  public:
    explicit Writer(Disk& disk, std::chrono::milliseconds period = std::chrono::milliseconds(500));
    ~Writer();  // what is pending is written first
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // The bytes appended from now on belong to the journal `path`. Its first write makes
    // `folder`, then puts `header` and the bytes in place of any file at `path`; later writes
    // append. What is pending for the previous journal is written first.
    void start(const std::string& folder, const std::string& path, const std::string& header);
    // Ends the current journal. `keep`: what is pending is written first and the file stays;
    // otherwise what is pending is dropped and the file removed.
    FileResult stop(bool keep);
    // Hands over the bytes of one or more changes. Never waits for the disk.
    void append(std::string_view bytes);
    // Writes and syncs at once what was handed over so far; with `wait`, returns once it is on
    // the disk (true) or the write failed or took too long (false).
    bool flush(bool wait);
    // While held nothing is written (a recovery re-applying changes writes them all at once).
    void hold(bool on);
    // Something was handed over since `start`.
    bool recorded() const;
    // The reason of a failed write, once per run of failures; empty when there is none to tell.
    std::optional<std::string> takeError();

  private:
    struct Target {
        std::string folder, path, header;
        bool created = false;  // the file holds the header and `written`
        std::string written;   // everything written so far, to put back whole after a failure
    };

    void run();
    // Writes `bytes` to the current journal; called with io_ held.
    FileResult write(const std::string& bytes);

    Disk& disk_;
    const std::chrono::milliseconds period_;

    mutable std::mutex m_;  // everything below
    std::mutex io_;         // held while the disk is touched
    std::condition_variable wake_, done_;
    Target target_;
    bool active_ = false;
    uint64_t generation_ = 0;  // changes with every start and stop
    std::string pending_;
    std::string spare_;  // an empty buffer with room, to take pending_'s place at the next write
    uint64_t appended_ = 0, synced_ = 0;  // hand-overs so far, and those on the disk
    uint64_t failures_ = 0;
    bool recorded_ = false;
    bool flushWanted_ = false, held_ = false, stopping_ = false;
    std::optional<std::string> error_;
    std::atomic<bool> errorPending_{false};  // error_ is set and not yet told: read without m_
    bool errorTold_ = false;
    std::thread thread_;
};

}  // namespace recovery
