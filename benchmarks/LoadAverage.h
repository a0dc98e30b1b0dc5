#pragma once
// The machine's load average as a benchmark prints it beside its figures (Linux:
// /proc/loadavg): the 1, 5 and 15 minute averages.

#include <cstdio>

namespace bench {

inline void printLoadAverage(const char* when)
{
    double one = -1, five = -1, fifteen = -1;
    if (std::FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf %lf %lf", &one, &five, &fifteen) != 3)
            one = five = fifteen = -1;
        std::fclose(file);
    }
    if (one < 0)
        std::printf("load average %s: unknown\n", when);
    else
        std::printf("load average (1, 5, 15 min) %s: %.2f %.2f %.2f\n", when, one, five, fifteen);
    std::fflush(stdout);
}

} // namespace bench
