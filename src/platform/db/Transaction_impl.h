/*
 * Runs work in a Transaction and repeats it after a conflict or duplicate key, pausing 50 ms, then
 * 100 ms and so on.
 */
#pragma once
// Template part of Transaction.h.
#include "Connection.h"
#include "Error.h"

#include <thread>
#include <chrono>

namespace db {

template <class F>
auto withRetry(Connection &conn, F &&work, int attempts) -> decltype(work())
{
    for (int i = 1;; ++i) {
        try {
            Transaction tr(conn);
            if constexpr (std::is_void_v<decltype(work())>) {
                work();
                tr.commit();
                return;
            } else {
                auto r = work();
                tr.commit();
                return r;
            }
        } catch (const Error &e) {
            // tr is already destroyed, so a transaction still active is an outer one it had joined
            // and marked failed; repeating could not save that.
            if (i >= attempts || !(e.isConflict() || e.isDuplicateKey()) || conn.activeTransaction())
                throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(50 * i));
        }
    }
}

} // namespace db
