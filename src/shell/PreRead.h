#pragma once

#include "platform/files/TextFile.h"

#include <QString>

#include <any>
#include <climits>
#include <functional>
#include <optional>

// The file named on the command line is read and decoded on a worker thread
// while the splash shows, so that the open steps find the text ready when
// they reach the load. Only a read that succeeded and whose file is still the
// same is handed over; anything else is read again at the load, which then
// gives its own message at its own moment.
namespace shell::preread {

// Further work once the text is read (laying it into the editor's
// document): `make` runs on the window's thread at its next pass through the
// event loop, or at the take if that comes first; `prepare` then runs on the
// reading thread with the text and what `make` made. What `prepare` makes
// travels with the text.
using Maker = std::function<std::any()>;
using Preparation = std::function<std::any(const platform::textfile::Loaded&, std::any made)>;

// Starts reading `path` (empty: nothing) as the editor will load it, with
// its options, then prepares the text. Any earlier read is dropped. Call it
// only once the application object exists, on its thread: the read makes Qt
// objects on its own thread.
void start(const QString& path, const platform::textfile::Options& options = {}, Preparation prepare = {},
           Maker make = {});

struct Early {
    platform::textfile::Loaded loaded;
    std::any prepared;  // empty without a preparation or when it made nothing
};

// The text read for `path`, waiting for the read to end; none when no read of
// that path succeeded or the file changed since. The read is used up. A
// read whose call has not come back within `limitMs` is given up (none);
// `whileWaiting` runs between looks.
std::optional<Early> take(const QString& path, int limitMs = INT_MAX,
                          const std::function<void()>& whileWaiting = {});

// Whether no read is under way (none started, or it has ended).
bool ended();

// Drops a read that was not taken, freeing its memory.
void drop();

}  // namespace shell::preread
