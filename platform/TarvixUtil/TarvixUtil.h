#pragma once
// All of TarvixUtil.

#include <TarvixUtil/Crc32.h>
#include <TarvixUtil/DateTimeTool.h>
#include <TarvixUtil/FileSystem.h>
#include <TarvixUtil/Ftp.h>
#include <TarvixUtil/JsonObjOp.h>
#include <TarvixUtil/JsonSerializers.h>
#include <TarvixUtil/Sandbox.h>
#include <TarvixUtil/Serializers.h>
#include <TarvixUtil/StringUtil.h>
