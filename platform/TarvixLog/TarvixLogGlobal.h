/*
 * Marks symbols as exported while the library itself is built and as imported for its users.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(TARVIXLOG_BUILD)
#  define TARVIXLOG_EXPORT Q_DECL_EXPORT
#else
#  define TARVIXLOG_EXPORT Q_DECL_IMPORT
#endif
