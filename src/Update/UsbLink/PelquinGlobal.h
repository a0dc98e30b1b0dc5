// Symbol visibility of the USB link library: everything is hidden but what is marked.
#pragma once

#if defined(_WIN32)
#  if defined(PELQUIN_BUILD)
#    define PELQUIN_EXPORT __declspec(dllexport)
#  else
#    define PELQUIN_EXPORT __declspec(dllimport)
#  endif
#else
#  define PELQUIN_EXPORT __attribute__((visibility("default")))
#endif
