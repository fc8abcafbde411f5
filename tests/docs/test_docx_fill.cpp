// Filling a template in memory: what the package holds afterwards, and the
// templates and steps that are refused.
#include "docs/docx_builder.h"
#include "protocols/core/docx_template.h"
#include "protocols/core/pdf_converter.h"
#include "protocols/core/picture_info.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Each test builds its own fresh temporary folder holding the sample template and a red BMP, both
// written from memory, so no test sees another's files. templateBytes keeps the template as
// written, for comparing unchanged parts of a filled package with it.
struct Fixture {
    QTemporaryDir dir;
    QString templatePath;
    QString picturePath;   // 64 x 32 pixels at 254 dpi (10000 pixels per metre)
    QByteArray templateBytes;

    // A failed write is recorded with EXPECT, which does not leave the constructor; the test then
    // runs on and fails at its own checks.
    Fixture()
    {
        using namespace docx;
        templateBytes = SampleTemplate();
        templatePath = dir.filePath("Vorlage.docx");
        picturePath = dir.filePath("chart.bmp");
        EXPECT_TRUE(Save(templatePath, templateBytes));
        EXPECT_TRUE(Save(picturePath, Image(64, 32, "BMP", Qt::red, 254)));
    }
};

// The ffData of a field and everything up to its end, as the package holds it.
QString FieldXml(const QString &document, const QString &name)
{
    // The search is exact about the name's case, so callers pass the spelling the template holds
    // ("SerienNr"), even where the fill step used another. The result is empty when the name does
    // not occur.
    const qsizetype at = document.indexOf("<w:name w:val=\"" + name + "\"/>");
    if (at < 0)
        return {};
    // The first end marker after the name closes the slice, so the text reaches through the
    // field's result but not past its end.
    const qsizetype end = document.indexOf("w:fldCharType=\"end\"", at);
    return document.mid(at, end - at);
}

}  // namespace

// Fills the sample template in memory with every kind of step, then reads the parts of the
// returned package. Changed parts must hold the values, and the others must match the template.
TEST(DocxFill, FieldsCheckBoxesAndPictureInThePackage)
{
    Fixture f;
    DocxTemplate doc(f.templatePath);
    ASSERT_TRUE(doc.ok()) << doc.error().toStdString();
    doc.setText("seriennr", "40123");  // names match without regard to case, as in Word
    doc.setText("Kunde", QString::fromUtf8("\"Müller & Söhne\" <GmbH> 12,50 €"));
    // Traced through the Notiz check below: the tab becomes <w:tab/>. The characters \x01, \x1F,
    // U+FFFF and the lone surrogate U+D800 are dropped, leaving "rechts ABC". The pair \r\n gives
    // a single <w:br/> before "zweite".
    doc.setText("Notiz", QString::fromUtf8("links\trechts A\x01" "B\x1F\xEF\xBF\xBF") + QChar(0xD800) + "C\r\nzweite");
    doc.setText("Ref1", "1413,0");
    doc.setCheckBox("Tauch", true);
    doc.setCheckBox("Rohr", false);
    // Replaces the second picture with the BMP at 50 percent of the size its own resolution gives.
    doc.replacePicture(2, f.picturePath, 50);
    // ok() is asserted again after package(), so a failure while building the package is reported
    // with its reason before the parts are read.
    const QByteArray package = doc.package();
    ASSERT_TRUE(doc.ok()) << doc.error().toStdString();

    const QString xml = QString::fromUtf8(docx::Part(package, "word/document.xml"));
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"));
    EXPECT_TRUE(FieldXml(xml, "SerienNr").contains("<w:t xml:space=\"preserve\">40123</w:t>"));
    EXPECT_FALSE(FieldXml(xml, "SerienNr").contains("     ")) << "the placeholder is replaced";
    const QString kunde = FieldXml(xml, "Kunde");
    // Either form is accepted for the quotes, since XML allows a double quote raw in element text;
    // the ampersand and angle brackets must appear escaped.
    EXPECT_TRUE(kunde.contains(QString::fromUtf8("&quot;Müller &amp; Söhne&quot; &lt;GmbH&gt; 12,50 €"))
                || kunde.contains(QString::fromUtf8("\"Müller &amp; Söhne\" &lt;GmbH&gt; 12,50 €")))
        << kunde.toStdString();
    // The template gives this field's result a bold run, and the filled run keeps those run
    // properties.
    EXPECT_TRUE(kunde.contains("<w:r><w:rPr><w:b/></w:rPr><w:t")) << "the result keeps its look";
    EXPECT_TRUE(FieldXml(xml, "Notiz").contains(
        "<w:t xml:space=\"preserve\">links</w:t><w:tab/><w:t xml:space=\"preserve\">rechts ABC</w:t><w:br/>"
        "<w:t xml:space=\"preserve\">zweite</w:t>"))
        << FieldXml(xml, "Notiz").toStdString();
    EXPECT_TRUE(FieldXml(xml, "Ref1").contains(">1413,0</w:t>"));
    EXPECT_TRUE(FieldXml(xml, "Tauch").contains("<w:checked w:val=\"1\"/>"));
    EXPECT_TRUE(FieldXml(xml, "Rohr").contains("<w:checked w:val=\"0\"/>"));

    // Picture 2: the new part at 64 x 32 px, 254 dpi, 50 %; picture 1 untouched.
    const QRegularExpression extent("<wp:extent cx=\"(\\d+)\" cy=\"(\\d+)\"/>");
    auto it = extent.globalMatch(xml);
    ASSERT_TRUE(it.hasNext());
    // Picture 1 keeps its one-inch square: 914400 EMU make one inch.
    EXPECT_EQ(it.next().captured(0), "<wp:extent cx=\"914400\" cy=\"914400\"/>");
    ASSERT_TRUE(it.hasNext());
    // Worked size: 914400 EMU per inch over 254 dpi is 3600 EMU per pixel. So 64 px gives 230400
    // and 32 px gives 115200, halved at 50 % to 115200 by 57600.
    EXPECT_EQ(it.next().captured(0), "<wp:extent cx=\"115200\" cy=\"57600\"/>");
    EXPECT_TRUE(xml.contains("<a:ext cx=\"115200\" cy=\"57600\"/>"));
    // Picture 1 still refers to its own image relationship, and rId11 no longer appears as an
    // embed target.
    EXPECT_TRUE(xml.contains("<a:blip r:embed=\"rId10\"/>"));
    EXPECT_FALSE(xml.contains("r:embed=\"rId11\""));
    EXPECT_EQ(xml.count("<a:srcRect"), 1) << "picture 2's crop goes with its placeholder";
    const QString rels = QString::fromUtf8(docx::Part(package, "word/_rels/document.xml.rels"));
    // The new image relationship gets an id beginning with rIdFilled and a .bmp target under
    // media; capture 1 is the id, capture 2 the target.
    const QRegularExpressionMatch media = QRegularExpression(
        "<Relationship Id=\"(rIdFilled\\d+)\" Type=\"[^\"]+/image\" Target=\"(media/[^\"]+\\.bmp)\"/>").match(rels);
    ASSERT_TRUE(media.hasMatch()) << rels.toStdString();
    EXPECT_TRUE(xml.contains("r:embed=\"" + media.captured(1) + "\""));
    QFile picture(f.picturePath);
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    // The target is relative to word/, and the part holds the BMP's bytes exactly as read from the
    // file.
    EXPECT_EQ(docx::Part(package, "word/" + media.captured(2)), picture.readAll());
    // The package declares the bmp type through a Default entry keyed by extension.
    EXPECT_TRUE(QString::fromUtf8(docx::Part(package, "[Content_Types].xml"))
                    .contains("<Default Extension=\"bmp\" ContentType=\"image/bmp\"/>"));

    // Parts that did not change are copied byte for byte; the template stays.
    const QByteArray original = f.templateBytes;
    EXPECT_EQ(docx::Part(package, "_rels/.rels"), docx::Part(original, "_rels/.rels"));
    EXPECT_EQ(docx::Part(package, "word/media/image1.png"), docx::Part(original, "word/media/image1.png"));
    QFile templ(f.templatePath);
    ASSERT_TRUE(templ.open(QIODevice::ReadOnly));
    EXPECT_EQ(templ.readAll(), original);
}

// Every case must end with an empty package, ok() false and an error holding its German reason.
// The first block writes broken templates into the fixture's folder, built from parts of the
// sample.
TEST(DocxFill, RefusedTemplatesAndSteps)
{
    Fixture f;
    using namespace docx;
    // A package with content types and package relationships but no word/document.xml.
    const QString noMain = f.dir.filePath("nomain.docx");
    {
        QString error;
        Save(noMain, WriteZip({{"[Content_Types].xml", docx::Part(f.templateBytes, "[Content_Types].xml")},
                               {"_rels/.rels", docx::Part(f.templateBytes, "_rels/.rels")}},
                              &error));
    }
    const QString spreadsheet = f.dir.filePath("table.docx");
    {
        QByteArray types = docx::Part(f.templateBytes, "[Content_Types].xml");
        // The main part's content type is rewritten to the spreadsheet one, while
        // word/document.xml stays in the package.
        types.replace("wordprocessingml.document.main+xml", "spreadsheetml.sheet.main+xml");
        QString error;
        Save(spreadsheet, WriteZip({{"[Content_Types].xml", types},
                                    {"_rels/.rels", docx::Part(f.templateBytes, "_rels/.rels")},
                                    {"word/document.xml", docx::Part(f.templateBytes, "word/document.xml")}},
                                   &error));
    }
    const QString bomb = f.dir.filePath("bomb.docx");
    {
        QString error;
        Save(bomb, WriteZip({{"[Content_Types].xml", docx::Part(f.templateBytes, "[Content_Types].xml")},
                             {"_rels/.rels", docx::Part(f.templateBytes, "_rels/.rels")},
                             {"word/document.xml", docx::Part(f.templateBytes, "word/document.xml")},
                             {"word/media/huge.png", QByteArray(65 << 20, '\0')}},
                            &error));
    }
    const QString damaged = f.dir.filePath("damaged.docx");
    {
        QByteArray bytes = f.templateBytes;
        // The first occurrence of the name marks the entry. XOR with 0x55 flips four bits of one
        // byte, and the case expects the entry reported as damaged.
        bytes[bytes.indexOf("word/document.xml") + 40] ^= 0x55;  // inside its deflated data
        Save(damaged, bytes);
    }
    const QString text = f.dir.filePath("text.docx");
    // Plain text under a .docx name, refused as no zip archive.
    Save(text, "Seriennummer: 1\r\n");
    const QString notAPicture = f.dir.filePath("chart.bmp.txt");
    // It starts with BM like a bitmap, yet has no header behind it.
    Save(notAPicture, "BMnot really");
    // A BMP whose header gives a height of -2147483648: no int holds its amount.
    const QString minHeight = f.dir.filePath("minheight.bmp");
    {
        QByteArray bmp = Image(64, 32, "BMP", Qt::red);
        const char min[] = {0, 0, 0, char(0x80)};
        // Bytes 22 to 25 of a BMP hold the height as a signed little-endian 32-bit value, after
        // the 14-byte file header and the info header's size and width. Here 00 00 00 80 reads as
        // 0x80000000.
        bmp.replace(22, 4, QByteArray(min, 4));
        Save(minHeight, bmp);
    }
    // 120000 elements nested around the inline picture's blip.
    const QString deep = f.dir.filePath("deep.docx");
    Save(deep, DeepTemplate(120000));

    struct Case {
        const char *name;
        QString templatePath;
        std::vector<DocumentStep> steps;
        const char *reason;
    };
    const Case cases[] = {
        {"missing file", f.dir.filePath("none.docx"), {}, "Vorlage nicht gefunden"},
        {"text file", text, {}, "kein Zip-Archiv"},
        {"no main document", noMain, {}, "Hauptdokument fehlt"},
        {"no Word document", spreadsheet, {}, "kein Word-Dokument"},
        {"entry too large", bomb, {}, "zu gro\u00DF"},
        {"damaged entry", damaged, {}, "besch\u00E4digt"},
        {"missing field", f.templatePath, {DocumentStep::Text("Fehlt", "x")}, "Feld \u201EFehlt\u201C fehlt"},
        {"text into a check box", f.templatePath, {DocumentStep::Text("Tauch", "x")}, "kein Textfeld"},
        {"check box that is text", f.templatePath, {DocumentStep::CheckBox("Kunde", true)}, "kein Kontrollk\u00E4stchen"},
        {"picture 3 of 2", f.templatePath, {DocumentStep::Picture(3, f.picturePath, 40)}, "Bild 3 fehlt in der Vorlage (sie hat 2)"},
        {"no picture file", f.templatePath, {DocumentStep::Picture(1, f.dir.filePath("none.bmp"), 40)}, "nicht lesbar"},
        {"not a picture", f.templatePath, {DocumentStep::Picture(1, notAPicture, 40)}, "kein BMP- oder PNG-Bild"},
        {"height INT_MIN", f.templatePath, {DocumentStep::Picture(1, minHeight, 40)}, "kein BMP- oder PNG-Bild"},
        {"nested 120000 deep", deep, {DocumentStep::Picture(1, f.picturePath, 40)}, "tief verschachtelt"},
        // The first failure is kept; the steps after it do nothing.
        {"first failure counts", f.templatePath,
         {DocumentStep::Text("Kunde", "ok"), DocumentStep::Text("Fehlt1", "x"), DocumentStep::Text("Fehlt2", "y")},
         "Feld \u201EFehlt1\u201C fehlt"},
    };
    // Each case opens its own DocxTemplate, so no failure carries over; apply() runs the steps in
    // order.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DocxTemplate doc(c.templatePath);
        for (const DocumentStep &s : c.steps)
            doc.apply(s);
        // An empty package is the sign of failure; ok() and error() then give the reason.
        EXPECT_TRUE(doc.package().isEmpty());
        EXPECT_FALSE(doc.ok());
        EXPECT_TRUE(doc.error().contains(QString::fromUtf8(c.reason))) << doc.error().toStdString();
    }
}

// A field with begin, instruction and end only: filling adds a separate marker and the result run
// between the instruction and the end.
TEST(DocxFill, FieldWithoutResultGetsOne)
{
    // A field whose result Word never wrote: begin, instruction, end.
    QTemporaryDir dir;
    using namespace docx;
    const QString field =
        docx::Run("<w:fldChar w:fldCharType=\"begin\"><w:ffData><w:name w:val=\"Leer\"/><w:textInput/></w:ffData></w:fldChar>")
        + docx::Run("<w:instrText xml:space=\"preserve\"> FORMTEXT </w:instrText>") + docx::Run("<w:fldChar w:fldCharType=\"end\"/>");
    const QString path = dir.filePath("t.docx");
    ASSERT_TRUE(Save(path, Package(Para(field))));
    DocxTemplate doc(path);
    doc.setText("Leer", "Wert");
    // package() is read before ok() is asserted, so an error raised while building the package is
    // also caught.
    const QString xml = QString::fromUtf8(Part(doc.package(), "word/document.xml"));
    ASSERT_TRUE(doc.ok()) << doc.error().toStdString();
    EXPECT_TRUE(xml.contains("<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t xml:space=\"preserve\">Wert</w:t></w:r>"
                             "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"))
        << xml.toStdString();
}

// PdfTargetName adds ".pdf" unless the last suffix already is pdf in any case. So "x.pd" becomes
// "x.pd.pdf", and "x.pdf.txt" gets a further ".pdf". The dot in the folder "a.b" does not count as
// the file's suffix.
TEST(PdfName, PdfAppendedOnceInAnyCase)
{
    const char *const cases[][2] = {
        {"/tmp/x", "/tmp/x.pdf"},       {"/tmp/x.pdf", "/tmp/x.pdf"}, {"/tmp/x.PDF", "/tmp/x.PDF"},
        {"/tmp/x.Pdf", "/tmp/x.Pdf"},   {"/tmp/x.pd", "/tmp/x.pd.pdf"}, {"/tmp/x.pdf.txt", "/tmp/x.pdf.txt.pdf"},
        {"/tmp/a.b/x", "/tmp/a.b/x.pdf"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PdfTargetName(c[0]), QString(c[1]));
}

// ReadPictureInfo takes width, height and resolution from the header bytes; 10000 pixels per metre
// is 10000 × 0.0254 = 254 dpi.
TEST(DocxFill, PictureSizesFromTheHeader)
{
    using namespace docx;
    QByteArray bmp = Image(64, 32, "BMP", Qt::red, 254);
    std::optional<PictureInfo> info = ReadPictureInfo(bmp);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 64);
    EXPECT_EQ(info->height, 32);
    EXPECT_NEAR(info->dpiX, 254, 0.01);

    struct Case {
        const char *name;
        qint32 height;
        int expected;  // 0: refused
    };
    // A negative height marks rows stored top-down, so -32 reads as 32. INT32_MIN has no positive
    // 32-bit counterpart and zero has no rows, so both are refused. INT32_MAX is taken as it
    // stands.
    const Case cases[] = {{"top-down", -32, 32}, {"INT_MIN", INT32_MIN, 0}, {"zero", 0, 0}, {"INT_MAX", INT32_MAX, INT32_MAX}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const quint32 v = quint32(c.height);
        // The height is written little-endian into bytes 22 to 25: -32 is 0xFFFFFFE0, stored as E0
        // FF FF FF.
        const char le[] = {char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF)};
        bmp.replace(22, 4, QByteArray(le, 4));
        info = ReadPictureInfo(bmp);
        // A refused picture yields no info, which the check counts as height 0.
        EXPECT_EQ(info ? info->height : 0, c.expected);
    }
}

// Word puts a form field's bookmark around the field; LibreOffice starts it
// inside the field and gives a check box no name in its field data (and a
// text field a "_Copy_1" name when the bookmark holds the plain one).
TEST(DocxFill, FieldsFoundByTheirBookmark)
{
    using namespace docx;
    // Bookmark start and end are built apart, so each layout can place them where that office puts
    // them.
    auto bookmark = [](int id, const QString &name) {
        return QString("<w:bookmarkStart w:id=\"%1\" w:name=\"%2\"/>").arg(id).arg(name);
    };
    auto end = [](int id) { return QString("<w:bookmarkEnd w:id=\"%1\"/>").arg(id); };
    // It is set below in its lower-case spelling, so the bookmark name must also match without
    // regard to case.
    const QString box3 = QString::fromUtf8("Kontrollkästchen3");
    // LibreOffice: begin, instruction, separate, bookmark start, end, bookmark end.
    const QString officeBox =
        docx::Run("<w:fldChar w:fldCharType=\"begin\"><w:ffData><w:name w:val=\"\"/><w:enabled/><w:calcOnExit w:val=\"0\"/>"
            "<w:checkBox><w:sizeAuto></w:sizeAuto></w:checkBox></w:ffData></w:fldChar>")
        + docx::Run("<w:instrText xml:space=\"preserve\"> FORMCHECKBOX </w:instrText>") + docx::Run("<w:fldChar w:fldCharType=\"separate\"/>")
        + bookmark(1, box3) + bookmark(2, "__Fieldmark__12_345") + end(2) + docx::Run("<w:fldChar w:fldCharType=\"end\"/>") + end(1);
    // The field data names "SerienNr_Copy_1", while a bookmark named "SerienNr" starts just before
    // the separate marker, inside the field. setText("SerienNr") reaches the field only through
    // that bookmark.
    QString officeText = TextField("SerienNr_Copy_1");
    officeText.insert(officeText.indexOf("<w:r><w:fldChar w:fldCharType=\"separate\""), bookmark(3, "SerienNr"));
    officeText += end(3);
    // Word: the bookmark around the field, which has no name of its own here.
    QString wordBox = CheckBox("", false);
    // A box with an empty name, found only through the bookmark Rohr that encloses it.
    wordBox = bookmark(4, "Rohr") + wordBox + end(4);
    // LibreOffice's .dotx: the bookmark starts right behind the field's end.
    const QString behind = CheckBox("", false) + bookmark(6, "Hinten") + Text(" Tauch") + end(6);
    // A bookmark that ends before the next field, or starts after text
    // behind one, names none.
    const QString loose = bookmark(5, "Lose") + Text("x") + end(5) + CheckBox("Andere", false) + Text("y")
                          + bookmark(7, "Weiter") + end(7);

    QTemporaryDir dir;
    const QString path = dir.filePath("t.docx");
    // Five paragraphs, one per layout, in one package; the field named Andere is never set.
    ASSERT_TRUE(Save(path, Package(Para(officeBox) + Para(Text("Nr: ") + officeText) + Para(wordBox) + Para(behind) + Para(loose))));
    DocxTemplate doc(path);
    doc.setCheckBox(box3.toLower(), true);
    doc.setText("SerienNr", "40123");
    doc.setCheckBox("Rohr", true);
    doc.setCheckBox("Hinten", true);
    const QString xml = QString::fromUtf8(Part(doc.package(), "word/document.xml"));
    ASSERT_TRUE(doc.ok()) << doc.error().toStdString();
    // The three ticked boxes are Kontrollkästchen3, Rohr and Hinten.
    EXPECT_EQ(xml.count("<w:checked w:val=\"1\"/>"), 3) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<w:t xml:space=\"preserve\">40123</w:t>"));
    EXPECT_LT(xml.indexOf("<w:checked w:val=\"1\"/>"), xml.indexOf("SerienNr_Copy_1")) << "the first box is checked";

    // Each name is tried on a fresh template, since a failure stays on the object that had it.
    for (const char *name : {"Lose", "Weiter"}) {
        DocxTemplate other(path);
        other.setCheckBox(name, true);
        EXPECT_TRUE(other.error().contains(QString("Feld \u201E%1\u201C fehlt").arg(name))) << other.error().toStdString();
    }
}

// For the PDF the filled text fields become plain runs: results and their
// look stay, marks and instructions go; check boxes and a field holding
// another field stay fields.
TEST(DocxFill, TextFieldsFlattenedForPrinting)
{
    using namespace docx;
    // An outer text field whose result holds a complete PAGE field: begin, instruction and end,
    // then the outer end.
    const QString nested = docx::Run("<w:fldChar w:fldCharType=\"begin\"><w:ffData><w:name w:val=\"Aussen\"/><w:textInput/></w:ffData></w:fldChar>")
                           + docx::Run("<w:instrText xml:space=\"preserve\"> FORMTEXT </w:instrText>") + docx::Run("<w:fldChar w:fldCharType=\"separate\"/>")
                           + docx::Run("<w:fldChar w:fldCharType=\"begin\"/>") + docx::Run("<w:instrText> PAGE </w:instrText>")
                           + docx::Run("<w:fldChar w:fldCharType=\"end\"/>") + docx::Run("<w:fldChar w:fldCharType=\"end\"/>");
    QTemporaryDir dir;
    const QString path = dir.filePath("t.docx");
    // The text field sits between its bookmark start and end, and its result run is bold.
    ASSERT_TRUE(Save(path, Package(Para(Text("Nr: ") + "<w:bookmarkStart w:id=\"1\" w:name=\"SerienNr\"/>"
                                        + TextField("SerienNr", "     ", "<w:rPr><w:b/></w:rPr>") + "<w:bookmarkEnd w:id=\"1\"/>")
                                   + Para(CheckBox("Tauch", false)) + Para(nested))));
    DocxTemplate doc(path);
    doc.setText("SerienNr", "40123");
    doc.setCheckBox("Tauch", true);
    // Flattening comes after the fill steps, so the plain run carries the value written.
    doc.flattenTextFields();
    const QString xml = QString::fromUtf8(Part(doc.package(), "word/document.xml"));
    ASSERT_TRUE(doc.ok()) << doc.error().toStdString();
    // The whole field shrinks to one run with its bold look, and the bookmark around it stays in
    // place.
    EXPECT_TRUE(xml.contains("<w:p><w:r><w:t xml:space=\"preserve\">Nr: </w:t></w:r><w:bookmarkStart w:id=\"1\" w:name=\"SerienNr\"/>"
                             "<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">40123</w:t></w:r><w:bookmarkEnd w:id=\"1\"/></w:p>"))
        << xml.toStdString();
    // Only the outer field of the nested pair still holds FORMTEXT; the flattened SerienNr field
    // no longer does.
    EXPECT_EQ(xml.count("FORMTEXT"), 1) << "the field holding a field stays";
    EXPECT_EQ(xml.count("FORMCHECKBOX"), 1);
    EXPECT_TRUE(xml.contains("<w:checked w:val=\"1\"/>"));
}

// A check-box field copied in the template keeps its name: every field of
// the name gets the state. One of them being text is refused.
TEST(DocxFill, EveryCheckBoxOfTheNameIsSet)
{
    using namespace docx;
    QTemporaryDir dir;
    const QString boxes = dir.filePath("boxes.docx");
    // Three boxes share the name in some case (Tauch, Tauch checked, tauch) and one is Rohr. The
    // loop sets both states, so the box already checked is cleared too.
    ASSERT_TRUE(Save(boxes, Package(Para(CheckBox("Tauch", false)) + Para(CheckBox("Rohr", false))
                                    + Para(CheckBox("Tauch", true)) + Para(CheckBox("tauch", false)))));
    for (const bool checked : {true, false}) {
        DocxTemplate doc(boxes);
        doc.setCheckBox("Tauch", checked);
        const QString xml = QString::fromUtf8(Part(doc.package(), "word/document.xml"));
        ASSERT_TRUE(doc.ok()) << doc.error().toStdString();
        const QString state = QString("<w:checked w:val=\"%1\"/>").arg(checked ? 1 : 0);
        EXPECT_EQ(xml.count(state), 3) << xml.toStdString();
        // Rohr is not set, and its field holds no checked element at all after filling.
        EXPECT_EQ(FieldXml(xml, "Rohr").count("<w:checked"), 0) << "another name stays";
    }

    const QString mixed = dir.filePath("mixed.docx");
    // The same name is on a check box and a text field, so the whole step is refused rather than
    // the text field skipped.
    ASSERT_TRUE(Save(mixed, Package(Para(CheckBox("Tauch", false)) + Para(TextField("Tauch")))));
    DocxTemplate doc(mixed);
    doc.setCheckBox("Tauch", true);
    EXPECT_TRUE(doc.package().isEmpty());
    EXPECT_TRUE(doc.error().contains(QString::fromUtf8("Feld „Tauch“ ist kein Kontrollkästchen"))) << doc.error().toStdString();
}
