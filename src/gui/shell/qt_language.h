#pragma once

class QCoreApplication;

// Qt's own texts (file dialogs, the edit menus of text fields, message box buttons) in Russian, whatever the
// system's language: the program speaks Russian throughout. False when Qt's Russian catalogue is not
// installed (Debian: qt6-translations-l10n); Qt's texts then stay English.
bool installQtTranslations(QCoreApplication &app);
