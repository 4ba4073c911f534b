#pragma once

// The whole start-up of KelvoranEdit: the application, its one window, the message loop.
// Returns the exit code.
int EditorStart(int &argc, char **argv);
