#pragma once
// temporary until the shared logging helpers land
#include <cstdio>
template <typename... A> inline void startupLog(int, const char* text, A...) { std::fprintf(stderr, "%s\n", text); }
