#pragma once

#include "shell/Version.h"

#include <QString>

// The help page's fixed text: lines end in CR LF, the title line names the
// version.
QString HelpText(const ProgramVersion& version = TolvendiVersion);

// The info area's text while the help page is up: three lines broken by a
// lone CR, the last one the version with its revision, "(1.42.00)".
QString HelpInfoCaption(const ProgramVersion& version = TolvendiVersion);
