#pragma once

// Values shared by the motion panels: the panel's coordinate index against the controller's
// coordinate type, the mechanical-unit record's name, and range checks before a value is
// narrowed to the controller's integer types.

#include <TarvixBusiness/Types.h>

#include <QMetaType>
#include <QString>

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

// The controller library's type of speeds and numbers, as the signals carry it.
using TarvixBusiness::int16u;

namespace panel {

// Panel coordinate index: 0 joint, 1 world, 2 base, 3 tool, 4 work object.
inline int coordIndexOf(int coordType)
{
    switch (coordType) {
    case TarvixBusiness::Coord_World: return 1;
    case TarvixBusiness::Coord_Base: return 2;
    case TarvixBusiness::Coord_Tool: return 3;
    case TarvixBusiness::Coord_Wobj: return 4;
    default: return 0;
    }
}

inline int coordTypeOf(int index)
{
    static const int types[] = {TarvixBusiness::Coord_Joint, TarvixBusiness::Coord_World,
                                TarvixBusiness::Coord_Base, TarvixBusiness::Coord_Tool,
                                TarvixBusiness::Coord_Wobj};
    return index >= 0 && index < 5 ? types[index] : TarvixBusiness::Coord_Joint;
}

// The unit's name: text up to the NUL, never past the 20-byte field.
inline QString unitName(const TarvixBusiness::MechUnitRecord &unit)
{
    return QString::fromUtf8(unit.name, int(strnlen(unit.name, sizeof unit.name)));
}

inline std::string unitNameOf(const TarvixBusiness::MechUnitRecord &unit)
{
    return std::string(unit.name, strnlen(unit.name, sizeof unit.name));
}

// The value as T when it fits, else nothing: a number the operator or QML gave must not wrap
// into another valid number (tool 65537 is not tool 1).
template <typename T>
std::optional<T> narrowed(long long value)
{
    if (value < (long long)std::numeric_limits<T>::min() || value > (long long)std::numeric_limits<T>::max())
        return std::nullopt;
    return T(value);
}

inline void registerPanelTypes()
{
    qRegisterMetaType<int16u>("int16u");
}

} // namespace panel
