#pragma once

#include <QByteArray>
#include <QString>

// Plain-text files as the editor reads and writes them whole.
namespace platform::textfile {

enum class Encoding { Utf8, Windows1252 };

// How a document's bytes map to its text, remembered from the load so that a
// save writes the same form.
struct Format {
    Encoding encoding = Encoding::Utf8;
    bool bom = false;
};

struct Loaded {
    QByteArray utf8;  // the text as UTF-8 bytes, without BOM, line ends as in the file
    Format format;
};

// Reads a regular file whole. Anything else (missing, folder, pipe, device)
// fails at once like a missing file (Failure 53); never blocks.
// A file larger than the memory that can be spared fails with Failure 7.
Loaded load(const QString& path);

// Decodes bytes as load() does: valid UTF-8 (BOM or not) is UTF-8, anything
// else Windows-1252; bytes that begin with the encoded-document tag are always
// Windows-1252.
Loaded decode(const QByteArray& bytes);

// The bytes that save() would write for this text in this format. A text
// beginning with the encoded-document tag is written as Windows-1252; a text
// that Windows-1252 cannot hold is written as UTF-8 rather than lost
// (*written tells the format used).
QByteArray encode(const QByteArray& utf8, const Format& format, Format* written = nullptr);

// Writes atomically: a temporary file in the same folder renamed over the
// target, keeping its permissions and writing through a symbolic link. A
// failure (Failure with its number) leaves the old file as it was.
void save(const QString& path, const QByteArray& utf8, const Format& format,
          Format* written = nullptr);

// Whether the file opens for reading (the original's probe); only regular files.
bool probe(const QString& path);

// Test hook: the next save fails after writing this many bytes (-1: off).
void injectWriteFailure(qint64 afterBytes);

}  // namespace platform::textfile
