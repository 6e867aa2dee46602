#pragma once

namespace orvtest {

// Paths fixed during static initialisation (the session log) follow the home folder, so a test
// program that must not write into the user's home starts itself again with a temporary one.
// Returns only in the restarted process (true) or when the restart failed (false); `marker` names
// the environment variable that carries the temporary home into the restarted process.
bool runWithTemporaryHome(const char* marker, char** argv);
// Removes the temporary home of the restarted process, unless ORV_KEEP_TEMP is set.
void removeTemporaryHome(const char* marker);

} // namespace orvtest
