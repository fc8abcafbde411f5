// Production records: one global record per produced device type, filled by
// the device pages while a device is connected and written as one row of the
// type's production table. A record type is named like its table.
//
// Every record starts with the head SerienNr, Firmware, FertDatum and has the
// tail TimeDat, Nachname, Notiz after its value fields; member names of head
// and tail are the column names. Value fields keep the names the device code
// uses; the column a field lands in is noted beside it and, exactly, in the
// column lists of TableColumns() below.
//
// Texts are QString here; in the tables they are single-byte ANSI texts of at
// most RecordTextMax (RecordNoteMax for Notiz) characters, which the writer
// enforces.
//
// The voltage-input module keeps no record.
#pragma once

#include <QString>

#include <cstdint>
#include <variant>
#include <vector>

inline constexpr int RecordTextMax = 49;
inline constexpr int RecordNoteMax = 99;

// Conductivity sensor (101), table vellix.
struct vellix {
    uint16_t SerienNr = 0;
    QString Firmware;
    QString FertDatum;
    // 0 = 40-3000 µS immersion, 1 = 0-120 mS immersion, 2 = 40-3000 µS
    // flow-through, 3 = 0-120 mS flow-through (below firmware 300: 0 range 1,
    // other range 2).
    int32_t RangeMountingType = 0;
    // Range-1 group A0..A3, TC, TF: Bereich1-A0..A5 of older rows.
    float Range1Coefficients[4] = {};
    float TemperatureReference = 0;
    float TemperatureFactor = 0;
    // Set k belongs to RangeMountingType k: A0..A3, TC, TF. Set 0 doubles as
    // range 2 below firmware 300 (Bereich2-A0..A5 of older rows); newer rows
    // carry all 24 values as MB1-A0..MB4-TF.
    float CoefficientSets[4][6] = {};
    float TemperatureA0 = 0;  // Temp-A0 (older rows)
    float TemperatureA1 = 0;  // Temp-A1 (older rows)
    float TdsFactor = 0;      // TDS-Faktor
    float ChlorideFactor = 0; // no column
    uint16_t SensorAssignment[3] = {}; // Sensor1..Sensor3
    uint16_t Termination = 0;          // Abschluss
    QString TimeDat;
    QString Nachname;
    QString Notiz;
    // Raw counts of the last calibration: R4, R2, R1, R3, R8, R6, R5, R7.
    // Newer rows write R4, R2, R1, R8, R6, R5 as Bereich2-A0..A5 and the check
    // points R3, R7 as Test-Loop4L, Test-Loop4H.
    uint16_t LfCalibrationCounts[8] = {};
};

// Oil-in-water sensor (102), table quenor_oil.
struct quenor_oil {
    uint16_t SerienNr = 0;
    QString Firmware;
    QString FertDatum;
    uint16_t Gain = 0;             // Gain, the gain index (gain = 2^index)
    float Coefficients[6] = {};    // A0..A5
    uint16_t LedCurrent = 0;       // LED-Strom
    uint16_t Offset = 0;           // Offset
    uint16_t Termination = 0;      // Abschluss
    QString TimeDat;
    QString Nachname;
    QString Notiz;
    QString Grid[10][10];
};

// Turbidity sensor (109), table quenor_turbidity.
struct quenor_turbidity {
    int32_t SerienNr = 0;
    QString Firmware;
    QString FertDatum;
    uint16_t Gain = 0;              // Gain
    uint16_t LedCurrent = 0;        // LED-Strom
    float Coefficients[6] = {};     // A0..A5
    uint16_t AverageFilter = 0;     // Average-On
    uint16_t FilterLength = 0;      // Average-Len
    float TempCorrection = 0;       // Temp-Corr
    float TssA0 = 0;                // TSS-A0
    float TssA1 = 0;                // TSS-A1
    uint16_t Offset = 0;            // Offset
    float TempCorrectionA1 = 0;     // TC-A1
    float TempCorrectionA2 = 0;     // TC-A2
    uint16_t Termination = 0;       // Abschluss
    uint16_t GainRef = 0;           // Gain-REF
    QString TimeDat;
    QString Nachname;
    QString Notiz;
};

// Crude-oil sensor (114), table quenor_crude_oil.
struct quenor_crude_oil {
    int32_t SerienNr = 0;
    QString Firmware;
    QString FertDatum;
    uint16_t Gain = 0;              // Gain
    uint16_t LedCurrent = 0;        // LED-Strom
    float Coefficients[6] = {};     // A0..A5
    uint16_t AverageFilter = 0;     // Average-On
    uint16_t FilterLength = 0;      // Average-Len
    uint16_t Offset = 0;            // Offset
    uint16_t Termination = 0;       // Abschluss
    QString TimeDat;
    QString Nachname;
    QString Notiz;
};

// Second-generation oil-in-water (115, table quenor_plus_oil) and turbidity
// (116, table quenor_plus_turbidity) sensors share this record type.
struct quenor_oil2 {
    int32_t SerienNr = 0;
    QString Firmware;
    QString FertDatum;
    uint16_t Gain = 0;                // Gain
    float Coefficients[6] = {};       // A0..A5 (plus oil only)
    float TssA0 = 0;                  // TSS-A0 (plus turbidity only)
    float TssA1 = 0;                  // TSS-A1 (plus turbidity only)
    uint16_t LedCurrents[3] = {};     // LED1-Strom..LED3-Strom
    uint16_t MaxLedCurrents[3] = {};  // LED1-Max..LED3-Max
    uint16_t LedSelection = 0;        // LED-Auswahl
    uint16_t Offset = 0;              // Offset
    uint16_t Average = 0;             // Average
    uint16_t Termination = 0;         // Abschluss
    uint16_t WiperMode = 0;           // W-Modus
    uint16_t WiperInterval = 0;       // W-Intervall
    uint16_t WipingOperations = 0;    // W-Anzahl
    uint16_t WiperSwitchOff = 0;      // W-StromAus
    uint16_t HallDelayLeft = 0;       // W-DelayL
    uint16_t HallDelayRight = 0;      // W-DelayR
    uint16_t Algorithm = 0;           // Algorithmus
    uint16_t ConfigurationType = 0;   // Konfiguration
    float FnuFactor = 0;              // FNU-Faktor, register value (factor x 1000)
    float TemperatureCorrection = 0;  // Temp-Corr
    float OperatingPointCorrection = 0; // no column
    bool ConfigurationRead = false;   // no column: the sensor's configuration read has filled the record
    QString TimeDat;
    QString Nachname;
    QString Notiz;
    QString Grid[10][10];
};

// pH (103), ion-selective (105) and redox (106) modules share one layout.
struct ostrel_ph {
    uint16_t SerienNr = 0;
    QString Firmware;
    QString FertDatum;
    float Coefficients[6] = {};      // pH-A0..pH-A5
    float TempCoefficients[6] = {};  // Temp-A0..Temp-A5
    float PreCoefficients[2] = {};   // Pre-A0, Pre-A1 (A10, A11 of channel 1)
    QString TimeDat;
    QString Nachname;
    QString Notiz;
};

struct ostrel_ise {
    uint16_t SerienNr = 0;
    QString Firmware;
    QString FertDatum;
    float Coefficients[6] = {};      // ISE-A0..ISE-A5
    float TempCoefficients[6] = {};  // Temp-A0..Temp-A5
    float PreCoefficients[2] = {};   // Pre-A0, Pre-A1
    QString TimeDat;
    QString Nachname;
    QString Notiz;
};

struct ostrel_redox {
    uint16_t SerienNr = 0;
    QString Firmware;
    QString FertDatum;
    float Coefficients[6] = {};      // Redox-A0..Redox-A5
    float TempCoefficients[6] = {};  // Temp-A0..Temp-A5
    float PreCoefficients[2] = {};   // Pre-A0, Pre-A1
    QString TimeDat;
    QString Nachname;
    QString Notiz;
};

// Oxygen module (104).
struct ostrel_o2 {
    uint16_t SerienNr = 0;
    QString Firmware;
    QString FertDatum;
    uint16_t Einheit = 0;            // unit code, taken from the review page
    float Coefficients[6] = {};      // O2-A0..O2-A5
    float TempCoefficients[6] = {};  // Temp-A0..Temp-A5
    float PreCoefficients[2] = {};   // Pre-A0, Pre-A1
    QString TimeDat;
    QString Nachname;
    QString Notiz;
};

// Modbus-to-CAN module (108).
struct ostrel_mb2can {
    uint16_t SerienNr = 0;
    QString Firmware;
    QString FertDatum;
    uint16_t Auswahl = 0;  // connected sensor 1..5
    uint16_t Einheit = 0;  // oxygen unit: 1 mg/l, 0 %
    QString TimeDat;
    QString Nachname;
    QString Notiz;
};

// Current-input (111) and current-output (110) modules: one record shape,
// kept in the tables "ostrel_strom" and "ostrel_stromaus".
struct ostrel_strom {
    uint16_t SerienNr = 0;
    QString Firmware;
    QString FertDatum;
    float I1Coefficients[6] = {};   // I1-A0..I1-A5
    float I2Coefficients[6] = {};   // I2-A0..I2-A5
    float Pre1Coefficients[2] = {}; // Pre1-A0, Pre1-A1
    float Pre2Coefficients[2] = {}; // Pre2-A0, Pre2-A1
    QString TimeDat;
    QString Nachname;
    QString Notiz;
};

using ostrel_stromaus = ostrel_strom;

// Relay module (113).
struct ostrel_relais {
    uint16_t SerienNr = 0;
    QString Firmware;
    QString FertDatum;
    float R1Coefficients[2] = {};  // R1-A0, R1-A1
    float R2Coefficients[2] = {};  // R2-A0, R2-A1
    QString TimeDat;
    QString Nachname;
    QString Notiz;
};

// Pulse/digital-input module (112). The table interleaves the inputs
// (type, debounce, interval, A0..A5 per input); the record groups by kind.
struct ostrel_digi_in {
    uint16_t SerienNr = 0;
    QString Firmware;
    QString FertDatum;
    float In1Coefficients[6] = {};     // A0_In1..A5_In1
    float In2Coefficients[6] = {};     // A0_In2..A5_In2
    uint16_t DigitalInputType[2] = {}; // Typ_In1, Typ_In2 (0..3)
    uint16_t DebounceTime[2] = {};     // DebounceT1, DebounceT2 (ms)
    int32_t Interval[2] = {};          // Intervall_In1, Intervall_In2 (s)
    QString TimeDat;
    QString Nachname;
    QString Notiz;
};

extern vellix LfRecord;
extern quenor_oil QjOilRecord;
extern quenor_turbidity TurbidityRecord;
extern quenor_crude_oil RohoelRecord;
extern quenor_oil2 QjOil2Record;
extern quenor_oil2 Turbidity2Record;
extern ostrel_ph PhRecord;
extern ostrel_o2 O2Record;
extern ostrel_ise IseRecord;
extern ostrel_redox RedoxRecord;
extern ostrel_mb2can MbcanRecord;
extern ostrel_strom StromRecord;
extern ostrel_stromaus StromoutRecord;
extern ostrel_relais RelaisRecord;
extern ostrel_digi_in PulsRecord;

// The conductivity sensor's active coefficient set: A0..A3 of the set chosen
// by RangeMountingType, then TC and TF of the range-1 group. The review page
// prepares it; newer vellix rows store it as Bereich1-A0..A5.
extern float LfActiveSet[6];

// A new device search starts from clean records; the relay module's record
// survives it.
void ResetProductionRecords();

// --- Column lists ---------------------------------------------------------
//
// The columns of a type's table in the order a row is written (the insert has
// no column list), each with the record field that supplies it. The field
// pointer also gives the value form: 16-bit and 32-bit integers "%d", floats
// "%g", texts quoted. A column without a field is written as the number 0.

using RecordField = std::variant<std::monostate, const uint16_t*, const int32_t*,
                                 const float*, const QString*>;

struct RecordColumn {
    const char* name;
    RecordField field;
};

using RecordColumns = std::vector<RecordColumn>;

// 'd', 'g' or 's' for the column's value form.
char ColumnForm(const RecordColumn& column);

// vellix rows have two meanings chosen by the firmware of the connected device.
// This list is the meaning of older rows (firmware below 300): range-1 group,
// set 0 as range 2, the record's temperature coefficients, and 0 from column 23
// on. Newer rows keep the names and forms but take their values elsewhere
// (the active set, calibration counts, test tables); the writer builds those.
RecordColumns TableColumns(const vellix& r);
RecordColumns TableColumns(const quenor_oil& r);
RecordColumns TableColumns(const quenor_turbidity& r);
RecordColumns TableColumns(const quenor_crude_oil& r);
RecordColumns TableColumns(const ostrel_ph& r);
RecordColumns TableColumns(const ostrel_o2& r);
RecordColumns TableColumns(const ostrel_ise& r);
RecordColumns TableColumns(const ostrel_redox& r);
RecordColumns TableColumns(const ostrel_mb2can& r);
RecordColumns TableColumns(const ostrel_strom& r);   // also ostrel_stromaus
RecordColumns TableColumns(const ostrel_relais& r);
RecordColumns TableColumns(const ostrel_digi_in& r);

// The second-generation record serves two tables with different columns.
enum class Oil2Table { PlusOil, PlusTurbidity };
RecordColumns TableColumns(const quenor_oil2& r, Oil2Table table);
