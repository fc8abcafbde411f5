// Filling a production record from the review page and checking it before
// it becomes one row of its table.
#pragma once

#include "database/core/rows.h"

#include <QDateTime>

// What the review page hands to the writer: the header cells of its grid and,
// for the oxygen module, the unit cell.
struct ReviewSnapshot {
    QString serial;
    QString operatorName;
    QString productionDate;
    QString firmware;
    QString oxygenUnit;
};

// "yyyy-mm-dd hh:nn:ss" whatever the locale; exactly midnight gives the date
// alone, as the entry times of older rows have it.
QString EntryTimeText(const QDateTime &time);

// The text as a Windows-1252 column holds it: every character outside that
// code page becomes '?'.
QString AnsiText(const QString &text);

enum class WriteResult {
    Written,
    NoTable,        // no table for the device type
    NoConnection,
    Cancelled,      // the operator did not confirm
    Refused,        // an input the table cannot take; nothing written
    Failed,         // the server refused the insert
    Busy,           // a write was already under way
};

struct PreparedRecord {
    const ProductionTable *table = nullptr;
    Row row;
    QString error;   // why the write is refused; the record is then as before
    bool terminationOn = false;
    QString operatorName;   // as stored
};

// The tables' own checks and preparations, named by their entries in the
// table registry (tables.cpp).
namespace writer {
// A newer conductivity row stores the active set, which a range and mounting
// code outside 0..3 does not name.
QString ConductivityCheck(int firmwareVersion, const ReviewSnapshot &review);
// Below firmware 300 the turbidity sensor has no reference gain.
void TurbidityPrepare(int firmwareVersion, const ReviewSnapshot &review);
// The wiper fields of a plus sensor configured without a wiper are zero.
void PlusTurbidityPrepare(int firmwareVersion, const ReviewSnapshot &review);
void PlusOilPrepare(int firmwareVersion, const ReviewSnapshot &review);
// The oxygen module stores the unit the review page shows.
QString OxygenCheck(int firmwareVersion, const ReviewSnapshot &review);
void OxygenPrepare(int firmwareVersion, const ReviewSnapshot &review);
} // namespace writer

// Why `serial` cannot be the serial number of a row of `table`; empty when it can.
QString SerialRefusal(const ProductionTable &table, const QString &serial);

// Prepares the record of `deviceType` for writing: its table's check, then
// serial number, firmware, production date, entry time, operator and note
// from the snapshot, its table's own preparation (zeroing, the oxygen
// module's unit), then the row. A refused record is left as it was.
PreparedRecord PrepareRecord(int deviceType, int firmwareVersion, const ReviewSnapshot &review,
                             const QString &note, const QDateTime &entryTime, const LfRowExtras &lf);
