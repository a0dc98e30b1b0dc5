// The controller's side of the nine-point calibration records: the grid of nine points from
// three taught corners or from the centre and a spacing (2320), and the calibration from the
// nine robot and camera points (2321 four-axis, 2322 six-axis with the work object).  The
// calibration is the least-squares affine map from the camera's pixels to the flange's X and
// Y (in the work object's frame for 2322), so a test whose camera points come from the
// camera model gets that model back.  Payload offsets as the pendant sends them; every reply
// carries its status in bytes 1..4.

#include "VisionSide.h"

#include "../Conveyor/Bytes_p.h"
#include "../ServiceCall_p.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sim {
namespace vision {

using conveyor::getLe;
using conveyor::putLe;

namespace {

constexpr int BadRequest = 0x2002;
// Reply statuses of the controller's own computation.
constexpr uint32_t StatusBadMethod = 1;
constexpr uint32_t StatusUnreachable = 2;
constexpr uint32_t StatusDegenerate = 3;

void readPoints(const uint8_t* p, int offset, int count, int width, double* out)
{
    std::memcpy(out, p + offset, sizeof(double) * size_t(count * width));
}

void status(uint8_t* p, uint32_t s) { putLe<uint32_t>(p, 1, s); }

} // namespace

int gridRecord(uint8_t* p, uint8_t*)
{
    if (p[0] != 1)
        return BadRequest;
    const State s = core().snapshot();
    if (s.vision.gridStatus != 0) {
        status(p, uint32_t(s.vision.gridStatus));
        return 0;
    }
    const int method = p[1];
    double base[3][6];
    readPoints(p, 2, 3, 6, &base[0][0]);
    const double spacing = getLe<double>(p, 146);
    double grid[9][6] = {};
    if (method == 1) {
        // Corners 1 (top left), 7 (bottom left) and 9 (bottom right), spread in joint space.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                for (int j = 0; j < 6; ++j)
                    grid[r * 3 + c][j] = base[0][j] + (base[1][j] - base[0][j]) * r / 2.0
                                         + (base[2][j] - base[1][j]) * c / 2.0;
    } else if (method == 2) {
        // The centre's flange pose, shifted by the spacing in X and Y, back to joints.
        double centre[14] = {};
        std::copy(base[0], base[0] + 6, centre);
        double pose[6];
        forwardKinematics(centre, pose);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                double target[6];
                std::copy(pose, pose + 6, target);
                target[0] += (c - 1) * spacing;
                target[1] += (1 - r) * spacing;
                double joints[6];
                if (!inverseKinematics(target, centre, joints)) {
                    status(p, StatusUnreachable);
                    return 0;
                }
                std::copy(joints, joints + 6, grid[r * 3 + c]);
            }
    } else {
        status(p, StatusBadMethod);
        return 0;
    }
    status(p, 0);
    std::memcpy(p + 5, grid, sizeof grid);
    return 0;
}

namespace {

// Least squares of target = k0*u + k1*v + k2 over the nine points; false when the pixels
// lie on a line.
bool fitRow(const double (&u)[9], const double (&v)[9], const double (&t)[9], double k[3])
{
    double m[3][4] = {};
    for (int i = 0; i < 9; ++i) {
        const double row[3] = {u[i], v[i], 1.0};
        for (int a = 0; a < 3; ++a) {
            for (int b = 0; b < 3; ++b)
                m[a][b] += row[a] * row[b];
            m[a][3] += row[a] * t[i];
        }
    }
    for (int c = 0; c < 3; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 3; ++r)
            if (std::abs(m[r][c]) > std::abs(m[pivot][c]))
                pivot = r;
        if (std::abs(m[pivot][c]) < 1e-9)
            return false;
        std::swap(m[c], m[pivot]);
        for (int r = 0; r < 3; ++r) {
            if (r == c)
                continue;
            const double f = m[r][c] / m[c][c];
            for (int k2 = c; k2 < 4; ++k2)
                m[r][k2] -= f * m[c][k2];
        }
    }
    for (int c = 0; c < 3; ++c)
        k[c] = m[c][3] / m[c][c];
    return true;
}

int result(uint8_t* p, bool sixAxis)
{
    if (p[0] != 1)
        return BadRequest;
    const State s = core().snapshot();
    if (s.vision.resultStatus != 0) {
        status(p, uint32_t(s.vision.resultStatus));
        return 0;
    }
    double robot[9][6];
    readPoints(p, 3, 9, 6, &robot[0][0]);
    const int cameraAt = sixAxis ? 579 : 531;
    double pixels[9][2];
    readPoints(p, cameraAt, 9, 2, &pixels[0][0]);
    double originX = 0, originY = 0;
    if (sixAxis) {
        _WobjData_ wobj;
        std::memcpy(&wobj, p + 723, sizeof wobj);
        originX = wobj.UFrame[0];
        originY = wobj.UFrame[1];
    }
    double u[9], v[9], x[9], y[9];
    for (int i = 0; i < 9; ++i) {
        double joints[14] = {};
        std::copy(robot[i], robot[i] + 6, joints);
        double pose[6];
        forwardKinematics(joints, pose);
        u[i] = pixels[i][0];
        v[i] = pixels[i][1];
        x[i] = pose[0] - originX;
        y[i] = pose[1] - originY;
    }
    double kx[3], ky[3];
    if (!fitRow(u, v, x, kx) || !fitRow(u, v, y, ky)) {
        status(p, StatusDegenerate);
        return 0;
    }
    const double matrix[9] = {kx[0], kx[1], kx[2], ky[0], ky[1], ky[2], 0.0, 0.0, 1.0};
    double meanX = 0, meanY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 9; ++i) {
        const double ex = std::abs(kx[0] * u[i] + kx[1] * v[i] + kx[2] - x[i]);
        const double ey = std::abs(ky[0] * u[i] + ky[1] * v[i] + ky[2] - y[i]);
        meanX += ex / 9.0;
        meanY += ey / 9.0;
        maxX = std::max(maxX, ex);
        maxY = std::max(maxY, ey);
    }
    const double values[8] = {meanX, meanY, maxX, maxY,
                              std::hypot(kx[0], ky[0]), std::hypot(kx[1], ky[1]), 0.0, 0.0};
    status(p, 0);
    std::memcpy(p + 5, matrix, sizeof matrix);
    std::memcpy(p + 77, values, sizeof values);
    return 0;
}

} // namespace

int resultRecord4Axis(uint8_t* p, uint8_t*) { return result(p, false); }
int resultRecord6Axis(uint8_t* p, uint8_t*) { return result(p, true); }

} // namespace vision
} // namespace sim
