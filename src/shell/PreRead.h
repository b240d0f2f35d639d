#pragma once

#include "platform/TextFile.h"

#include <QString>

#include <optional>

// The file named on the command line is read and decoded on a worker thread
// while the splash shows, so that the open steps find the text ready when
// they reach the load. Only a read that succeeded and whose file is still the
// same is handed over; anything else is read again at the load, which then
// gives its own message at its own moment.
namespace shell::preread {

// Starts reading `path` (empty: nothing) as the editor will load it, with
// its options. Any earlier read is dropped. Call it only once the
// application object exists: the read makes Qt objects on its thread.
void start(const QString& path, const platform::textfile::Options& options = {});

// The text read for `path`, waiting for the read to end; none when no read of
// that path succeeded or the file changed since. The read is used up.
std::optional<platform::textfile::Loaded> take(const QString& path);

// Whether no read is under way (none started, or it has ended).
bool ended();

// Drops a read that was not taken, freeing its memory.
void drop();

}  // namespace shell::preread
