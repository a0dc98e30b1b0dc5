/*
 * Hands out one service object, shared by all containers, whose readiness is asked of the
 * simulator on each call.
 */
#include "DataSrv.h"

#include <Simulator/Conveyor/ControllerSide.h>

CDataSrvBase::~CDataSrvBase() = default;
int CDataSrvBase::Init() { return 0; }
bool CDataSrvBase::IsReady() const { return sim::model::dataServiceReady(); }

CDataSrvBase* CContainer::GetDataSrv()
{
    static CDataSrvBase service;
    return &service;
}

CContainer gs_DataSrv;
