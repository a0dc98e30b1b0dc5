#pragma once

// Stand-in of the monitoring library: its six pages.

#include <PageKit/PlaceholderPage.h>

PAGEKIT_PLACEHOLDER(Survan, CGlobalVar)
PAGEKIT_PLACEHOLDER(Survan, CMonitorIO)
PAGEKIT_PLACEHOLDER(Survan, CCommunicationStatus)
PAGEKIT_PLACEHOLDER(Survan, CMonitorServoStatus)
PAGEKIT_PLACEHOLDER(Survan, CMonitorCondition)
PAGEKIT_PLACEHOLDER(Survan, CDocumentsManage)
