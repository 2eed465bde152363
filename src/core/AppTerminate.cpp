/*
 * Holds the termination request in one atomic flag that several threads may use.
 */
#include "core/AppTerminate.h"

#include <atomic>

namespace {
std::atomic<bool> g_terminate{false};
}

void RequestTerminate() { g_terminate.store(true); }
bool TerminateRequested() { return g_terminate.load(); }
void ClearTerminateRequest() { g_terminate.store(false); }
