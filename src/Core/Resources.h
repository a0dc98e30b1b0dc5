#pragma once

// Makes sure the program's resource bundles are linked and registered. They register
// themselves before main runs; this reference keeps the linker from dropping them when the
// shell is linked as a static library (into the program and into its tests).
void pendaraInitResources();
