// The journal of a run that changes the machine, on the disk: the setup program and the
// uninstaller write what they are about to change (and keep the earlier bytes of what they
// overwrite) before they change it, each entry flushed to the disk first. A run that was stopped
// at any instant is then put right by the next start of either program: taken back when it had
// not reached its commit point, finished forward when it had.
//
// The journal and the kept copies lie in a folder of the product's own under the common
// application data ("<product> Setup"), so a later run finds them without knowing where the
// product was being installed. The folder exists only while a run is under way or was stopped.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "catalog/journal_records.h"

// The product whose runs are journalled (names the folder). Set once, before anything else.
// The folder lies under the common application data (the Windows folder when that is unknown).
void UseJournalOf(const std::string& product);
std::string JournalFolder();

// Appends Entry and flushes it to the disk; the first append starts the journal of a run of kind
// Run. Raises EInOutError (naming the journal) when it cannot be written: then nothing may change.
// Appends the Count entries from First in order with one flush for them all, so that what a run
// is about to do many times over costs one trip to the disk; the first append starts the journal
// of a run of kind Run. Raises EInOutError (naming the journal) when it cannot be written: then
// nothing may change.
void AppendJournalEntries(const TJournalEntry* first, size_t count, TJournalRun run = TJournalRun::Installation);
inline void AppendJournalEntry(const TJournalEntry& entry, TJournalRun run = TJournalRun::Installation) {
    AppendJournalEntries(&entry, 1, run);
}
inline void AppendJournalEntries(const std::vector<TJournalEntry>& entries, TJournalRun run) {
    AppendJournalEntries(entries.data(), entries.size(), run);
}
// Copies the file Path into the journal's folder, flushed, and returns the copy's name there.
// Raises EInOutError naming Path when the copy cannot be made whole.
std::string KeepJournalCopy(const std::string& path);
// Called after each entry is on the disk, with a word for the step it prepares (the entry's kind;
// for a file written, what the file is), and by the setup program's finish ("Finished"). Set only
// by the test build that holds a run at its steps; null otherwise.
using TJournalStepHook = void (*)(const char* step);
extern TJournalStepHook JournalStepHook;

// What this run has journalled, in order (still there once its journal is closed).
const std::vector<TJournalEntry>& JournalEntries();
bool JournalOpen();

// Puts back what Entries changed before the commit point, newest first. False when a file could not
// be given its earlier bytes (it is in use): the journal must then stay for a later try.
bool TakeBackJournal(const std::vector<TJournalEntry>& entries) noexcept;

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
// before it failed (Stopped is then set).
std::vector<TStepResult> FinishJournal(const std::vector<TJournalEntry>& entries, bool& stopped) noexcept;

// Ends this run's journal: the kept copies, the journal and its folder are deleted. Called once
// the run was taken back whole or finished; never while a kept copy may still be needed.
void CloseJournal() noexcept;
// Stops writing this run's journal but leaves it on the disk, for the next start to put right.
void AbandonJournal() noexcept;

// What the start of a program found of an earlier run that was stopped.
struct TRecovery {
    bool Found = false;  // a stopped run's journal was there and has been acted on
    TJournalRun Run = TJournalRun::Installation;
    bool Forward = false;  // it had passed its commit point and was finished
    bool Complete = true;  // false: something could not be put right; the journal stays
    std::string Problem;   // then: what, for the message
};
// Looks for a stopped run's journal and puts the machine right: never raises. Costs one look at
// the folder when there is none.
TRecovery RecoverStoppedRun() noexcept;
// The sentence that tells the user what the recovery did (empty when nothing was found).
std::string RecoveryText(const TRecovery& recovery, const std::string& product);
