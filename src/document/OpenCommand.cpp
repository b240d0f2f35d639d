#include "shell/MainScreen.h"

// The open command, the file panel and the load come with the opening work;
// until then the readme offer and the command line open nothing.
void MainScreen::RShow() {}

void MainScreen::LoadCommand(const QString& commandLine) { Q_UNUSED(commandLine); }
