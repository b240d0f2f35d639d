#pragma once

#include <QString>

// Deleting one file and creating one folder, as the file panel's commands do
// them: one call each, never through a shell.
namespace platform::files {

// Removes the file (a symbolic link itself, never its target). A failure
// throws with a German description of the cause.
void removeFile(const QString& path);

// Creates this one folder; a missing parent folder is a failure, as is a
// name that exists already.
void makeFolder(const QString& path);

// The German description of a failed file-system call's errno.
QString describeErrno(int code);

}  // namespace platform::files
