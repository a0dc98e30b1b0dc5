// The built-in configuration (a plausible idle robot in manual mode) and the JSON form of
// the state file that overrides it.

#include <Simulator/Sim.h>

#include "Conveyor/ConveyorConfig_p.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace sim {

// Fields not assigned here keep the values Config is constructed with. The result serves as a base
// that applyConfigJson() can lay a file over.
Config defaultConfig()
{
    Config c;
    State& s = c.state;
    s.hardware.controllerName = "VRC-6";
    s.hardware.bodyMemoryHardware = "BM_HW_1.1";
    s.hardware.bodyMemorySoftware = "BM_SW_2.0.3";
    s.hardware.fpgaHardware = "FPGA_HW_A2";
    s.hardware.fpgaSoftware = "FPGA_SW_3.1.7";
    s.hardware.bodyParameter = "VR6-900_P1.4";
    s.hardware.bodyParameterCompat = "P1.x";
    s.hardware.controllerCompat = "4.24.x";
    // Every mode can be reached from the screen out of the box: the login dialog asks six
    // digits of the editor, administrator and factory modes (customer mode takes none).
    using namespace TarvixBusiness;
    s.passwords = {{UserMode_Editor, "222222"}, {UserMode_Administrator, "333333"}, {UserMode_Factory, "444444"}};
    // The vision-calibration camera sees the robot, so that an automatic calibration runs
    // end to end in the running program.
    s.visionCamera.seesRobot = true;
    return c;
}

namespace {
// The first number of the file that does not fit the field it is for; the file is then
// refused (a conversion out of range would be undefined).
thread_local QString t_rangeError;

// The upper bound is tested as "below max + 1" because the maximum of a 64-bit type has no exact
// double: it rounds up to 2^63, and "<= max" would let 2^63 itself through. For int16_t the test
// is v < 32768.0, so 32767 passes and 32768 does not. NaN and infinities fail first.
template<class T>
bool fitsInteger(double v)
{
    using Limits = std::numeric_limits<T>;
    return std::isfinite(v) && v >= double(Limits::lowest()) && v < double(Limits::max()) + 1.0;
}

// An integral (or enum) field from a JSON number; out of its range the field is kept and the
// file refused.
template<class T>
void takeInteger(const QJsonValue& v, const char* key, T& out)
{
    using Target = std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::common_type<T>>;
    using Integer = typename Target::type;
    // A value that is not a number falls back to the field's present content and so changes
    // nothing. Fractions are cut towards zero before the range test: for an unsigned 8-bit field
    // 255.7 becomes 255, while 256 is refused. For an enum only the range of its underlying type
    // is tested, not whether the number names an enumerator.
    const double number = v.toDouble(double(Integer(out)));
    if (!fitsInteger<Integer>(std::trunc(number))) {
        // The helpers return nothing, so a bad number is reported through this per-thread string,
        // which applyConfigJson() reads once the whole object has been walked. Later errors do not
        // replace the first.
        if (t_rangeError.isEmpty())
            t_rangeError = QStringLiteral("\"%1\" out of range: %2").arg(QLatin1String(key)).arg(number);
        return;
    }
    out = static_cast<T>(static_cast<Integer>(number));
}

// Overlays one field: a missing key or a JSON null leaves `out` as it was. A value of the wrong
// type also leaves a bool or a number alone, but it empties a string, since toString() then yields
// an empty one.
template<class T>
void take(const QJsonObject& o, const char* key, T& out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return;
    if constexpr (std::is_same_v<T, bool>)
        out = v.toBool(out);
    else if constexpr (std::is_same_v<T, std::string>)
        out = v.toString().toStdString();
    else if constexpr (std::is_floating_point_v<T>)
        out = static_cast<T>(v.toDouble(out));
    else
        takeInteger(v, key, out);
}

// Overlays element by element, so the array's length need not match. With N = 6, [10, 20] sets the
// first two elements and keeps the other four; [null, 5] changes only the second. Elements past N
// are ignored, and a missing key acts as an empty array.
template<class T, std::size_t N>
void takeArray(const QJsonObject& o, const char* key, T (&out)[N])
{
    const QJsonArray a = o.value(QLatin1String(key)).toArray();
    for (int i = 0; i < a.size() && i < int(N); ++i) {
        if constexpr (std::is_floating_point_v<T>)
            out[i] = static_cast<T>(a.at(i).toDouble(double(out[i])));
        else
            takeInteger(a.at(i), key, out[i]);
    }
}

// Lays the file's sections over `c`. An absent section reads as an empty object, so its take()
// calls change nothing. A false return covers only an unknown initContext; numbers out of range
// are left in t_rangeError with the remaining fields still applied, so the caller must check both
// before using `c`.
bool applyObject(const QJsonObject& root, Config& c, QString* error)
{
    const QString init = root.value(QLatin1String("initContext")).toString();
    if (init == QLatin1String("ready"))
        c.init = InitResult::Ready;
    else if (init == QLatin1String("fail"))
        c.init = InitResult::Fail;
    else if (init == QLatin1String("throw"))
        c.init = InitResult::Throw;
    else if (!init.isEmpty()) {
        if (error)
            *error = QStringLiteral("unknown initContext \"%1\"").arg(init);
        return false;
    }
    take(root, "workAfterThrow", c.workAfterThrow);
    take(root, "timeScale", c.timeScale);
    take(root, "keepLogs", c.keepLogs);

    const QJsonObject p = root.value(QLatin1String("present")).toObject();
    take(p, "controller", c.present.controller);
    take(p, "language", c.present.language);
    take(p, "user", c.present.user);
    take(p, "project", c.present.project);
    take(p, "device", c.present.device);
    // Lists are replaced, not merged, and only if their key is present: an empty array clears the
    // list, a missing key keeps it. The versions, units, languages and alarms below follow the
    // same rule.
    if (p.contains(QLatin1String("missingServices"))) {
        c.present.missingServices.clear();
        for (const QJsonValue v : p.value(QLatin1String("missingServices")).toArray())
            c.present.missingServices.insert(v.toInt());
    }

    State& s = c.state;
    const QJsonObject l = root.value(QLatin1String("link")).toObject();
    take(l, "state", s.link);
    take(l, "address", s.address);
    take(l, "online", s.onlineOverride);
    take(l, "failAttempts", s.failAttempts);
    take(l, "attemptMs", s.attemptTimeMs);
    take(l, "neverConnect", s.neverConnect);
    take(l, "closeDelayMs", s.closeDelayMs);
    take(l, "closeNever", s.closeNever);

    const QJsonObject v = root.value(QLatin1String("versions")).toObject();
    take(v, "controller", s.controllerVersion);
    take(v, "pendant", s.pendantVersion);
    take(v, "required", s.requiredPendantVersion);
    take(v, "robotModel", s.robotModel);
    take(v, "powerFailSaving", s.powerFailSaving);
    take(v, "hardware", s.hardwareVersion);
    take(v, "bsp", s.bspVersion);
    take(v, "functionSafety", s.functionSafetyEnabled);
    if (v.contains(QLatin1String("list"))) {
        s.versionList.clear();
        for (const QJsonValue e : v.value(QLatin1String("list")).toArray())
            s.versionList.push_back(e.toString().toStdString());
    }

    const QJsonObject r = root.value(QLatin1String("robot")).toObject();
    take(r, "type", s.robotType);
    take(r, "axes", s.robotAxisCount);
    take(r, "displayedAxes", s.displayedAxisCount);
    takeArray(r, "joints", s.joints);
    take(r, "speed", s.jogSpeed);
    take(r, "jogMode", s.jogMode);
    take(r, "coordinate", s.jogCoordinate);
    take(r, "posFormat", s.posFormat);
    take(r, "tool", s.toolId);
    take(r, "wobj", s.wobjId);
    take(r, "load", s.loadId);
    takeArray(r, "stepSizes", s.stepSizes);
    if (r.contains(QLatin1String("units"))) {
        s.units.clear();
        for (const QJsonValue e : r.value(QLatin1String("units")).toArray()) {
            const QJsonObject u = e.toObject();
            TarvixBusiness::MechUnitRecord rec{};
            const QByteArray name = u.value(QLatin1String("name")).toString().toUtf8();
            // The record starts zeroed and at most 19 bytes are copied, so whatever follows the
            // copied part of the name stays zero. The limit counts UTF-8 bytes, not characters.
            std::memcpy(rec.name, name.constData(), std::min<int>(name.size(), 19));
            rec.type = u.value(QLatin1String("type")).toInt();
            rec.active = u.value(QLatin1String("active")).toBool() ? 1 : 0;
            // Read before the push_back, so the size is the index this record is about to get. If
            // several units are marked active, the last one wins.
            if (rec.active)
                s.activeUnit = int(s.units.size());
            s.units.push_back(rec);
        }
    }

    const QJsonObject m = root.value(QLatin1String("modes")).toObject();
    take(m, "device", s.deviceMode);
    take(m, "keySwitch", s.keySwitch);
    take(m, "enabled", s.enabled);
    take(m, "emergencyStop", s.emergencyStop);
    take(m, "authority", s.authority);
    take(m, "deviceState", s.deviceStateOverride);

    const QJsonObject u = root.value(QLatin1String("user")).toObject();
    take(u, "mode", s.userMode);
    const QJsonObject pw = u.value(QLatin1String("passwords")).toObject();
    // Unlike the lists, passwords are merged: each key is a user mode's number written as text,
    // and modes the file does not mention keep the password they had.
    for (auto it = pw.begin(); it != pw.end(); ++it)
        s.passwords[it.key().toInt()] = it.value().toString().toStdString();

    const QJsonObject g = root.value(QLatin1String("language")).toObject();
    take(g, "ready", s.languageReady);
    take(g, "chosen", s.languageChosen);
    take(g, "current", s.languageCode);
    take(g, "switchSucceeds", s.languageSwitchSucceeds);
    if (g.contains(QLatin1String("languages"))) {
        s.languages.clear();
        for (const QJsonValue e : g.value(QLatin1String("languages")).toArray()) {
            const QJsonObject o = e.toObject();
            s.languages.push_back({o.value(QLatin1String("code")).toString().toStdString(),
                                   o.value(QLatin1String("name")).toString().toStdWString()});
        }
    }

    if (root.contains(QLatin1String("alarms"))) {
        s.alarms.clear();
        for (const QJsonValue e : root.value(QLatin1String("alarms")).toArray()) {
            const QJsonObject o = e.toObject();
            s.alarms.push_back({o.value(QLatin1String("code")).toString().toStdString(),
                                o.value(QLatin1String("time")).toString().toStdString(),
                                o.value(QLatin1String("text")).toString().toStdString()});
        }
    }

    const QJsonObject pr = root.value(QLatin1String("project")).toObject();
    take(pr, "active", s.activeProject);
    take(pr, "pointFile", s.loadedPointFile);
    // Called even when the file has no such section; it then receives an empty object.
    conveyor::applyJson(root.value(QLatin1String("conveyor")).toObject(), s.conveyor);
    return true;
}
} // namespace

// Accepts only a JSON object at the top level, and assigns `base` only after both kinds of failure
// have been ruled out.
bool applyConfigJson(const QByteArray& json, Config& base, QString* error)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
        if (error)
            *error = QStringLiteral("malformed simulator configuration at offset %1: %2")
                         .arg(pe.offset).arg(pe.errorString());
        return false;
    }
    Config work = base;   // a half-applied file leaves the base untouched
    // Cleared first because the string outlives a call; a leftover message would make this file
    // fail for an earlier one's error.
    t_rangeError.clear();
    if (!applyObject(doc.object(), work, error))
        return false;
    if (!t_rangeError.isEmpty()) {
        if (error)
            *error = QStringLiteral("simulator configuration: ") + t_rangeError;
        t_rangeError.clear();
        return false;
    }
    base = work;
    return true;
}

// The error text tells two kinds of false apart: empty means the file does not exist, which a
// caller may treat as nothing to override, while a message means it could not be read or was
// refused. On success `error` is not touched, so check the return value first.
bool loadConfigFile(const QString& path, Config& base, QString* error)
{
    QFile f(path);
    if (!f.exists()) {
        if (error)
            error->clear();
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return false;
    }
    return applyConfigJson(f.readAll(), base, error);
}

} // namespace sim
