#pragma once
// The data service of the technology plug-ins: one container holding the service object,
// which tells whether the controller's data are ready to be read.

class CDataSrvBase
{
public:
    virtual ~CDataSrvBase();
    virtual int Init();
    // True when the controller's data service has its data ready.
    virtual bool IsReady() const;
};

class CContainer
{
public:
    CDataSrvBase* GetDataSrv();
};

extern CContainer gs_DataSrv;
