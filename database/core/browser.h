// The record browser's tables, their row captions and how a stored row's
// columns are shown. The browser's captions are its own: they differ from
// the review page's in several texts.
#pragma once

#include "database/core/tables.h"

#include <QLocale>
#include <QSqlRecord>
#include <QStringList>

#include <optional>
#include <vector>

// How a column is shown.
enum class ShownAs {
    Float,          // general form, up to 15 digits
    Integer,
    PowerOfTwo,     // a gain index as its gain
    GainRef,        // as PowerOfTwo while the connected device has firmware 300 or more, else empty
    Selection,      // Modbus-CAN sensor type name
    SelectionUnit,  // "mg/l" or "%" when the selection is "Optical O2", else empty
    Range,          // "40-3000µS" when exactly 0, else "0-120mS"
    Mounting,       // "Tauch" when exactly 0, else "Rohr"
};

struct BrowserRow {
    QString caption;
    const char *column;
    ShownAs form;
};

struct BrowserLayout {
    const ProductionTable *table = nullptr;
    // Below the five header rows of StringGrid1, then StringGrid2 from the top.
    std::vector<BrowserRow> grid1;
    std::vector<BrowserRow> grid2;
};

// The header rows of StringGrid1, the same for every table.
const QStringList &BrowserHeaderCaptions();

// The list entries of ComboBox9 in their order.
QStringList BrowserTableNames();

// The layout of the list entry `item` (0..14); nothing for another item.
// The turbidity table's first StringGrid2 caption follows the connected
// device's firmware. The conductivity table has an older layout (the one
// "read" sets) and a newer one.
std::optional<BrowserLayout> BrowserLayoutOf(int item, int connectedFirmware, bool newerVellix = false);

// Whether a stored conductivity row has the newer layout, by the first
// character of its firmware text; nothing when that is no digit.
std::optional<bool> VellixRowIsNewer(const QString &firmwareText);

struct StoredRowTexts {
    QStringList header;   // StringGrid1 rows 0..4
    QStringList grid1;    // as far as filled
    QStringList grid2;
    QString note;
    QString missingColumn;   // the first column the row lacks; the filling stopped there
};

// The texts of one stored row in `layout`.
StoredRowTexts StoredRowTextsOf(const BrowserLayout &layout, const QSqlRecord &row, int connectedFirmware,
                                const QLocale &locale = QLocale());
