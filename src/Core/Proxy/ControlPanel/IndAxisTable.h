#pragma once

// The rows of the independent-axis table, read from the controller's configuration record.
// Every read stays inside the record: unit counts, axis counts, joint indexes and external
// joint numbers beyond the record's limits are skipped and reported.

#include <TarvixBusiness/Types.h>

#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>

namespace panel {

struct IndAxisRow {
    QString unitName;
    QString axisName;
    bool active = false;
    double jointValue = 0;
    int jointIndex = -1;     // 0..13
};

struct IndAxisListing {
    QVector<IndAxisRow> rows;    // at most kMaxRows
    QStringList skipped;         // what lay beyond the record, for the log
};

constexpr int kMaxRows = 7;

// `joints`: the 14-value joint record; `activeFlags`: 14 flags, 1 = independent mode on.
IndAxisListing listIndependentAxes(const TarvixBusiness::IndAxisConfig &config, int robotAxisCount,
                                   const double (&joints)[14], const uint8_t (&activeFlags)[14]);

} // namespace panel
