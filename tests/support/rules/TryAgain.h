// What an operator does when the program answers that other workstations are changing the same
// bills or stock at this moment ("…请稍后再试"): nothing was changed, and the same command is given
// again. The program gives up after a few attempts within a few seconds, so how often it does
// depends on the speed of the machine; workstations of the contention tests answer it as an
// operator does, and count the times, instead of failing a busy machine.
#pragma once

#include "platform/db/Error.h"

namespace lztest {

// Runs `command` until the program does not answer "try again later"; adds the answers to *again.
template <class F>
auto TryAgainWhileBusy(int *again, F &&command) -> decltype(command())
{
    for (;;) {
        try {
            return command();
        } catch (const db::Error &e) {
            if (!e.isConflict() && !e.isDuplicateKey())
                throw;
            ++*again;
        }
    }
}

} // namespace lztest
