/*
 * Builds the fixed registry of production tables. Each entry binds a device type, a table name, a
 * browser position and a serial width to one global record. Template helpers give it that record's
 * column list, its head-field pointers and a snapshot-and-restore closure, and the entry adds its
 * review rows and optional writer hooks. ProductionTables builds the list once, and TableOfDevice
 * searches it by device type and hands out pointers into it.
 */
#include "database/core/tables.h"

#include "database/core/review.h"
#include "database/core/rows.h"
#include "database/core/writer.h"

#include <limits>

namespace {

// The record is bound by reference at compile time, so each instantiation is a plain function that
// ProductionTable can hold as a pointer.
template <auto &Record>
RecordColumns ColumnsOf()
{
    return TableColumns(Record);
}

// Both plus tables share their record's column helper and pass which of the two tables to build.
RecordColumns PlusOilColumns() { return TableColumns(QjOil2Record, Oil2Table::PlusOil); }
RecordColumns PlusTurbidityColumns() { return TableColumns(Turbidity2Record, Oil2Table::PlusTurbidity); }

template <auto &Record>
RecordHead HeadOf()
{
    const uint16_t *termination = nullptr;
    // The requires expression is checked at compile time for each record; records without a
    // Termination member get nullptr.
    if constexpr (requires { Record.Termination; })
        termination = &Record.Termination;
    return {&Record.SerienNr, &Record.Firmware, &Record.FertDatum, &Record.TimeDat,
            &Record.Nachname, &Record.Notiz, termination};
}

template <auto &Record>
std::function<void()> KeepOf()
{
    // The copy is taken when keep() is called, not when the entry is built. Calling the returned
    // function copies it back over the global record.
    return [saved = Record] { Record = saved; };
}

// The review page's grid sizes and rows of a table.
struct Review {
    int rows3;
    int rows4;
    void (*rows)(ReviewRows &, int, bool);
};

// What the writer does of its own for a table.
struct Writing {
    QString (*check)(int, const ReviewSnapshot &) = nullptr;
    void (*prepare)(int, const ReviewSnapshot &) = nullptr;
    void (*rowValues)(Row &, int, const LfRowExtras &) = nullptr;
};

// Values are listed in ProductionTable's member order. An entry without Writing hooks gets three
// nullptrs, and columns defaults to the record's own helper.
template <auto &Record>
ProductionTable Entry(int type, const char *name, int item, int bits, Review review, Writing writing = {},
                      RecordColumns (*columns)() = ColumnsOf<Record>)
{
    return {type,           name,         item,         bits,        columns,       HeadOf<Record>,
            KeepOf<Record>, review.rows3, review.rows4, review.rows, writing.check, writing.prepare,
            writing.rowValues};
}

} // namespace

long long ProductionTable::maxSerial() const
{
    // A width of 16 gives 0..65535; any other width gives the signed 32-bit range.
    return serialBits == 16 ? std::numeric_limits<uint16_t>::max() : std::numeric_limits<int32_t>::max();
}

long long ProductionTable::minSerial() const
{
    return serialBits == 16 ? 0 : std::numeric_limits<int32_t>::min();
}

const std::vector<ProductionTable> &ProductionTables()
{
    // Function-local static, built on the first call and then kept, so pointers from TableOfDevice
    // stay valid. browserItem runs 0..14 in list order, while the device codes do not.
    static const std::vector<ProductionTable> tables = {
        Entry<LfRecord>(101, "vellix", 0, 16, {16, 8, review::Conductivity},
                        {writer::ConductivityCheck, nullptr, NewerVellixValues}),
        Entry<QjOilRecord>(102, "quenor_oil", 1, 16, {15, 0, review::Oil}),
        Entry<TurbidityRecord>(109, "quenor_turbidity", 2, 32, {16, 7, review::Turbidity},
                               {nullptr, writer::TurbidityPrepare}),
        Entry<PhRecord>(103, "ostrel_ph", 3, 16, {16, 3, review::Ph}),
        Entry<O2Record>(104, "ostrel_o2", 4, 16, {16, 4, review::Oxygen},
                        {writer::OxygenCheck, writer::OxygenPrepare}),
        Entry<IseRecord>(105, "ostrel_ise", 5, 16, {16, 3, review::Ise}),
        Entry<RedoxRecord>(106, "ostrel_redox", 6, 16, {16, 3, review::Redox}),
        Entry<MbcanRecord>(108, "ostrel_mb2can", 7, 16, {7, 0, review::Mb2Can}),
        Entry<StromRecord>(111, "ostrel_strom", 8, 16, {16, 5, review::CurrentIn}),
        Entry<RohoelRecord>(114, "quenor_crude_oil", 9, 32, {16, 1, review::CrudeOil}),
        Entry<StromoutRecord>(110, "ostrel_stromaus", 10, 16, {16, 5, review::CurrentOut}),
        Entry<RelaisRecord>(113, "ostrel_relais", 11, 16, {9, 0, review::Relay}),
        Entry<PulsRecord>(112, "ostrel_digi_in", 12, 16, {16, 7, review::DigitalIn}),
        Entry<Turbidity2Record>(116, "quenor_plus_turbidity", 13, 32, {16, 8, review::PlusTurbidity},
                                {nullptr, writer::PlusTurbidityPrepare}, PlusTurbidityColumns),
        Entry<QjOil2Record>(115, "quenor_plus_oil", 14, 32, {16, 9, review::PlusOil},
                            {nullptr, writer::PlusOilPrepare}, PlusOilColumns),
    };
    return tables;
}

const ProductionTable *TableOfDevice(int deviceType)
{
    // Linear search in which the first entry with the code wins.
    for (const ProductionTable &t : ProductionTables())
        if (t.deviceType == deviceType)
            return &t;
    return nullptr;
}

QString NoTableMessage(int deviceType)
{
    // Code 0 gets a message of its own.
    if (deviceType == 0)
        return "No device identified: there is no production table to use.";
    return QString("Device type %1 has no production table.").arg(deviceType);
}
