#pragma once

namespace platform {

// Asks the application to end: the running code goes on, and the program ends as soon
// as control returns to an event loop (every nested modal loop closes too).
void requestTerminate();
bool terminationRequested();
void resetTerminationRequest(); // for tests

} // namespace platform
// Start-up runs the main loop only when no termination was requested before it.
