#pragma once

#include <QString>

class QTranslator;

// Results of installLanguage.
enum InstallLanguageResult : int {
    LanguageInstalled = 0,       // or nothing to install for the source language
    LanguageUnavailable = -1,    // no controller or language service, not ready, no code, refused
    LanguageFileMissing = -10,
    LanguageFileUnloadable = -11
};

// Loads "Language/<code>/<code>_1.tpl" for the controller's language into `translator` and
// installs it. For the two file failures `message` holds the warning for the operator.
int installLanguage(QTranslator& translator, QString& message);
