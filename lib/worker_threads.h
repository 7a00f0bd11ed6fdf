// A few threads of the process that run work handed to them, first come
// first served: work that the main thread wants done meanwhile (pictures
// decoded ahead or at once). The threads start with the first work and
// stay for the process's life, so that handing work over costs no thread's
// start.
//
// The work is the caller's: it must not throw, and whatever it shares with
// the thread that handed it over is synchronised by the caller (see
// script/pictures/picture_jobs.h). Work still queued when the process ends
// is not run.
#pragma once

#include <functional>

namespace nesu {

// Queues the work for the next free worker thread. False when no thread
// could be started (the work is then not queued).
bool RunOnWorkerThread(std::function<void()> work);

}  // namespace nesu
