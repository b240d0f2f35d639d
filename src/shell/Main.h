#pragma once

#include <QString>

// The start-up procedure: splash, main window, start mode, first-run greeting.
// `commandLine` is the text after the program's name (empty: none).
void Main(const QString& commandLine);
