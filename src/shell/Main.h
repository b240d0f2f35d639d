#pragma once

#include "platform/files/TextFile.h"

#include <QString>

// The start-up procedure: splash, main window, start mode, first-run greeting.
// `commandLine` is the text after the program's name (empty: none).
void Main(const QString& commandLine);

// Reads the file named on the command line (empty: none) and lays it into an
// editor document on another thread while the splash shows, so that its
// load finds the text ready; the load reads again whatever is not.
void ReadAhead(const QString& commandLine, const platform::textfile::Options& options);
