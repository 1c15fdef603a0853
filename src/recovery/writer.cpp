#include "recovery/writer.h"

namespace recovery {

namespace {
// A flush that waits gives up after this long: a disk that hangs must not hang the window.
constexpr std::chrono::seconds kWaitLimit(5);
// Room for the changes of a turn of the writer, made before they come: a change is some tens of
// bytes, and a person never types this much in a second.
constexpr size_t kRoom = 256 * 1024;
}  // namespace

Writer::Writer(Disk& disk, std::chrono::milliseconds period)
    : disk_(disk), period_(period), thread_([this] { run(); }) {}

Writer::~Writer() {
    stop(true);
    {
        std::lock_guard lk(m_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

FileResult Writer::write(const std::string& bytes) {
    Target& t = target_;
    if (t.created) {
        if (FileResult r = disk_.append(t.path, bytes); !r) {
            t.created = false;
            return r;
        }
    } else {
        if (FileResult r = disk_.createFolder(t.folder); !r) return r;
        std::string whole = t.header + t.written + bytes;
        if (FileResult r = disk_.replace(t.path, whole); !r) return r;
        t.created = true;
    }
    t.written += bytes;
    return FileResult::success();
}

void Writer::run() {
    std::unique_lock lk(m_);
    while (!stopping_) {
        wake_.wait_for(lk, period_, [this] { return stopping_ || (flushWanted_ && !held_); });
        if (held_) continue;
        flushWanted_ = false;
        if (!active_ || pending_.empty()) {
            synced_ = appended_;
            done_.notify_all();
            continue;
        }
        // The disk is taken before the bytes, in the order start and stop take them, so that
        // bytes taken out of `pending_` are never missed by a stop that comes meanwhile.
        lk.unlock();
        std::unique_lock io(io_);
        lk.lock();
        if (!active_ || held_ || pending_.empty()) continue;
        // The buffer written last comes back empty to take the next changes: appending then
        // finds room already made, as typing should.
        std::string bytes;
        bytes.swap(spare_);
        bytes.swap(pending_);
        const uint64_t seq = appended_;
        lk.unlock();
        const FileResult r = write(bytes);
        lk.lock();
        if (r) {
            bytes.clear();
            if (spare_.capacity() < bytes.capacity()) spare_.swap(bytes);
            synced_ = seq;
            error_.reset();
            errorTold_ = false;
            errorPending_ = false;
        } else {
            pending_.insert(0, bytes);
            error_ = r.error;
            errorPending_ = !errorTold_;
            ++failures_;
        }
        done_.notify_all();
    }
}

void Writer::start(const std::string& folder, const std::string& path, const std::string& header) {
    stop(true);
    std::lock_guard io(io_);
    std::lock_guard lk(m_);
    target_ = Target{folder, path, header, false, {}};
    pending_.reserve(kRoom);
    spare_.reserve(kRoom);
    active_ = true;
    recorded_ = false;
    ++generation_;
}

FileResult Writer::stop(bool keep) {
    std::lock_guard io(io_);
    std::lock_guard lk(m_);
    if (!active_) return FileResult::success();
    FileResult r;
    if (keep) {
        if (!pending_.empty()) r = write(pending_);
    } else if (disk_.exists(target_.path)) {
        r = disk_.remove(target_.path);
    }
    if (!r) {
        error_ = r.error;
        errorPending_ = !errorTold_;
        ++failures_;
    }
    pending_.clear();
    synced_ = appended_;
    active_ = false;
    held_ = false;
    target_ = Target{};
    ++generation_;
    done_.notify_all();
    return r;
}

void Writer::append(std::string_view bytes) {
    std::lock_guard lk(m_);
    if (!active_) return;
    pending_.append(bytes);
    ++appended_;
    recorded_ = true;
}

bool Writer::flush(bool wait) {
    std::unique_lock lk(m_);
    if (!active_) return true;
    if (held_) return false;
    const uint64_t seq = appended_, generation = generation_, failures = failures_;
    flushWanted_ = true;
    wake_.notify_one();
    if (!wait) return true;
    done_.wait_for(lk, kWaitLimit, [&] {
        return synced_ >= seq || generation_ != generation || failures_ != failures;
    });
    return synced_ >= seq && generation_ == generation;
}

void Writer::hold(bool on) {
    {
        std::lock_guard lk(m_);
        held_ = on;
    }
    if (!on) wake_.notify_one();
}

bool Writer::recorded() const {
    std::lock_guard lk(m_);
    return recorded_;
}

std::optional<std::string> Writer::takeError() {
    // Asked after every change: nothing to lock while all is well.
    if (!errorPending_.load(std::memory_order_acquire)) return std::nullopt;
    std::lock_guard lk(m_);
    if (!error_ || errorTold_) return std::nullopt;
    errorTold_ = true;
    errorPending_ = false;
    return error_;
}

}  // namespace recovery
