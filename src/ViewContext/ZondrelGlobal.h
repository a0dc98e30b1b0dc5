/*
 * Exports the marked symbols when ZONDREL_BUILD is defined, otherwise imports them.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(ZONDREL_BUILD)
#  define ZONDREL_EXPORT Q_DECL_EXPORT
#else
#  define ZONDREL_EXPORT Q_DECL_IMPORT
#endif
