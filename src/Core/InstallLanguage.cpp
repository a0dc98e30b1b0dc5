/*
 * Installs the translation that fits the controller's current language. It checks the service,
 * asks for the language code, then finds, loads and installs the file, and the first step to fail
 * decides the result code. Only a missing or unloadable file also sets a message.
 */
#include "InstallLanguage.h"

#include <Ambrel/GlobalContext.h>
#include <LogHelper.h>
#include <TarvixBusiness/ILanguage.h>
#include <TarvixUtil/FileSystem.h>

#include <QCoreApplication>
#include <QTranslator>

int installLanguage(QTranslator& translator, QString& message)
{
    message.clear();
    // The language service is asked for only once a controller exists.
    TarvixBusiness::ILanguage* language = g_pContext->GetController() ? g_pContext->getLanguage() : nullptr;
    if (!language || !language->isReady())
        return LanguageUnavailable;

    TarvixBusiness::LanguageInfo info;
    language->getLanguageInfo(&info);
    const std::string& code = info.current.code;
    writeLog<spdlog::level::info>("lang Code:{}", code);
    if (code.empty())
        return LanguageUnavailable;
    if (code == "ZH-CN")
        return LanguageInstalled; // the source texts are Chinese

    // Code "EN-US" gives "Language/EN-US/EN-US_1.tpl", relative to the working directory.
    const std::string path = "Language/" + code + "/" + code + "_1.tpl";
    if (!TarvixUtil::FileExist(path)) {
        writeLog<spdlog::level::err>("language file is not exist:{}", path);
        message = QStringLiteral("Warning: language pack verification failed, some functions may be "
                                 "affected, please reinstall the software in time!");
        return LanguageFileMissing;
    }
    if (!translator.load(QString::fromStdString(path))) {
        writeLog<spdlog::level::err>("load language failed:{}", path);
        message = QStringLiteral("Warning: language environment initialization failed, some "
                                 "functions may be affected, please reinstall the software in time!");
        return LanguageFileUnloadable;
    }
    // Qt keeps the pointer, not a copy, so the caller's translator must live as long as its texts
    // are needed.
    if (!QCoreApplication::installTranslator(&translator))
        return LanguageUnavailable;
    writeLog<spdlog::level::info>("install language succ");
    return LanguageInstalled;
}
