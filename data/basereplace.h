#pragma once

// The replacement of Base's tables as a transaction that a kill or a power cut cannot
// leave half done. Before the first table moves, a plan of the moves is written to
// Tmp and made durable: which file of Base each new table replaces (kept in a
// Tmp/replaced-* folder) and which it places where none was. The plan goes only when
// every new file and the folder Base are on disk. A start that finds a plan undoes it
// before any table is read.

#include "data/archive.h"

#include <QString>

#include <functional>

namespace data {

// What the start found of an interrupted replacement.
struct ReplaceRecovery {
    enum class Outcome {
        None,   // no plan: nothing was interrupted
        Undone, // Base is again as it was before the interrupted replacement
        Failed, // Base could not be put back; the plan and the replaced files are kept
    };
    Outcome outcome = Outcome::None;
    ReplaceKind kind = ReplaceKind::Restore;
    QString message; // what to tell the user; empty for None
};

// Undoes an unfinished replacement of Base's tables from its plan, then removes the
// staging and set-aside folders of Tmp that no plan needs. A plan that does not read is
// no plan. Call while holding the folder's lock, before any table is read. Never throws.
ReplaceRecovery recoverInterruptedReplace();

// Called with the number of each step of replaceInBase that changes the disk (the plan
// written, each file set aside, each file placed, the files made durable), so that a
// process can be stopped there as a kill would stop it. Empty: none.
void setReplaceStepHook(std::function<void(int step)> hook);

// Renames a file, replacing a file of the target's name in one step. False on failure.
bool moveFile(const QString &from, const QString &to);

} // namespace data
