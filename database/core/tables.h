// The fifteen production tables: which device type writes which table, where
// the table stands in the record browser's list, how wide its serial number
// is and its columns in table order. Table names used in statements come only
// from here.
#pragma once

#include "database/core/records.h"

#include <QString>

#include <functional>
#include <variant>
#include <vector>

class ReviewRows;
struct ReviewSnapshot;
struct RowCell;
struct LfRowExtras;

// The head and tail fields of a global record, which the writer fills.
struct RecordHead {
    std::variant<uint16_t *, int32_t *> serial;
    QString *firmware;
    QString *productionDate;
    QString *entryTime;
    QString *operatorName;
    QString *note;
    const uint16_t *termination;   // nullptr: the record has none
};

struct ProductionTable {
    int deviceType;
    const char *name;
    int browserItem;   // position in the record browser's table list
    int serialBits;    // 16: serial numbers 0..65535; 32: the signed 32-bit range
    // The columns over the type's global record; for vellix the names and
    // forms of both row meanings, with the older meaning's fields.
    RecordColumns (*columns)();
    RecordHead (*head)();
    // A copy of the global record; calling the result puts it back.
    std::function<void()> (*keep)();

    // The review page: StringGrid3's row count (the five header rows
    // included), StringGrid4's, and the value rows of the global record.
    int reviewRows3;
    int reviewRows4;
    void (*review)(ReviewRows &rows, int firmwareVersion, bool oxygenInMgL);
    // Why the record cannot be written, asked before it changes; empty when
    // it can. nullptr: nothing of its own to check.
    QString (*check)(int firmwareVersion, const ReviewSnapshot &review) = nullptr;
    // The table's own fields, set after the record was kept for a refusal
    // (zeroing what the device does not have, a value from the review page).
    void (*prepare)(int firmwareVersion, const ReviewSnapshot &review) = nullptr;
    // Values written over the row its columns give (a newer meaning of some
    // columns); nullptr: none.
    void (*rowValues)(std::vector<RowCell> &row, int firmwareVersion, const LfRowExtras &lf) = nullptr;

    long long maxSerial() const;
    long long minSerial() const;
};

// All tables in the browser's order.
const std::vector<ProductionTable> &ProductionTables();

// The table of a device type; nullptr for the voltage-input module, no
// identified device or an unknown code.
const ProductionTable *TableOfDevice(int deviceType);

// The message for a device type that has no table.
QString NoTableMessage(int deviceType);
