/*
 * Marks symbols for export while PROJECT_BUILD is defined and for import otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(PROJECT_BUILD)
#  define PROJECT_EXPORT Q_DECL_EXPORT
#else
#  define PROJECT_EXPORT Q_DECL_IMPORT
#endif
