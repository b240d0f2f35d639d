#pragma once

// Qt's own dialogs (colour, folder, printer) and the standard texts of its
// controls speak the user's language, as the program's own windows do.
namespace platform {

// Loads Qt's translations for the current locale into the application;
// without them (or for English) Qt stays English. Returns whether any
// were loaded.
bool useQtTranslations();

}  // namespace platform
