#include "SurvanPages.h"

// The page classes are complete in the header; this unit gives the library its code.
