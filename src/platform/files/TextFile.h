#pragma once

#include "platform/system/Failure.h"
#include "platform/files/WatchedCalls.h"

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <functional>

#include <sys/types.h>

// Plain-text files as the editor reads and writes them whole.
namespace platform::textfile {

enum class Encoding { Utf8, Windows1252 };

// How a document's bytes map to its text, remembered from the load so that a
// save writes the same form.
struct Format {
    Encoding encoding = Encoding::Utf8;
    bool bom = false;
};

// Which file a path led to: the resolved file's device and inode, and
// whether the path itself was a symbolic link.
struct Identity {
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
    bool link = false;

    bool operator==(const Identity&) const = default;
};

// What the program's own file format asks of this layer: bytes that, at the
// start of a file, mark a text always written in the code page (empty: none).
struct Options {
    QByteArray codePageTag;
};

struct Loaded {
    QByteArray utf8;  // the text as UTF-8 bytes, without BOM, line ends as in the file
    Format format;
    Identity identity;
};

// The largest text the editor holds (its positions are 32-bit); a larger
// file is refused with tooLargeText().
inline constexpr qint64 MaxTextBytes = 2'000'000'000;
QString tooLargeText();
// Whether a failure is the refusal of a file larger than MaxTextBytes.
bool isTooLarge(const Failure& failure);

// What the path leads to now; not known when nothing is there.
Identity identify(const QString& path);
// Whether the file at `path` (identified as `now`) is the one a save given
// up put there once its hung call came back.
bool savedLate(const QString& path, const Identity& now);

// A save refused because no file can be made in the target's folder (the
// temporary file), though the file itself may be writable.
class FolderNotWritable : public Failure {
public:
    FolderNotWritable();
};

// A save given up while its rename had not come back: the file may still
// be replaced once the drive answers.
class RenameNotAnswered : public Failure {
public:
    RenameNotAnswered();
};

// The hint that follows a failed save's message: a drive that did not
// answer (and whether the file may still be replaced), the folder that
// cannot be written, or else the file that may be read-only.
QString saveFailureHint(const Failure& failure);

// Why a file did not open (a failure's number): a drive that did not
// answer, or else a file missing or in use.
QString openFailureHint(int number);

// How a load on a worker thread stands, for the thread that waits for it.
using LoadWatch = watched::Watch;

// One read call of a watched load takes at most this many bytes, and
// fewer on a slow share, so that each call comes back well within the
// limit.
inline constexpr qint64 WatchedReadBytes = qint64(256) << 10;

// The bytes watched loads hold now (what they have read so far): a load
// given up holds none, also while its call hangs.
qint64 bytesHeldByLoads();

// Reads a regular file whole. Anything else (missing, folder, pipe, device)
// fails at once like a missing file (Failure 53); never blocks.
// A file larger than the memory that can be spared fails with Failure 7, as
// does one that grows past it while being read.
Loaded load(const QString& path, const Options& options = {});

// load() with its calls watched: a load given up stops at its next call.
// A file whose earlier watched load hangs in a call fails at once with 71
// ("Datenträger nicht bereit"), so that it holds no second thread.
Loaded load(const QString& path, const Options& options, LoadWatch* watch);

// Loads on a worker thread while this thread runs `whileWaiting`; a call
// that has not come back within `limitMs` fails the load with 71. With no
// thread to be had, the file is read on this thread.
Loaded loadWithin(const QString& path, const Options& options, int limitMs,
                  const std::function<void()>& whileWaiting = {});

// Decodes bytes as load() does: valid UTF-8 (BOM or not) is UTF-8, anything
// else Windows-1252; bytes that begin with the options' tag are always
// Windows-1252.
Loaded decode(const QByteArray& bytes, const Options& options = {});

// The bytes that save() would write for this text in this format. A
// Windows-1252 document is written in the code page (a text beginning with
// the options' tag byte for byte); a text
// that Windows-1252 cannot hold is written as UTF-8 rather than lost
// (*written tells the format used).
QByteArray encode(const QByteArray& utf8, const Format& format, Format* written = nullptr,
                  const Options& options = {});

// Writes atomically: a temporary file in the same folder renamed over the
// target, keeping its permissions and writing through a symbolic link to a
// regular file (the kernel's rules for following links hold). A failure
// (Failure with its number) leaves the old file as it was.
void save(const QString& path, const QByteArray& utf8, const Format& format,
          Format* written = nullptr, const Options& options = {});

// Writes a file as save() does, its bytes handed to `put` by `produce` a
// piece at a time; a failure of `put` (thrown on) or of `produce` leaves
// the old file as it was.
using Put = std::function<void(const char* data, qint64 size)>;
void saveStream(const QString& path, const std::function<void(const Put& put)>& produce);

// Removes what saves killed mid-way left in the folder (hidden temporary
// files of our own making whose writer is gone); a save does so beside its
// document, the start beside the last document.
void removeLeftoverTemporaries(const QString& folder);

// Whether the file opens for reading (the Windows probe); only regular
// files, and only one that answers within the limit.
bool probe(const QString& path);
// probe() on a worker thread, as loadWithin() loads: a file that does not
// answer within `limitMs`, or whose watched load hangs, does not open.
// `failure` (if given) gets why not: 71 when it did not answer, else 53;
// 0 when it opens.
bool probeWithin(const QString& path, int limitMs, const std::function<void()>& whileWaiting = {},
                 int* failure = nullptr);

// The memory that can be spared now (what the system has without swapping,
// within the process's address-space limit), or -1 when unknown; the read
// bound's injection counts here too.
qint64 spareMemory();

// Test hook: loads act as if the spare memory allowed reading at most this
// many bytes (-1: off, ask the system).
void injectReadBound(qint64 bytes);

// Test hook: loads read with this call instead of the system's read
// (nullptr restores it), for a file system that misbehaves.
using ReadCall = ssize_t (*)(int fd, void* buffer, size_t size);
void setReadCall(ReadCall call);

// Test hook: saves write with this call instead of the system's write
// (nullptr restores it), for a file system that takes writes slowly.
using WriteCall = ssize_t (*)(int fd, const void* buffer, size_t size);
void setWriteCall(WriteCall call);

// Test hook: the next save fails after writing this many bytes (-1: off), as
// a write the system refused with `error` fails.
void injectWriteFailure(qint64 afterBytes, int error = ENOSPC);

}  // namespace platform::textfile
