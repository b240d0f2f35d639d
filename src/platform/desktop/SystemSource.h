#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

// What the machine tells about itself, in the shape the system information
// window asks for: memory, processor, operating system, drives, folders and
// names, keyboard and screen. Every call asks afresh. Tests put a source of
// their own in place of the machine's.
namespace platform {

struct MemoryStatus {
    quint32 memoryLoad = 0;  // percent of physical memory in use
    quint64 totalPhys = 0;
    quint64 availPhys = 0;
    quint64 totalPageFile = 0;  // swap stands for the page file
    quint64 availPageFile = 0;
};

struct OsVersion {
    bool ok = false;
    int major = 0;  // the kernel's version
    int minor = 0;
    QString name;   // the distribution's name
};

// The kinds of drive, numbered as the desktop the program was designed for
// numbers them; 0 when the kind cannot be told.
enum class DriveKind { Unknown = 0, Removable = 2, Fixed = 3, Remote = 4, CdRom = 5, RamDisk = 6 };

struct DriveSpace {
    bool ready = false;  // false: the file system did not answer (in time)
    quint64 total = 0;
    quint64 free = 0;
};

class SystemSource {
public:
    virtual ~SystemSource() = default;

    virtual MemoryStatus memory() const = 0;
    virtual QString processorName() const = 0;
    virtual int processorCount() const = 0;
    virtual OsVersion version() const = 0;

    // The mount points of the mounted file systems, as the file panel lists them.
    virtual QStringList driveRoots() const = 0;
    virtual DriveKind driveKind(const QString& root) const = 0;
    // Never blocks the window on a file system that does not answer.
    virtual DriveSpace driveSpace(const QString& root) const = 0;
    // Empty optional: the label could not be read; an empty text: no label.
    virtual std::optional<QString> volumeLabel(const QString& root) const = 0;
    virtual std::optional<quint32> serialNumber(const QString& root) const = 0;

    virtual QString homeFolder() const = 0;
    virtual QString systemFolder() const = 0;
    virtual QString tempFolder() const = 0;
    virtual QString hostName() const = 0;
    virtual QString userName() const = 0;

    virtual int keyboardType() const = 0;
    virtual int functionKeys() const = 0;
    virtual bool mousePresent() const = 0;
    virtual QSize screenPixels() const = 0;
    virtual int colourDepth() const = 0;
};

// The machine's source, or the one a test put in place.
const SystemSource& systemSource();
// Null: the machine's again. The caller keeps the source alive meanwhile.
void setSystemSource(const SystemSource* source);

// How long a drive may take to tell its size before it counts as not ready.
constexpr int DriveAnswerLimitMs = 500;

}  // namespace platform
