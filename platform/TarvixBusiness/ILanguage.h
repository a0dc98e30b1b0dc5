/*
 * Abstract interface that reports whether the language setting is ready, fills a caller's
 * LanguageInfo and switches the language by a code string.
 */
#pragma once

#include <TarvixBusiness/Types.h>

#include <QObject>

#include <string>

namespace TarvixBusiness {

// The controller's language setting.
class ILanguage : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~ILanguage() override = default;

    virtual bool isReady() = 0;
    virtual void getLanguageInfo(LanguageInfo* out) = 0;
    virtual bool switchLanguage(std::string code) = 0;   // true = switched
};

} // namespace TarvixBusiness
