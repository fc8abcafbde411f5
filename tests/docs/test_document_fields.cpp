// The fields and pictures each document writes, in order, for the window
// states that change them.
#include "platform/core/number_text.h"
#include "protocols/core/documents.h"

#include <gtest/gtest.h>

namespace {

QString Sep(QString text)
{
    // Makes expectations follow the locale: "1.50" becomes "1,50" where the decimal point is a
    // comma.
    return text.replace(u'.', SystemDecimalPoint());
}

// "name=text", "[x]name" / "[ ]name" for check boxes, "pic1:file@40".
QStringList Listed(const std::vector<DocumentStep> &steps)
{
    QStringList out;
    for (const DocumentStep &s : steps) {
        switch (s.kind) {
        case DocumentStep::Kind::Text: out << s.field + "=" + s.text; break;
        case DocumentStep::Kind::CheckBox: out << QString(s.checked ? "[x]" : "[ ]") + s.field; break;
        case DocumentStep::Kind::Picture:
            // For example, picture 1 from "/t/fit_dump.bmp" at 80 percent lists as
            // "pic1:/t/fit_dump.bmp@80".
            out << QStringLiteral("pic%1:%2@%3").arg(s.picture).arg(s.file).arg(s.percent);
            break;
        }
    }
    return out;
}

QStringList Names(const std::vector<DocumentStep> &steps)
{
    QStringList out;
    for (const DocumentStep &s : steps)
        out << (s.kind == DocumentStep::Kind::Picture ? QStringLiteral("pic%1").arg(s.picture) : s.field);
    return out;
}

// Gives three names per point, in the order TR, TM, TD. PointNames("_2", {1}) yields TR1_2, TM1_2,
// TD1_2.
QStringList PointNames(const QString &suffix, std::initializer_list<int> points)
{
    QStringList out;
    for (int n : points)
        for (const char *p : {"TR", "TM", "TD"})
            out << QString(p) + QString::number(n) + suffix;
    return out;
}

const QStringList kHead = {"SerialNo", "Firmware", "TestDatum", "Tester", "Kabellaenge", "Adresse", "Baud"};
const QString kBox1 = QString::fromUtf8("Kontrollkästchen1");
const QString kBox2 = QString::fromUtf8("Kontrollkästchen2");
const QString kBox3 = QString::fromUtf8("Kontrollkästchen3");

TEST(DocumentFields, FormatsOfTheCertificatesAndProtocols)
{
    EXPECT_EQ(TwoDecimals(1.5f), Sep("1.50"));
    EXPECT_EQ(TwoDecimals(0.2f), Sep("0.20"));
    // Whole values lose their fraction (1413.0 gives "1413"), while 0.1 keeps one place.
    EXPECT_EQ(CertificateValueText(1413.0f), "1413");
    EXPECT_EQ(CertificateValueText(0.1f), Sep("0.1"));
    // Index 6 takes the typed text ("12") and index 0 the list text ("0,75"), each with "m"
    // appended.
    EXPECT_EQ(CableLengthText(6, "Eingabe", "12"), "12m");
    EXPECT_EQ(CableLengthText(0, "0,75", "x"), "0,75m");
    // Indices 0 to 7 give powers of two, but 8 gives "8" and 300 gives "300".
    const std::pair<int, const char *> gains[] = {{0, "1"}, {3, "8"}, {7, "128"}, {8, "8"}, {300, "300"}};
    for (auto [index, text] : gains)
        EXPECT_EQ(GainText(index), text) << index;
}

TEST(DocumentFields, OwnCertificateByModeAndCoilTest)
{
    TestValueTables t;
    for (int i = 0; i < 11; ++i) {
        // Point n gets reference 100·n and measured 100·n + 3, so point 2 reads TR2=200 and
        // TM2=203.
        t.TestReferenceValues[size_t(i)] = 100.0f * float(i + 1);
        t.TestMeasuredValues[size_t(i)] = 100.0f * float(i + 1) + 3;
        t.TestDeviationValues[size_t(i)] = 0.1f;
    }
    OwnCertificateInput in;
    in.head = {"4711", "3.10", "1.2.2024", "Meier", "10m", "1", "9600"};
    in.article = "583 7146-R-010-1";
    in.withCoilTest = true;
    in.coil1 = {"1", "2", "3", "4"};
    in.coil2 = {"5", "6", "7", "8"};

    QStringList expected = kHead;
    for (int i = 0; i < 6; ++i)
        expected << QStringLiteral("A%1").arg(i);
    for (int i = 0; i < 6; ++i)
        expected << QStringLiteral("A%1_2").arg(i);
    for (int i = 1; i <= 8; ++i)
        expected << QStringLiteral("RM%1").arg(i);
    // With the coil test, the flow is: head, both A blocks, RM1 to RM8, all 11 points of the first
    // cell, points 1 to 8 of the second, KestromNo, then the three boxes.
    expected << PointNames("", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}) << PointNames("_2", {1, 2, 3, 4, 5, 6, 7, 8})
             << "KestromNo" << kBox1 << kBox2 << kBox3;
    const auto flow = OwnCertificateSteps(in, t);
    EXPECT_EQ(Names(flow), expected);
    EXPECT_TRUE(Listed(flow).contains("TR2=200"));
    EXPECT_TRUE(Listed(flow).contains("TM2=203"));
    EXPECT_TRUE(Listed(flow).contains("[x]" + kBox2));

    // Immersion: rows 1..6 filled in both cells, no coil test; point 11 never.
    in.withCoilTest = false;
    in.immersion = true;
    in.flowThrough = false;
    // Row index r stands for point r + 1: rows 0 to 5 and 9 give points 1 to 6 and 10, and
    // manualRows2[0] gives point 1 of the second cell.
    for (int r = 0; r < 6; ++r)
        in.manualRows1[size_t(r)] = true;
    in.manualRows1[9] = true;
    in.manualRows2[0] = true;
    QStringList immersion = kHead;
    for (int i = 0; i < 6; ++i)
        immersion << QStringLiteral("A%1").arg(i);
    for (int i = 0; i < 6; ++i)
        immersion << QStringLiteral("A%1_2").arg(i);
    immersion << PointNames("", {1, 2, 3, 4, 5, 6, 10}) << PointNames("_2", {1}) << "KestromNo" << kBox1 << kBox2
              << kBox3;
    const auto manual = OwnCertificateSteps(in, t);
    EXPECT_EQ(Names(manual), immersion);
    // The tables print as they stand: reference into TR, measured into TM.
    EXPECT_TRUE(Listed(manual).contains("TR1=100"));
    EXPECT_TRUE(Listed(manual).contains("TM1=103"));
    EXPECT_TRUE(Listed(manual).contains("[x]" + kBox1));

    // Without the flag, the file name gets a "2" prefix; with it, the name stays as given.
    EXPECT_EQ(OwnCertificateTemplate("V:\\T\\", "kestrom.docx", false), "V:\\T\\2kestrom.docx");
    EXPECT_EQ(OwnCertificateTemplate("V:\\T\\", "kestrom.docx", true), "V:\\T\\kestrom.docx");
}

TEST(DocumentFields, OemCertificateWithAndWithoutCoilTest)
{
    TestValueTables t;
    OemCertificateInput in;
    in.head = {"4711", "3.10", "1.2.2024", "Meier", "10m", "15", "19200"};
    in.itemNumber = "207394651";
    in.article = "583 7146-R-010-1-Q15";
    in.coil1 = {"1", "2", "3", "4"};
    for (bool coil : {true, false}) {
        in.withCoilTest = coil;
        QStringList expected = kHead;
        for (int i = 0; i < 6; ++i)
            expected << QStringLiteral("A%1").arg(i);
        // The OEM coil test adds only RM1 to RM4 (one coil), and there are no "_2" cells either
        // way.
        if (coil)
            expected << "RM1" << "RM2" << "RM3" << "RM4";
        expected << PointNames("", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}) << "MarbeckNo" << "KestromNo" << kBox1
                 << kBox2 << kBox3;
        EXPECT_EQ(Names(OemCertificateSteps(in, t)), expected) << coil;
    }
    // A folder with or without a trailing separator gets exactly one, and it takes the folder's
    // own kind, backslash or slash.
    const std::pair<QString, QString> folders[] = {{"V:\\T", "V:\\T\\2marbeck.docx"},
                                                   {"V:\\T\\", "V:\\T\\2marbeck.docx"},
                                                   {"/srv/v/", "/srv/v/2marbeck.docx"},
                                                   {"/srv/v", "/srv/v/2marbeck.docx"}};
    for (const auto &[folder, path] : folders)
        EXPECT_EQ(OemCertificateTemplate(folder, "marbeck.docx", false), path) << folder.toStdString();
}

TEST(DocumentFields, DataSheetByConfigurationAndType)
{
    TestValueTables t;
    for (int i = 0; i < 8; ++i) {
        t.TestReferenceValues[size_t(i)] = float(i);
        t.TestMeasuredValues[size_t(i)] = float(i) + 0.5f;
    }
    vellix r;
    // The expectations below tie these settings to V1T=2997 and V5R=13 in every case.
    r.LfCalibrationCounts[0] = 3000;   // R4 of range 1
    r.CoefficientSets[0][0] = -2.6f;
    r.CoefficientSets[0][1] = 1.0f;
    r.LfCalibrationCounts[4] = 129;    // R8 of range 2
    r.CoefficientSets[3][1] = 0.1f;
    DataSheetInput in;
    in.head = {"4711", "3.10", "1.2.2024", "Meier", "12m", "16", "19200"};
    in.article = "A";
    in.pictureFolder = "/tmp/p/";

    struct Case {
        int code;
        bool immersionRadio, oem;
        // MRNo is one element because the test checks only its first entry.
        QStringList mrNo;   // empty: not written
        QString rows3and6, pictures, preset;
        bool box1;
    };
    // The first case is code 0 by immersion, and the second is code 3, flow-through and OEM. The
    // third keeps code 3 but turns the radio to immersion: rows 3 and 6 follow the radio, while
    // pictures, preset and the first box follow the record's code.
    const Case cases[] = {
        {0, true, false, {"MRNo="}, "4,5", "lf_0,lf_1", QString::fromUtf8("40-3000µS"), true},
        {3, false, true, {"MRNo=Marbeck No: 207394652"}, "6,7", "lf_2,lf_3", "0-120mS", false},
        // The rows follow the radio, the boxes, pictures and preset the record.
        {3, true, false, {"MRNo="}, "4,5", "lf_2,lf_3", "0-120mS", false},
    };
    for (const Case &c : cases) {
        r.RangeMountingType = c.code;
        in.immersionRadio = c.immersionRadio;
        in.oemType = c.oem;
        const QStringList got = Listed(DataSheetSteps(in, r, t));
        QStringList names;
        // Pictures have no field, so they add the two empty names that end the expected list.
        for (const DocumentStep &s : DataSheetSteps(in, r, t))
            names << s.field;
        QStringList expected = kHead;
        expected << kBox3 << kBox1 << kBox2 << "KestromNo" << "MRNo";
        for (const char *k : {"T", "R"})
            for (int i = 1; i <= 8; ++i)
                expected << QStringLiteral("V%1%2").arg(i).arg(k);
        // Point order is 1, 2, 4, 5, 3, 6, so points 3 and 6 come last.
        expected << PointNames("", {1, 2, 4, 5, 3, 6}) << "Preset" << "" << "";
        EXPECT_EQ(names, expected) << c.code;
        EXPECT_TRUE(got.contains(c.mrNo.first())) << c.code;
        EXPECT_TRUE(got.contains(QString(c.box1 ? "[x]" : "[ ]") + kBox1)) << c.code;
        const QStringList rows = c.rows3and6.split(',');
        // TR3 and TR6 take table rows 4 and 5 for immersion and rows 6 and 7 for flow-through, for
        // example "TR3=" + TwoDecimals(4.0f).
        EXPECT_TRUE(got.contains("TR3=" + TwoDecimals(float(rows[0].toInt())))) << c.code;
        EXPECT_TRUE(got.contains("TR6=" + TwoDecimals(float(rows[1].toInt())))) << c.code;
        const QStringList pics = c.pictures.split(',');
        // The two last steps are always the pictures, at 40 percent, named pictureFolder + name +
        // ".bmp".
        EXPECT_EQ(got.mid(got.size() - 2),
                  QStringList({"pic1:/tmp/p/" + pics[0] + ".bmp@40", "pic2:/tmp/p/" + pics[1] + ".bmp@40"}));
        EXPECT_TRUE(got.contains("Preset=Set measuring range: " + c.preset)) << c.code;
        EXPECT_TRUE(got.contains("V1T=2997")) << c.code;
        EXPECT_TRUE(got.contains("V5R=13")) << c.code;
    }
    // An OEM sheet at another address keeps the template's MRNo.
    in.oemType = true;
    in.head.address = "20";
    // In the earlier cases the OEM sheet was at address 16 and wrote MRNo; at address 20 no MRNo
    // step is produced.
    EXPECT_FALSE(Names(DataSheetSteps(in, r, t)).contains("MRNo"));
    EXPECT_EQ(ControlMessage(3), QString::fromUtf8("Kontrolle: \r\nEingestellter Messbereich : 0-120mS\r\n"
                                                   "Eingestellter Typ                 : Rohr"));
    // Code 7 names no range and no type, so both values are blank after their labels.
    EXPECT_EQ(ControlMessage(7), "Kontrolle: \r\nEingestellter Messbereich : \r\nEingestellter Typ                 : ");
}

TEST(DocumentFields, OilProtocol)
{
    OilProtocolInput in;
    in.head = {"12345", "1.00", "1.2.2024", "Meier", "25m", "1", "9600"};
    in.picture = "/t/fit_dump.bmp";
    // Gain index 3 prints as 8 and sits between Tester and Kabellaenge. The picture is at 80
    // percent, and box 3 is unticked.
    EXPECT_EQ(Listed(OilProtocolSteps(in, 3)),
              QStringList({"SerialNo=12345", "Firmware=1.00", "TestDatum=1.2.2024", "Tester=Meier", "Gain=8",
                           "Kabellaenge=25m", "Adresse=1", "Baud=9600", "[ ]" + kBox3, "pic1:/t/fit_dump.bmp@80"}));
}

TEST(DocumentFields, PlusProtocols)
{
    PlusProtocolInput in;
    in.head = {"123", "1.00", "1.2.2024", "Meier", "10m", "5", "9600"};
    in.termination = true;
    in.toolVersion = "1.50";
    // The nine values become R, M and D for three points in turn, passed through as given:
    // "<click>" stays, and empty stays empty.
    in.validation = {"10", "<click>", "", "20", "21", "0.83", "", "", ""};
    in.picture = "/t/fit_dump.bmp";
    quenor_oil2 r;
    r.Gain = 2;
    r.LedCurrents[0] = 11;
    r.LedCurrents[1] = 22;
    r.LedCurrents[2] = 33;
    r.Offset = 7;
    r.Average = 4;
    r.TemperatureCorrection = 1.5f;
    const QStringList tail = {"R1=10", "M1=<click>", "D1=", "R2=20", "M2=21", "D2=0.83", "R3=", "M3=", "D3=",
                              "pic1:/t/fit_dump.bmp@64"};
    QStringList head = {"SerialNo=123", "Firmware=1.00", "TestDatum=1.2.2024", "Tester=Meier"};
    struct Case {
        PlusSheet sheet;
        int led, algorithm, configuration;
        QString ledText, algo;
        bool wiper;
    };
    const PlusSheet oil = PlusSheet::Oil, turbidity = PlusSheet::Turbidity;
    // LED indices 0 to 2 pick LedCurrents at that index, and index 3 writes no LEDCurrent step.
    // Algorithm 0 prints Standard, and 1 or 5 print Enhanced. The wiper is ticked for
    // configuration 1 on oil and configuration 2 on turbidity.
    const Case cases[] = {{oil, 0, 0, 1, "11", "Standard", true},        {oil, 1, 1, 0, "22", "Enhanced", false},
                          {turbidity, 2, 5, 2, "33", "Enhanced", true},  {turbidity, 2, 0, 1, "33", "Standard", false},
                          {turbidity, 3, 0, 0, QString(), "Standard", false}};
    for (const Case &c : cases) {
        r.LedSelection = uint16_t(c.led);
        r.Algorithm = uint16_t(c.algorithm);
        r.ConfigurationType = uint16_t(c.configuration);
        QStringList expected = head;
        expected << "Gain=2" << "Kabellaenge=10m" << "Adresse=5" << "Baud=9600" << "[x]Termination" << "Varnok=1.50"
                 << "Offset=7" << "Average=4";
        if (!c.ledText.isEmpty())
            expected << "LEDCurrent=" + c.ledText;
        expected << "Algo=" + c.algo << "TempFaktor=" + Sep("1.50") << QString(c.wiper ? "[x]" : "[ ]") + "Wiper";
        expected << tail;
        EXPECT_EQ(Listed(PlusProtocolSteps(in, c.sheet, r)), expected) << int(c.sheet) << " " << c.led;
    }
    // Values the program does not know stay empty, never 0.
    QStringList unknown = head;
    unknown << "Gain=" << "Kabellaenge=10m" << "Adresse=5" << "Baud=9600" << "[x]Termination" << "Varnok=1.50"
            << "Offset=" << "Average=" << "LEDCurrent=" << "Algo=" << "TempFaktor=" << "[ ]Wiper" << tail;
    // With no record, every value taken from it is empty, LEDCurrent included, and the wiper stays
    // unticked.
    EXPECT_EQ(Listed(PlusProtocolSteps(in, PlusSheet::Turbidity, std::nullopt)), unknown);
    // A known record prints what it holds, zeros included: offset 0, the
    // first LED's current, "Standard" and a correction of 0 as 0.00.
    quenor_oil2 zero;
    // Configuration 2 on a turbidity sheet ticks the wiper even when every other value is zero.
    zero.ConfigurationType = 2;
    QStringList zeros = head;
    zeros << "Gain=0" << "Kabellaenge=10m" << "Adresse=5" << "Baud=9600" << "[x]Termination" << "Varnok=1.50"
          << "Offset=0" << "Average=0" << "LEDCurrent=0" << "Algo=Standard" << "TempFaktor=" + Sep("0.00")
          << "[x]Wiper" << tail;
    EXPECT_EQ(Listed(PlusProtocolSteps(in, PlusSheet::Turbidity, zero)), zeros);

    // Oil always takes the first name. Turbidity takes the third for 0 and the second for 1 and 2.
    EXPECT_EQ(PlusTemplateName(PlusSheet::Oil, 0, "O", "T", "20T"), "O");
    EXPECT_EQ(PlusTemplateName(PlusSheet::Turbidity, 0, "O", "T", "20T"), "20T");
    EXPECT_EQ(PlusTemplateName(PlusSheet::Turbidity, 1, "O", "T", "20T"), "T");
    EXPECT_EQ(PlusTemplateName(PlusSheet::Turbidity, 2, "O", "T", "20T"), "T");
}

} // namespace
