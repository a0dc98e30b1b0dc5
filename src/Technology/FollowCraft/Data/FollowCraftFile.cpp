/*
 * Stores the belt records as a text file and reads them back: a file-info header closed by a
 * marker line, then one JSON tree holding the list of records. Writing turns each record into a
 * tree, serialises it and puts a header with version and checksum in front. Reading goes the other
 * way and checks marker, version and checksum before it parses, so damaged text does not reach the
 * records. The key names are repeated in the writing and reading halves and must be changed
 * together. Most entries are required; a few optional ones fall back to the struct defaults.
 */
#include "FollowCraftFile.h"

#include <TarvixUtil/Crc32.h>
#include <TarvixUtil/FileSystem.h>
#include <TarvixUtil/JsonObjOp.h>

#include <cjson/cJSON.h>

#include <cstring>
#include <iterator>
#include <memory>

namespace FollowCraft {

using TarvixUtil::JsonObjOp;
using TarvixUtil::tagFileInfo;

namespace {

// The JSON begins directly behind this text, line end included, and the checksum covers only what
// follows it.
const std::string kMarker = "EndFileInfo\r\n";

// Frees the whole tree through its root, so nodes that have been attached must not be deleted
// separately.
struct TreeDeleter {
    void operator()(cJSON* t) const { JsonObjOp::JsonDelete(t); }
};
using Tree = std::unique_ptr<cJSON, TreeDeleter>;

// --- writing -------------------------------------------------------------------------

void num(cJSON* o, const char* key, double v) { cJSON_AddItemToObject(o, key, cJSON_CreateNumber(v)); }
void flag(cJSON* o, const char* key, bool v) { cJSON_AddItemToObject(o, key, cJSON_CreateBool(v)); }

// The length search stops at the field size, so a field filled to its last byte without a zero is
// still read within bounds.
void text(cJSON* o, const char* key, const char* field, size_t size)
{
    cJSON_AddItemToObject(o, key, cJSON_CreateString(std::string(field, strnlen(field, size)).c_str()));
}

// The new object belongs to the parent at once; the returned pointer is only for filling it.
cJSON* child(cJSON* parent, const char* key)
{
    cJSON* o = cJSON_CreateObject();
    cJSON_AddItemToObject(parent, key, o);
    return o;
}

// The node returned here has no owner yet. The caller must attach it to a tree, or it leaks; the
// same holds for the other builders that return a node without taking a parent.
cJSON* xy(const PointXY& p)
{
    cJSON* o = cJSON_CreateObject();
    num(o, "X", p.X);
    num(o, "Y", p.Y);
    return o;
}

cJSON* xya(const PointXYA& p)
{
    // Extends the X, Y object, so both kinds of point use the same names for the shared values.
    cJSON* o = xy({p.X, p.Y});
    num(o, "A", p.A);
    return o;
}

template<size_t N>
cJSON* points(const std::array<PointXY, N>& list)
{
    cJSON* a = cJSON_CreateArray();
    for (const PointXY& p : list)
        cJSON_AddItemToArray(a, xy(p));
    return a;
}

// Takes any container whose elements convert to double, here the height vector and the two
// calibration arrays.
template<class C>
cJSON* numbers(const C& list)
{
    cJSON* a = cJSON_CreateArray();
    for (double v : list)
        cJSON_AddItemToArray(a, cJSON_CreateNumber(v));
    return a;
}

// The names of the vision one-to-more sharing table's entries and of their five rates (the
// table is read for every belt, so the names are not formatted each time).
const char* const kAllocateKeys[17] = {
    "AllocateINF_SUB00", "AllocateINF_SUB01", "AllocateINF_SUB02", "AllocateINF_SUB03",
    "AllocateINF_SUB04", "AllocateINF_SUB05", "AllocateINF_SUB06", "AllocateINF_SUB07",
    "AllocateINF_SUB08", "AllocateINF_SUB09", "AllocateINF_SUB10", "AllocateINF_SUB11",
    "AllocateINF_SUB12", "AllocateINF_SUB13", "AllocateINF_SUB14", "AllocateINF_SUB15",
    "AllocateINF_SUB16"};
const char* const kRateKeys[5] = {"Rate1", "Rate2", "Rate3", "Rate4", "Rate5"};
// recordToJson and readOneToMore index the key tables by the sizes of the struct's arrays, so a
// change on one side only must stop the build instead of reading past a table.
static_assert(std::tuple_size<decltype(VisionOneToMorePara::AllocateINF)>::value == std::size(kAllocateKeys));
static_assert(std::tuple_size<decltype(AllocateRates::Rate)>::value == std::size(kRateKeys));

// Builds the tree for one record, group by group, under the names the read functions look for.
// Leaving out a required entry here would make readRecord reject the file. The caller takes over
// the returned object.
cJSON* recordToJson(const FollowCoorCfg& r)
{
    cJSON* o = cJSON_CreateObject();
    num(o, "CoorId", r.CoorId);
    flag(o, "IsEnable", r.IsEnable);
    flag(o, "IsMonitor", r.IsMonitor);

    cJSON* cap = child(o, "CapPosCompPara");
    num(cap, "dX", r.CapPosCompPara.dX); num(cap, "dY", r.CapPosCompPara.dY);
    num(cap, "dZ", r.CapPosCompPara.dZ); num(cap, "dA", r.CapPosCompPara.dA);
    num(cap, "dB", r.CapPosCompPara.dB); num(cap, "dC", r.CapPosCompPara.dC);

    cJSON* basic = child(o, "BasicPara");
    num(basic, "BeltType", r.BasicPara.BeltType);
    num(basic, "EncoderId", r.BasicPara.EncoderId);
    num(basic, "WobjCoorId", r.BasicPara.WobjCoorId);
    num(basic, "DetectType", r.BasicPara.DetectType);

    cJSON* enc = child(o, "EncoderPara");
    cJSON* pts = cJSON_CreateArray();
    for (const EncoderPoint& p : r.EncoderPara.Points) {
        cJSON* e = cJSON_CreateObject();
        num(e, "RobotX", p.RobotX); num(e, "RobotY", p.RobotY); num(e, "RobotZ", p.RobotZ);
        // JSON numbers are doubles in cJSON; counts are exact up to 2^53.
        num(e, "EncoderPos", double(p.EncoderPos));
        cJSON_AddItemToArray(pts, e);
    }
    cJSON_AddItemToObject(enc, "Points", pts);
    num(enc, "EncoderResolutionRatio", r.EncoderPara.EncoderResolutionRatio);
    flag(enc, "EncoderFilt", r.EncoderPara.EncoderFilt);

    // Always sixteen heights: a shorter list is filled up with zeros, a longer one cut.
    std::vector<double> heights = r.ObjCaliPara.HightList;
    heights.resize(16, 0.0);
    // `heights` is a copy, so bringing it to sixteen leaves the caller's record as it was.
    cJSON_AddItemToObject(child(o, "ObjCaliPara"), "HightList", numbers(heights));

    const BoundaryPara& b = r.BoundaryPara;
    cJSON* bo = child(o, "BoundaryPara");
    // All three limit groups are written whatever the type says. The reader requires the ordinary
    // and the tilted one even for a disc.
    num(bo, "BoundaryType", b.BoundaryType);
    cJSON* ord = child(bo, "OrdinaryBoundaryPara");
    num(ord, "WorkUpBoundary", b.OrdinaryBoundaryPara.WorkUpBoundary);
    num(ord, "WorkDownBoundary", b.OrdinaryBoundaryPara.WorkDownBoundary);
    num(ord, "PickDownBoundary", b.OrdinaryBoundaryPara.PickDownBoundary);
    num(ord, "StopLen", b.OrdinaryBoundaryPara.StopLen);
    num(ord, "WorkUpBoundaryY", b.OrdinaryBoundaryPara.WorkUpBoundaryY);
    num(ord, "WorkDownBoundaryY", b.OrdinaryBoundaryPara.WorkDownBoundaryY);
    num(ord, "IsYLimit", b.OrdinaryBoundaryPara.IsYLimit);
    cJSON* tilt = child(bo, "TiltBoundaryPara");
    cJSON_AddItemToObject(tilt, "WorkUpBoundaryP1", xy(b.TiltBoundaryPara.WorkUpBoundaryP1));
    cJSON_AddItemToObject(tilt, "WorkUpBoundaryP2", xy(b.TiltBoundaryPara.WorkUpBoundaryP2));
    cJSON_AddItemToObject(tilt, "WorkDownBoundaryP3", xy(b.TiltBoundaryPara.WorkDownBoundaryP3));
    cJSON_AddItemToObject(tilt, "WorkDownBoundaryP4", xy(b.TiltBoundaryPara.WorkDownBoundaryP4));
    num(tilt, "PickDownBoundary", b.TiltBoundaryPara.PickDownBoundary);
    num(tilt, "StopLen", b.TiltBoundaryPara.StopLen);
    num(tilt, "IsYLimit", b.TiltBoundaryPara.IsYLimit);
    cJSON* arc = child(bo, "ArcBoundaryPara");
    num(arc, "WorkUpBoundary", b.ArcBoundaryPara.WorkUpBoundary);
    num(arc, "WorkDownBoundary", b.ArcBoundaryPara.WorkDownBoundary);
    num(arc, "PickDownBoundary", b.ArcBoundaryPara.PickDownBoundary);
    num(arc, "StopLen", b.ArcBoundaryPara.StopLen);
    num(arc, "Radius", b.ArcBoundaryPara.Radius);
    num(arc, "IsRLimit", b.ArcBoundaryPara.IsRLimit);

    cJSON* det = child(o, "DetectPara");
    const VisionPara& v = r.DetectPara.VisionPara;
    cJSON* vis = child(det, "VisionPara");
    cJSON* cam = child(vis, "CameraBasicPara");
    num(cam, "TriggerDoId", v.CameraBasicPara.TriggerDoId);
    num(cam, "ShotDist", v.CameraBasicPara.ShotDist);
    num(cam, "DelayDist", v.CameraBasicPara.DelayDist);
    num(cam, "TriggerEdge", v.CameraBasicPara.TriggerEdge);
    num(cam, "DataType", v.CameraBasicPara.DataType);
    num(cam, "RepDetectDist", v.CameraBasicPara.RepDetectDist);
    num(cam, "IOHoldTime", v.CameraBasicPara.IOHoldTime);
    cJSON_AddItemToObject(vis, "VisionPoints", points(v.VisionPoints));
    const VisionConnectPara& c = v.VisionConnectPara;
    cJSON* con = child(vis, "VisionConnectPara");
    // The fixed character fields go through text() with their own size, because they are not
    // guaranteed to end in a zero.
    text(con, "IPAddr", c.IPAddr, sizeof c.IPAddr);
    num(con, "PortNum", c.PortNum);
    text(con, "Separator", c.Separator, sizeof c.Separator);
    text(con, "Terminator", c.Terminator, sizeof c.Terminator);
    text(con, "HeadTcp", c.HeadTcp, sizeof c.HeadTcp);
    num(con, "SendRcvFlag", c.SendRcvFlag);
    num(con, "TcpState", c.TcpState);
    text(con, "Data", c.Data, sizeof c.Data);
    // Stored as a double like the encoder counts above, and read back through the 64-bit integer
    // reader.
    num(vis, "BeltPosForVision", double(v.BeltPosForVision));
    cJSON_AddItemToObject(vis, "RobotPoints", points(v.RobotPoints));
    num(vis, "BeltPosForTeach", double(v.BeltPosForTeach));
    flag(vis, "HasOffsetForTeach", v.HasOffsetForTeach);
    num(vis, "BeltPosOffsetDisForTeach", v.BeltPosOffsetDisForTeach);
    cJSON_AddItemToObject(vis, "CaliMat", numbers(v.CaliMat));
    cJSON_AddItemToObject(vis, "CaliErr", numbers(v.CaliErr));

    const SensorPara& s = r.DetectPara.SensorPara;
    cJSON* sen = child(det, "SensorPara");
    num(sen, "TriggerDiId", s.TriggerDiId);
    num(sen, "TriggerEdge", s.TriggerEdge);
    num(sen, "ObjId", s.ObjId);
    num(sen, "RepRejectDist", s.RepRejectDist);
    cJSON_AddItemToObject(sen, "TeachPos", xya(s.TeachPos));
    cJSON_AddItemToObject(sen, "DetectPos", xya(s.DetectPos));

    const VisionOneToMorePara& m = r.VisionOneToMorePara;
    cJSON* otm = child(o, "VisionOneToMorePara");
    num(otm, "State", m.State);
    num(otm, "DeviceNum", m.DeviceNum);
    num(otm, "DeviceIndex", m.DeviceIndex);
    num(otm, "DeviceType", m.DeviceType);
    text(otm, "MasterIP", m.MasterIP, sizeof m.MasterIP);
    num(otm, "AllocateState", m.AllocateState);
    num(otm, "WorkPieceType", m.WorkPieceType);
    // The sharing table is an object with one named entry per row, not an array, so the reader
    // finds rows by name and their order in the file does not matter.
    cJSON* inf = child(otm, "AllocateINF");
    for (size_t i = 0; i < m.AllocateINF.size(); ++i) {
        cJSON* sub = child(inf, kAllocateKeys[i]);
        for (size_t k = 0; k < 5; ++k)
            num(sub, kRateKeys[k], m.AllocateINF[i].Rate[k]);
    }
    return o;
}

// --- reading -------------------------------------------------------------------------

const cJSON* obj(const cJSON* parent, const char* key)
{
    // A null parent gives null again, so nested lookups can be chained and one test at the end
    // covers a group missing at any level. An entry of another type counts as missing.
    const cJSON* o = parent ? cJSON_GetObjectItem(parent, key) : nullptr;
    return o && cJSON_IsObject(o) ? o : nullptr;
}

const cJSON* arr(const cJSON* parent, const char* key)
{
    // Same rule as obj(): readers pass the result on without testing the parent themselves.
    const cJSON* a = parent ? cJSON_GetObjectItem(parent, key) : nullptr;
    return a && cJSON_IsArray(a) ? a : nullptr;
}

// These short readers turn the helper's 0 for success into true, so a group can be read as one &&
// chain that stops at the first bad entry.
bool d(const cJSON* o, const char* key, double& out) { return JsonObjOp::GetChildByDouble(o, key, out) == 0; }
bool i16(const cJSON* o, const char* key, int16_t& out) { return JsonObjOp::GetChildByInt16(o, key, out) == 0; }
bool i32(const cJSON* o, const char* key, int32_t& out) { return JsonObjOp::GetChildByInt32(o, key, out) == 0; }
bool i8(const cJSON* o, const char* key, int8_t& out) { return JsonObjOp::GetChildByInt8(o, key, out) == 0; }
bool u8(const cJSON* o, const char* key, uint8_t& out) { return JsonObjOp::GetChildByUInt8(o, key, out) == 0; }
bool b(const cJSON* o, const char* key, bool& out) { return JsonObjOp::GetChildByBool(o, key, out) == 0; }

bool i64(const cJSON* o, const char* key, int64_t& out)
{
    // The helper fills a long long, which on some platforms is a different type from int64_t and
    // could not be bound by reference.
    long long v = 0;
    if (JsonObjOp::GetChildByLongLong(o, key, v) != 0)
        return false;
    out = v;
    return true;
}

// Copies at most size - 1 bytes of the text; longer texts are cut.
bool str(const cJSON* o, const char* key, char* field, size_t size)
{
    std::string v;
    if (JsonObjOp::GetChildByString(o, key, v) != 0)
        return false;
    // The field is cleared only after the text was found, so a failed read leaves it alone.
    // Copying at most size - 1 bytes keeps the closing zero: a 20-character text in the 16-byte
    // address field keeps its first 15.
    std::memset(field, 0, size);
    std::memcpy(field, v.data(), std::min(v.size(), size - 1));
    return true;
}

// Y is read only if X succeeded, so a point that fails can be left half filled.
bool readXY(const cJSON* o, PointXY& p) { return o && d(o, "X", p.X) && d(o, "Y", p.Y); }

template<size_t N>
bool readPoints(const cJSON* a, std::array<PointXY, N>& list)
{
    if (!a)
        return false;
    // Extra points are ignored and a short array is accepted. With seven points in the file,
    // entries 7 and 8 keep the zeros the caller reset them to; a broken point among those read
    // fails the whole group.
    const int n = std::min(cJSON_GetArraySize(a), int(N));
    for (int i = 0; i < n; ++i)
        if (!readXY(cJSON_GetArrayItem(a, i), list[size_t(i)]))
            return false;
    return true;
}

// Writes by index and does not enlarge the list, so the caller must pass one that already holds
// `length` elements. Short and long arrays are treated as in readPoints.
template<class C>
bool readNumbers(const cJSON* a, C& list, size_t length)
{
    if (!a)
        return false;
    const int n = std::min(cJSON_GetArraySize(a), int(length));
    for (int i = 0; i < n; ++i)
        if (JsonObjOp::GetDouble(cJSON_GetArrayItem(a, i), list[size_t(i)]) != 0)
            return false;
    return true;
}

bool readCap(const cJSON* o, CapPosCompPara& c)
{
    // The reset comes before the null test, so a missing group leaves zeros and not the values of
    // an earlier read. The other group readers do the same.
    c = {};
    return o && d(o, "dX", c.dX) && d(o, "dY", c.dY) && d(o, "dZ", c.dZ) && d(o, "dA", c.dA)
        && d(o, "dB", c.dB) && d(o, "dC", c.dC);
}

bool readBasic(const cJSON* o, BasicPara& p)
{
    p = {};
    return o && i16(o, "BeltType", p.BeltType) && i16(o, "EncoderId", p.EncoderId)
        && i16(o, "WobjCoorId", p.WobjCoorId) && i16(o, "DetectType", p.DetectType);
}

bool readEncoder(const cJSON* o, EncoderPara& e)
{
    e = {};
    const cJSON* pts = arr(o, "Points");
    // A null parent also ends here, because arr() passes it on; below this test `o` is known to be
    // an object.
    if (!pts)
        return false;
    // One or no point in the file is accepted, and the missing ones stay zero.
    const int n = std::min(cJSON_GetArraySize(pts), 2);
    for (int i = 0; i < n; ++i) {
        const cJSON* p = cJSON_GetArrayItem(pts, i);
        EncoderPoint& q = e.Points[size_t(i)];
        if (!(d(p, "RobotX", q.RobotX) && d(p, "RobotY", q.RobotY) && d(p, "RobotZ", q.RobotZ)
              && i64(p, "EncoderPos", q.EncoderPos)))
            return false;
    }
    if (!d(o, "EncoderResolutionRatio", e.EncoderResolutionRatio))
        return false;
    b(o, "EncoderFilt", e.EncoderFilt);   // optional: true when missing
    return true;
}

bool readObjCali(const cJSON* o, ObjCaliPara& c)
{
    // The reset also gives the list its sixteen elements, which readNumbers needs for writing by
    // index.
    c = {};
    return readNumbers(arr(o, "HightList"), c.HightList, 16);
}

// Required are the type, the four limits of the ordinary group and the whole tilted group; the Y
// limits of the ordinary group and the arc group may be absent. The type's value is taken as it
// stands, without a range check.
bool readBoundary(const cJSON* o, BoundaryPara& p)
{
    p = {};
    if (!o || !i32(o, "BoundaryType", p.BoundaryType))
        return false;
    const cJSON* ord = obj(o, "OrdinaryBoundaryPara");
    OrdinaryBoundaryPara& r = p.OrdinaryBoundaryPara;
    if (!(ord && d(ord, "WorkUpBoundary", r.WorkUpBoundary) && d(ord, "WorkDownBoundary", r.WorkDownBoundary)
          && d(ord, "PickDownBoundary", r.PickDownBoundary) && d(ord, "StopLen", r.StopLen)))
        return false;
    d(ord, "WorkUpBoundaryY", r.WorkUpBoundaryY);      // optional, 0 when missing
    d(ord, "WorkDownBoundaryY", r.WorkDownBoundaryY);
    i8(ord, "IsYLimit", r.IsYLimit);
    const cJSON* tilt = obj(o, "TiltBoundaryPara");
    TiltBoundaryPara& t = p.TiltBoundaryPara;
    if (!(tilt && readXY(obj(tilt, "WorkUpBoundaryP1"), t.WorkUpBoundaryP1)
          && readXY(obj(tilt, "WorkUpBoundaryP2"), t.WorkUpBoundaryP2)
          && readXY(obj(tilt, "WorkDownBoundaryP3"), t.WorkDownBoundaryP3)
          && readXY(obj(tilt, "WorkDownBoundaryP4"), t.WorkDownBoundaryP4)
          && d(tilt, "PickDownBoundary", t.PickDownBoundary) && d(tilt, "StopLen", t.StopLen)
          && i8(tilt, "IsYLimit", t.IsYLimit)))
        return false;
    // The arc limits are optional; a group that breaks off keeps what was read so far.
    const cJSON* arc = obj(o, "ArcBoundaryPara");
    // The result of the chain is dropped on purpose. It stops at the first missing entry, so an
    // arc group without StopLen keeps its three boundaries and leaves StopLen, Radius and IsRLimit
    // at zero.
    ArcBoundaryPara& a = p.ArcBoundaryPara;
    (void)(arc && d(arc, "WorkUpBoundary", a.WorkUpBoundary) && d(arc, "WorkDownBoundary", a.WorkDownBoundary)
           && d(arc, "PickDownBoundary", a.PickDownBoundary) && d(arc, "StopLen", a.StopLen)
           && d(arc, "Radius", a.Radius) && i8(arc, "IsRLimit", a.IsRLimit));
    return true;
}

// Fills the camera group in a fixed sequence and stops at the first required entry that fails, so
// on false `v` holds the part read so far and defaults for the rest. Callers must go by the
// result, not by the content.
bool readVision(const cJSON* o, VisionPara& v)
{
    v = {};
    if (!o)
        return false;
    const cJSON* cam = obj(o, "CameraBasicPara");
    CameraBasicPara& c = v.CameraBasicPara;
    if (!(cam && i16(cam, "TriggerDoId", c.TriggerDoId) && d(cam, "ShotDist", c.ShotDist)
          && d(cam, "DelayDist", c.DelayDist) && i16(cam, "TriggerEdge", c.TriggerEdge)
          && i16(cam, "DataType", c.DataType) && d(cam, "RepDetectDist", c.RepDetectDist)))
        return false;
    d(cam, "IOHoldTime", c.IOHoldTime);   // optional: 20.0 when missing
    if (!readPoints(arr(o, "VisionPoints"), v.VisionPoints))
        return false;
    const cJSON* con = obj(o, "VisionConnectPara");
    VisionConnectPara& k = v.VisionConnectPara;
    // SendRcvFlag, TcpState and Data are required too, although they sit beside the address
    // settings; a file without them fails the record.
    if (!(con && str(con, "IPAddr", k.IPAddr, sizeof k.IPAddr) && i32(con, "PortNum", k.PortNum)
          && str(con, "Separator", k.Separator, sizeof k.Separator)
          && str(con, "Terminator", k.Terminator, sizeof k.Terminator)
          && str(con, "HeadTcp", k.HeadTcp, sizeof k.HeadTcp)
          && i32(con, "SendRcvFlag", k.SendRcvFlag) && i32(con, "TcpState", k.TcpState)
          && str(con, "Data", k.Data, sizeof k.Data)))
        return false;
    // The point and number arrays must be present but may be short; the scalars between them must
    // each be readable.
    return i64(o, "BeltPosForVision", v.BeltPosForVision)
        && readPoints(arr(o, "RobotPoints"), v.RobotPoints)
        && i64(o, "BeltPosForTeach", v.BeltPosForTeach)
        && b(o, "HasOffsetForTeach", v.HasOffsetForTeach)
        && d(o, "BeltPosOffsetDisForTeach", v.BeltPosOffsetDisForTeach)
        && readNumbers(arr(o, "CaliMat"), v.CaliMat, 9)
        && readNumbers(arr(o, "CaliErr"), v.CaliErr, 8);
}

bool readXYA(const cJSON* o, PointXYA& p) { return o && d(o, "X", p.X) && d(o, "Y", p.Y) && d(o, "A", p.A); }

bool readSensor(const cJSON* o, SensorPara& s)
{
    s = {};
    // The work-piece positions are looked up as objects, and a missing one arrives as null, which
    // readXYA refuses.
    return o && i16(o, "TriggerDiId", s.TriggerDiId) && i16(o, "TriggerEdge", s.TriggerEdge)
        && i16(o, "ObjId", s.ObjId) && d(o, "RepRejectDist", s.RepRejectDist)
        && readXYA(obj(o, "TeachPos"), s.TeachPos) && readXYA(obj(o, "DetectPos"), s.DetectPos);
}

// Read last and allowed to break off: its outcome does not fail the record.
void readOneToMore(const cJSON* o, VisionOneToMorePara& m)
{
    m = {};
    if (!o)
        return;
    // Values with a limited range are read into `v` first and stored only when they fit. A
    // DeviceNum of 7 is passed over, the default 2 stays, and reading goes on with the next entry.
    uint8_t v = 0;
    // An entry that cannot be read ends the whole group, unlike one that is out of range; what was
    // stored before it stays.
    if (!u8(o, "State", m.State))
        return;
    if (!u8(o, "DeviceNum", v))
        return;
    if (v >= 2 && v <= 5)
        m.DeviceNum = v;
    if (!u8(o, "DeviceIndex", v))
        return;
    if (v >= 1 && v <= 5)
        m.DeviceIndex = v;
    if (!u8(o, "DeviceType", v))
        return;
    if (v >= 1 && v <= 2)
        m.DeviceType = v;
    if (!str(o, "MasterIP", m.MasterIP, sizeof m.MasterIP) || !u8(o, "AllocateState", m.AllocateState)
        || !u8(o, "WorkPieceType", m.WorkPieceType))
        return;
    const cJSON* inf = obj(o, "AllocateINF");
    if (!inf)
        return;
    // Read into a local table and assigned at the end, so the record gets all 17 x 5 = 85 rates or
    // keeps the zeros from the reset, never a mixture.
    std::array<AllocateRates, 17> rates{};
    for (size_t i = 0; i < rates.size(); ++i) {
        const cJSON* sub = obj(inf, kAllocateKeys[i]);
        for (size_t k = 0; k < 5; ++k)
            if (!sub || !u8(sub, kRateKeys[k], rates[i].Rate[k]))
                return;
    }
    m.AllocateINF = rates;
}

// Reads one belt. The record is reset first, so on false it holds a mixture of read values and
// defaults and its former content is gone.
bool readRecord(const cJSON* o, FollowCoorCfg& r)
{
    r = FollowCoorCfg{};
    if (!o || !cJSON_IsObject(o))
        return false;
    if (!(i32(o, "CoorId", r.CoorId) && b(o, "IsEnable", r.IsEnable) && b(o, "IsMonitor", r.IsMonitor)
          && readCap(obj(o, "CapPosCompPara"), r.CapPosCompPara)
          && readBasic(obj(o, "BasicPara"), r.BasicPara)
          && readEncoder(obj(o, "EncoderPara"), r.EncoderPara)
          && readObjCali(obj(o, "ObjCaliPara"), r.ObjCaliPara)
          && readBoundary(obj(o, "BoundaryPara"), r.BoundaryPara)))
        return false;
    const cJSON* det = obj(o, "DetectPara");
    if (!det || !readVision(obj(det, "VisionPara"), r.DetectPara.VisionPara)
        || !readSensor(obj(det, "SensorPara"), r.DetectPara.SensorPara))
        return false;
    // obj() gives null when the file has no such group; the defaults then apply and the record
    // still counts as read.
    readOneToMore(obj(o, "VisionOneToMorePara"), r.VisionOneToMorePara);
    return true;
}

} // namespace

uint16_t FollowCraftFile::MinorVersionFor(const tagFileInfo& previous, const int32_t v[3])
{
    if (v && v[0] == 4 && v[1] == 24 && v[2] == 1)
        return 1;
    if (v && v[0] == 4 && v[1] == 24 && v[2] == 2)
        return 2;
    return previous.MajorVersion == 1 && previous.MinorVersion < 2 ? previous.MinorVersion : 2;
}

// Makes the complete file text, or an empty one when no tree or no JSON could be made. The minor
// version affects only the header; the records are written in the same form for each.
std::string FollowCraftFile::BuildText(const std::vector<FollowCoorCfg>& records,
                                       const std::string& robotName, const std::string& softwareTag,
                                       const tagFileInfo& previous, const int32_t version[3])
{
    Tree root(cJSON_CreateObject());
    if (!root)
        return {};
    cJSON* list = cJSON_CreateArray();
    // The list is attached before it is filled, so the root owns it and every record added later,
    // and an early return frees them all.
    cJSON_AddItemToObject(root.get(), "CoorCfgList", list);
    for (const FollowCoorCfg& r : records)
        cJSON_AddItemToArray(list, recordToJson(r));
    const std::string json = TarvixUtil::StrSerJson::ToStr(root.get());
    if (json.empty())
        return {};

    tagFileInfo info;
    info.FileName = "FollowCraftFile";
    info.MajorVersion = 1;
    info.MinorVersion = MinorVersionFor(previous, version);
    info.SoftwareTag = softwareTag;
    info.RobotName = robotName;
    TarvixUtil::StrSerTime::ToStr(info.Time);
    info.Flag = 1;
    // Computed over exactly the string appended below, without the header. ReadText uses the same
    // start value over the same bytes, so both must change together, and the JSON must not be
    // formatted again after this point.
    info.Crc = TarvixUtil::Crc32().FromString(json, 0xFFFFFFFFu);
    info.CrcValid = 1;
    return TarvixUtil::StrSerFileInfo::ToStr(info) + json;
}

// A missing list and a failed build are reported before the file is touched. An empty list is
// valid and writes a file without records.
int FollowCraftFile::SetIoObjToFile(const std::string& path, const std::vector<FollowCoorCfg>* records,
                                    const std::string& robotName, const std::string& softwareTag,
                                    const tagFileInfo& previous, const int32_t version[3])
{
    if (!records)
        return NoList;
    const std::string text = BuildText(*records, robotName, softwareTag, previous, version);
    if (text.empty())
        return NoTree;
    // Written beside the target and renamed over it: a kill or a full disk leaves the old file.
    return TarvixUtil::WriteAllTextToFile(path, text) ? Ok : WriteFailed;
}

// Checks in the order marker, version, checksum, JSON, list, each with its own result code. Up to
// that point `records` is unchanged. A bad record ends the read with NotFilled after the earlier
// ones have been replaced, so the caller should then discard the list as a whole.
int FollowCraftFile::ReadText(const std::string& text, std::vector<FollowCoorCfg>& records,
                              tagFileInfo& info)
{
    const tagFileInfo header = TarvixUtil::StrSerFileInfo::FromStr(text);
    // The header fields are handed out before any check, so the caller can still show the version
    // or the robot name of a file that is refused.
    info.FileName = header.FileName;
    info.MajorVersion = header.MajorVersion;
    info.MinorVersion = header.MinorVersion;
    info.SoftwareTag = header.SoftwareTag;
    info.RobotName = header.RobotName;
    info.Time = header.Time;
    info.Crc = header.Crc;
    info.CrcValid = header.CrcValid;

    const size_t at = text.find(kMarker);
    if (at == std::string::npos)
        return Unreadable;
    // The marker is 13 characters long with its line end: found at 200, it puts the start of the
    // JSON at 213.
    const size_t from = at + kMarker.size();
    // Accepts 1.0 to 1.2. The version is tested before the checksum, so a file of another format
    // is reported as such even if its checksum differs too.
    if (info.MajorVersion != 1 || info.MinorVersion > 2)
        return BadVersion;
    const bool crcOk = TarvixUtil::Crc32().FromBytes(text.data() + from, text.size() - from, 0xFFFFFFFFu) == header.Crc;
    // Replaces the flag copied from the header: from here on it tells the outcome of this
    // comparison, not what the file claimed.
    info.CrcValid = crcOk ? 1 : 0;
    if (!crcOk)
        return CrcMismatch;
    Tree root(TarvixUtil::StrSerJson::FromStr(text.substr(from)));
    if (!root)
        return NoJson;
    const cJSON* list = arr(root.get(), "CoorCfgList");
    if (!list)
        return NotFilled;
    // The vector is not enlarged, so its size decides how many belts are read, up to 16. With 16
    // records in the file and a vector of 4, the first 4 are read; entries beyond the file's count
    // keep their content, and an empty vector reads nothing and still gives Ok.
    const int n = std::min(cJSON_GetArraySize(list), int(std::min<size_t>(records.size(), BeltCount)));
    // Records are placed by their position in the list; the CoorId inside is stored but not used
    // to choose the place.
    for (int i = 0; i < n; ++i)
        if (!readRecord(cJSON_GetArrayItem(list, i), records[size_t(i)]))
            return NotFilled;
    return Ok;
}

int FollowCraftFile::GetIoObjFromFile(const std::string& path, std::vector<FollowCoorCfg>* records,
                                      tagFileInfo* info)
{
    // Both pointers are needed, and a missing `info` is reported with the same code as a missing
    // list.
    if (!records || !info)
        return NoList;
    std::string text;
    if (!TarvixUtil::ReadAllTextFromFile(path, text, MaxFileBytes))
        return Unreadable;
    return ReadText(text, *records, *info);
}

// Reads the whole file but interprets only its header. Marker, version and checksum are not
// tested, so Ok means that the text could be loaded, not that the records in it can be used.
int FollowCraftFile::GetFileInfoFromFile(const std::string& path, tagFileInfo& info)
{
    std::string text;
    if (!TarvixUtil::ReadAllTextFromFile(path, text, MaxFileBytes))
        return Unreadable;
    info = TarvixUtil::StrSerFileInfo::FromStr(text);
    return Ok;
}

} // namespace FollowCraft
