#pragma once
// A script run whose batch holds an entry with no file stops there with a message, instead of
// leaving the next step a batch with a hole in it.
#include <string>

// True (after the message) when a running script's batch still holds an empty entry, which
// ended the window's run; the caller then fails its step.
bool missing_entry_stops_run(const std::string& module);
