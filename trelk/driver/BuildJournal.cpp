#include "trelk/driver/BuildJournal.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "trelk/core/Diagnostics.h"
#include "trelk/core/JournalKey.h"
#include "trelk/core/RunState.h"
#include "trelk/driver/FinishedSteps.h"

namespace trelk {

namespace {

// The record's first line: a file of the name that does not begin so is
// still read, for the objects it names cost at most a compile.
constexpr std::string_view HEADER = "TRELK journal\n";
// An object a step set out to make, one whose step failed, a CLP file TRELK made.
constexpr std::string_view MAKING = "MAKING ";
constexpr std::string_view FAILED = "FAILED ";
constexpr std::string_view CLP = "CLP ";

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// What the record files name: the objects a run set out to make, those not
// made whole, the CLP files TRELK made.
struct Entries {
  std::set<std::string> making, failed, clp;
};

// Reads one record file into entries; whether it was there.
bool read_record(RunState& rs, const char* name, Entries& entries) {
  std::unique_ptr<platform::TextReader> reader = rs.os.open_read(std::string(".\\") + name);
  if (!reader) return false;
  std::string_view text = reader->text();
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (starts_with(line, MAKING))
      entries.making.insert(journal_key(line.substr(MAKING.size())));
    else if (starts_with(line, FAILED))
      entries.failed.insert(journal_key(line.substr(FAILED.size())));
    else if (starts_with(line, CLP))
      entries.clp.insert(journal_key(line.substr(CLP.size())));
  }
  return true;
}

// Stores a record whole: written under the new name, then given the
// record's name. A cut at any point leaves the old record, the new one, or
// both, each whole (reading takes both). False when it failed; said.
bool store(RunState& rs, const std::string& text) {
  const std::string fresh = std::string(".\\") + BuildJournal::NEW_NAME;
  const std::string record = std::string(".\\") + BuildJournal::NAME;
  std::unique_ptr<platform::TextWriter> out = rs.os.create(fresh);
  bool stored = out != nullptr;
  if (out) {
    out->write(text);
    // On the disk before its name is given: a record that a power cut could
    // leave empty under the record's name would trust what it was to distrust.
    stored = out->close_synced();
  }
  if (!stored) {
    emit_message(rs, 0, compose("Unable to write journal file %s", {BuildJournal::NEW_NAME}));
    if (out) emit_reason(rs, out->failure_reason());
    // A part of a record must not stand beside the whole old one.
    if (out) rs.os.remove(fresh);
    return false;
  }
  rs.os.remove(record);  // rename never overwrites; a missing record is fine
  if (!rs.os.rename(fresh, record)) {
    // The new record stays under its own name, where the next run reads it.
    emit_message(rs, 0, compose("Unable to rename journal file %s to %s", {BuildJournal::NEW_NAME, BuildJournal::NAME}));
    return false;
  }
  rs.os.sync_current_directory();  // the record's name too
  return true;
}

// Removes the record of both names; false when one stays (said).
bool remove_record(RunState& rs) {
  bool gone = true;
  for (const char* name : {BuildJournal::NAME, BuildJournal::NEW_NAME}) {
    const std::string path = std::string(".\\") + name;
    if (rs.os.remove(path) || !rs.os.find_first(path)) continue;
    emit_message(rs, 0, compose("Unable to remove journal file %s", {name}));
    gone = false;
  }
  return gone;
}

// The objects the run's steps make, by key.
std::set<std::string> run_objects(const RunState& rs) {
  std::set<std::string> keys;
  for (const auto& object : rs.step.objects) keys.insert(journal_key(object.path));
  return keys;
}

}  // namespace

void BuildJournal::load(RunState& rs) {
  Entries entries;
  rs.run.journal_found = read_record(rs, NAME, entries);
  if (read_record(rs, NEW_NAME, entries)) rs.run.journal_found = true;
  rs.run.journal_steps_found = rs.os.find_first(std::string(".\\") + FinishedSteps::NAME).has_value();
  // An object a cut run set out to make is trusted again only when its step
  // is recorded finished and the object is still as it was then; one that a
  // step failed to make whole never is.
  const std::set<std::string> proven = FinishedSteps::proven_whole(rs, entries.making);
  rs.run.journal_proved = !proven.empty();
  for (const std::string& key : entries.making)
    if (proven.count(key) == 0) rs.planner.distrusted_objects.insert(key);
  rs.planner.distrusted_objects.insert(entries.failed.begin(), entries.failed.end());
  rs.clp.made_earlier.insert(entries.clp.begin(), entries.clp.end());
}

bool BuildJournal::begin(RunState& rs) {
  std::string text(HEADER);
  const std::set<std::string> making = run_objects(rs);
  for (const std::string& key : making) text.append(MAKING).append(key).append("\n");
  // What earlier runs did not trust and this one does not make again stays untrusted.
  std::set<std::string> carried;
  for (const std::string& key : rs.planner.distrusted_objects)
    if (making.count(key) == 0) carried.insert(key);
  for (const std::string& key : carried) text.append(FAILED).append(key).append("\n");
  std::set<std::string> clp(rs.clp.made_earlier.begin(), rs.clp.made_earlier.end());
  for (const ClpFile& file : rs.clp.file_list) clp.insert(journal_key(file.file_name));
  for (const std::string& key : clp) text.append(CLP).append(key).append("\n");
  rs.run.journal_begun = true;
  if (store(rs, text)) return true;
  // Nothing ran: a record that holds nothing from before may go again.
  if (carried.empty() && rs.clp.made_earlier.empty() && !rs.run.journal_found) remove_record(rs);
  return false;
}

namespace {

// finish, once the steps' lines are gone; ran: the batch file made the run's objects.
bool store_final(RunState& rs, const std::vector<std::string>& failed, bool ran) {
  // Only objects that are there can be trusted wrongly; a missing one is compiled anyway.
  std::set<std::string> keep;
  for (const std::string& path : failed)
    if (rs.os.find_first(path)) keep.insert(journal_key(path));
  const std::set<std::string> making = ran ? run_objects(rs) : std::set<std::string>{};
  for (const std::string& key : rs.planner.distrusted_objects)
    if (making.count(key) == 0 && rs.os.find_first(key)) keep.insert(key);
  // A CLP file TRELK made that is still there (a kept one) stays TRELK's.
  std::set<std::string> clp;
  for (const std::string& key : rs.clp.made_earlier)
    if (rs.os.find_first(key)) clp.insert(key);
  // The clean-up removed those it made, or said which stayed.
  for (const std::string& name : rs.run.temporaries_left)
    for (const ClpFile& file : rs.clp.file_list)
      if (file.file_name == name) clp.insert(journal_key(name));
  if (keep.empty() && clp.empty()) return remove_record(rs);
  std::string text(HEADER);
  for (const std::string& key : keep) text.append(FAILED).append(key).append("\n");
  for (const std::string& key : clp) text.append(CLP).append(key).append("\n");
  return store(rs, text);
}

}  // namespace

bool BuildJournal::finish(RunState& rs, const std::vector<std::string>& failed) {
  // A run that made nothing changes the record only to drop what the steps'
  // lines proved whole (they go with it); a dry run changes no file.
  const bool proved_only = !rs.run.journal_begun && rs.run.journal_proved && !rs.run.dry_run;
  if (!rs.run.journal_begun && !proved_only) {
    // Lines that a cut left behind their record vouch for nothing now.
    if (rs.run.journal_steps_found && !rs.run.dry_run) return FinishedSteps::remove(rs);
    return true;
  }
  // The record is changed first, the steps' lines go after it: the final
  // record names no object as being made, so lines a cut leaves beside it
  // vouch for nothing, while a cut before it leaves the begin record and
  // the lines that still prove the finished steps. (The other order lost
  // every finished step to a cut between the two.) A record that could not
  // be changed keeps its lines for the same reason.
  if (!store_final(rs, failed, rs.run.journal_begun)) return false;
  return FinishedSteps::remove(rs) && !rs.run.journal_failed;
}

}  // namespace trelk
