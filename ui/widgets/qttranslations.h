#pragma once
#include <QString>

namespace wf {

// The language of both programs' own texts: simplified Chinese.
inline constexpr const char *InterfaceLanguage = "zh_CN";

// Makes Qt's own texts (the file dialogs and their buttons, the standard buttons of message boxes,
// the context menu of a text box) speak the interface language, from the translations Qt installs
// (Debian: qt6-translations-l10n). Call once after the application object exists; a second call
// does nothing. Returns what could not be loaded, empty when all is well: the windows then work
// with Qt's English texts.
QString installQtTranslations();

} // namespace wf
