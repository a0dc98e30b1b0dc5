/*
 * Defines the constructors and destructors of the six monitoring pages, each passing its class and
 * library names on.
 */
#include "SurvanPages.h"


PAGEKIT_PLACEHOLDER_IMPL(Survan, CGlobalVar)
PAGEKIT_PLACEHOLDER_IMPL(Survan, CMonitorIO)
PAGEKIT_PLACEHOLDER_IMPL(Survan, CCommunicationStatus)
PAGEKIT_PLACEHOLDER_IMPL(Survan, CMonitorServoStatus)
PAGEKIT_PLACEHOLDER_IMPL(Survan, CMonitorCondition)
PAGEKIT_PLACEHOLDER_IMPL(Survan, CDocumentsManage)
