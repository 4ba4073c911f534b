#pragma once

namespace platform {

// Gives the heap's free memory back to the system (glibc keeps it otherwise), after big
// work whose memory is freed.
void releaseFreeMemory();

} // namespace platform
