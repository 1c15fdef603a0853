#pragma once
// Disks for the journal tests: the real one, whose writes can be made to fail as a full disk
// would, counting what reaches it.

#include <atomic>
#include <mutex>

#include "recovery/disk.h"

namespace discos {

class DiscoFalho : public recovery::LocalDisk {
  public:
    std::atomic<bool> falhaEscrita{false};  // appends and replacements fail
    std::atomic<bool> falhaRenomeio{false};
    std::atomic<int> escritas{0};  // writes that reached the disk

    recovery::FileResult replace(const std::string& path, std::string_view bytes) override {
        if (falhaEscrita) return recovery::FileResult::failure("não há espaço livre no disco");
        ++escritas;
        return LocalDisk::replace(path, bytes);
    }
    recovery::FileResult append(const std::string& path, std::string_view bytes) override {
        if (falhaEscrita) return recovery::FileResult::failure("não há espaço livre no disco");
        ++escritas;
        return LocalDisk::append(path, bytes);
    }
    recovery::FileResult rename(const std::string& from, const std::string& to) override {
        if (falhaRenomeio) return recovery::FileResult::failure("permissão negada");
        return LocalDisk::rename(from, to);
    }
};

}  // namespace discos
