/*
 * Marks symbols for export when KESTOMB_LIBRARY is defined, otherwise for import.
 */
#ifndef KESTOMB_GLOBAL_H
#define KESTOMB_GLOBAL_H

#include <QtCore/qglobal.h>

#if defined(KESTOMB_LIBRARY)
#  define KESTOMB_EXPORT Q_DECL_EXPORT
#else
#  define KESTOMB_EXPORT Q_DECL_IMPORT
#endif

#endif // KESTOMB_GLOBAL_H
