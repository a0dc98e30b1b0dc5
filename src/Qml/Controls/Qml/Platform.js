.pragma library
.import TPTemplates 1.0 as TPV
// Whether the controls run on the hand-held pendant, a touch screen that reports no hover.
// The templates module decides (PENDARA_IS_PENDANT overrides the platform's answer).
var pendant = TPV.TP.isPendant
