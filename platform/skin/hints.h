#pragma once

namespace platform {

// Pop-up hints (tool tips) of the whole program. While they are off, an event filter on
// the application swallows every tool-tip event; they are on by default. Switch them
// after the application object exists.
void setHintsEnabled(bool enabled);
bool hintsEnabled();

} // namespace platform
