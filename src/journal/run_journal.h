// The journal of a run that changes the machine, on the disk: the setup program and the
// uninstaller write what they are about to change (and keep the earlier bytes of what they
// overwrite) before they change it, each batch of entries flushed and acknowledged first. A run
// that was stopped at any instant is then put right by the next start of either program: taken
// back when it had not reached its commit point, finished forward when it had.
//
// The journal and the kept copies lie in a folder of the product's own under the common
// application data ("<product> Setup", see journal_folder.h), so a later run finds them without
// knowing where the product was being installed. Nothing in that folder is obeyed blindly: a
// damaged journal, or one with an entry that no run of the product writes, is kept as it is and
// nothing of it is acted on.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "journal/journal_folder.h"
#include "records/journal_records.h"

// Appends the Count entries from First in order with one flush for them all, then acknowledges
// them (a second flush): only then may the changes they announce be made. The first append
// starts the journal of a run of kind Run. Raises EInOutError (naming the journal) when it cannot
// be written: then nothing may change.
void AppendJournalEntries(const TJournalEntry* first, size_t count, TJournalRun run = TJournalRun::Installation);
inline void AppendJournalEntry(const TJournalEntry& entry, TJournalRun run = TJournalRun::Installation) {
    AppendJournalEntries(&entry, 1, run);
}
inline void AppendJournalEntries(const std::vector<TJournalEntry>& entries, TJournalRun run) {
    AppendJournalEntries(entries.data(), entries.size(), run);
}
// Copies the file Path into the journal's folder, flushed; gives the copy's name there and its
// size. Raises EInOutError naming the file that could not be read or written.
std::string KeepJournalCopy(const std::string& path, int64_t& size);
// Called after each entry is on the disk, with a word for the step it prepares (the entry's kind;
// for a file written, what the file is), and by the setup program's finish ("Finished"). Set only
// by the test build that holds a run at its steps; null otherwise.
using TJournalStepHook = void (*)(const char* step);
extern TJournalStepHook JournalStepHook;

// What this run has journalled, in order (still there once its journal is closed).
const std::vector<TJournalEntry>& JournalEntries();
bool JournalOpen();

// Puts back what Entries changed before the commit point, newest first: files the run created
// deleted, files it replaced given their earlier bytes back from the kept copies (which stay until
// the journal is closed), values and keys as they were. Every step is tried; the result names
// what could not be put back (empty when everything was): the journal must then stay.
std::string TakeBackJournal(const std::vector<TJournalEntry>& entries) noexcept;

// What finishing a removal's entry did.
enum class TStepOutcome { Done, Absent, Kept, Failed, MovedAside, Skipped };
struct TStepResult {
    size_t Entry = 0;  // index in the entries
    TStepOutcome Outcome = TStepOutcome::Done;
    DWORD Error = 0;    // Failed: the system's error code
    std::string Aside;  // MovedAside: where the file went
};
// Carries out Entries' work after the commit point, in order: the keys and values an installation
// makes, everything a removal removes. Each step can be done again. Stops at a StopIfBlocked when a file
// before it failed (Stopped is then set). A removal that cannot finish does not start: when a
// program holds one of the product's files before the first StopIfBlocked, nothing is done, Stopped
// is set and the results name each such file as failed.
std::vector<TStepResult> FinishJournal(const std::vector<TJournalEntry>& entries, bool& stopped) noexcept;
// How a failed step is named in a message ("C:\...\X.DLL (in use by another program)").
std::string StepText(const TJournalEntry& entry, const TStepResult& step);

// Ends this run's journal: the journal is retired first, then the kept copies go, then the
// retired journal. Called once the run was taken back whole or finished; never while a kept copy
// may still be needed.
void CloseJournal() noexcept;
// Stops writing this run's journal but leaves it on the disk, for the next start to put right.
void AbandonJournal() noexcept;

// What the start of a program found of an earlier run that was stopped.
struct TRecovery {
    bool Found = false;  // a stopped run that had changed the machine was put right, or tried to be
    TJournalRun Run = TJournalRun::Installation;
    bool Forward = false;  // it had passed its commit point and was finished
    bool Complete = true;  // false: something could not be put right; the journal stays
    bool Damaged = false;  // the journal was not obeyed at all (damaged, or not a run of ours)
    bool Held = false;     // a removal not begun: a program holds a file of the product
    std::string Problem;   // not Complete: what is left, or what is wrong with the journal
};
// Looks for a stopped run's journal and puts the machine right: never raises. The journal's
// folder must have been secured (a run lock taken). Costs a look into the folder when there is
// nothing to do.
TRecovery RecoverStoppedRun() noexcept;
// The sentence that tells the user what the recovery did (empty when there is nothing to say).
std::string RecoveryText(const TRecovery& recovery, const std::string& product);
// Whether the recovery leaves the machine in a state no new run may begin over.
inline bool RecoveryBlocks(const TRecovery& recovery) { return recovery.Damaged || !recovery.Complete; }
