#pragma once

// The name by which this pendant tells its own locks on the controller from another
// pendant's: drawn once and kept in the pendant's configuration folder, so that it outlives
// the program (a pendant that died holding a lock knows it as its own when it starts again).

#include <string>

// This pendant's name; drawn and stored on first use.  When it cannot be stored, a name for
// this run of the program only.
std::string pendantIdentity();
