/*
 * Marks symbols for export when QUORBEL_LIBRARY is defined, for import otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(QUORBEL_LIBRARY)
#  define QUORBEL_EXPORT Q_DECL_EXPORT
#else
#  define QUORBEL_EXPORT Q_DECL_IMPORT
#endif
