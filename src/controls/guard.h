#pragma once
// One guard for every operation a control starts on a table for the user: a guard's silent abort
// refuses it without a word; any other failure is told through the host's dialogs, never dropped.

#include <exception>

#include "dataset/table.h"
#include "quotation/dialogs.h"

namespace controls {

// Runs `op`; true when it went through.
template <typename Op>
bool guarded(quotation::Dialogs& dialogs, Op&& op) {
    try {
        op();
        return true;
    } catch (const dataset::Abort&) {
        return false;
    } catch (const std::exception& e) {
        dialogs.error(e.what());
        return false;
    }
}

}  // namespace controls
