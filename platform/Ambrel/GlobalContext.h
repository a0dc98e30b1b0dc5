#pragma once

// Stand-in of the controller context library: the one context object through which the
// program reaches the controller interface, the project, language and user services and the
// process's QML engine.

#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/ILanguage.h>
#include <TarvixBusiness/IProject.h>
#include <TarvixBusiness/IUser.h>

class QQmlEngine;

class CGlobalContext
{
public:
    CGlobalContext() = default;
    CGlobalContext(const CGlobalContext&) = delete;
    CGlobalContext& operator=(const CGlobalContext&) = delete;

    // Readies the controller context; may throw std::exception. Runs before the application
    // object exists and creates no Qt object.
    bool InitContext();

    // Each may be null; the objects belong to the controller library. The first call of any
    // of them starts the controller library (the application must exist by then).
    TarvixBusiness::IController* GetController();
    TarvixBusiness::IProject* GetProject();
    TarvixBusiness::ILanguage* getLanguage();
    TarvixBusiness::IUser* getUser();

    // The process's one QML engine: the UI context's application engine.
    QQmlEngine* GetQmlEngin();
};

// Valid before main runs.
extern CGlobalContext* g_pContext;
