// Small Word templates written by hand, shaped as Word writes them: legacy
// form fields with their ffData, DrawingML inline pictures whose drawing
// namespaces are declared on inner elements.
#pragma once

#include "protocols/core/zip_package.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>

#include <vector>

namespace docx {

// Replaces & first, so the entities that the later replacements add are not escaped a second time.
// For example, "<" becomes "&lt;" and not "&amp;lt;". Quotes are escaped so the text can also sit
// inside double-quoted attribute values.
inline QString Esc(QString s)
{
    return s.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;").replace('"', "&quot;");
}

// Run properties go before the content, because a w:r must list its rPr first.
inline QString Run(const QString &inner, const QString &rPr = {})
{
    return "<w:r>" + rPr + inner + "</w:r>";
}

inline QString Text(const QString &text)
{
    // xml:space="preserve" keeps leading and trailing blanks, such as the space after
    // "Seriennummer: " and the space before " Tauch".
    return Run("<w:t xml:space=\"preserve\">" + Esc(text) + "</w:t>");
}

// A text form field whose result is the placeholder (Word's five blanks).
inline QString TextField(const QString &name, const QString &placeholder = "     ", const QString &rPr = {})
{
    // Word's legacy text field is five runs: begin (its ffData carries the field's name), the
    // FORMTEXT instruction, separate, the shown result and end. Each run gets the same rPr, so a
    // bold field's placeholder and later result stay bold. Only the placeholder is escaped; the
    // name goes into the attribute as given.
    return Run("<w:fldChar w:fldCharType=\"begin\"><w:ffData><w:name w:val=\"" + name
                   + "\"/><w:enabled/><w:calcOnExit w:val=\"0\"/><w:textInput/></w:ffData></w:fldChar>",
               rPr)
           + Run("<w:instrText xml:space=\"preserve\"> FORMTEXT </w:instrText>", rPr)
           + Run("<w:fldChar w:fldCharType=\"separate\"/>", rPr)
           + Run("<w:t xml:space=\"preserve\">" + Esc(placeholder) + "</w:t>", rPr)
           + Run("<w:fldChar w:fldCharType=\"end\"/>", rPr);
}

inline QString CheckBox(const QString &name, bool checked)
{
    // A check box has no separate or result runs, only begin, instruction and end. Its checked
    // state lives in w:default as 1 or 0.
    return Run("<w:fldChar w:fldCharType=\"begin\"><w:ffData><w:name w:val=\"" + name
               + "\"/><w:enabled/><w:calcOnExit w:val=\"0\"/><w:checkBox><w:sizeAuto/><w:default w:val=\""
               + (checked ? "1" : "0") + "\"/></w:checkBox></w:ffData></w:fldChar>")
           + Run("<w:instrText xml:space=\"preserve\"> FORMCHECKBOX </w:instrText>")
           + Run("<w:fldChar w:fldCharType=\"end\"/>");
}

inline QString Picture(int id, const QString &rid, qint64 cx, qint64 cy)
{
    // One extent string serves both wp:extent and a:ext, so the two sizes always agree. cx and cy
    // are in EMU, where 914400 is one inch.
    const QString ext = QString("cx=\"%1\" cy=\"%2\"").arg(cx).arg(cy);
    // The id fills docPr, cNvPr and both names, and the rid must equal a Media rid so r:embed
    // resolves through Package's relationships. The a and pic namespaces are declared here on
    // inner elements, while wp and r come from the document root that Package writes.
    return Run(QString("<w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent %1/>"
                       "<wp:docPr id=\"%2\" name=\"Picture %2\"/>"
                       "<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
                       "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
                       "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
                       "<pic:nvPicPr><pic:cNvPr id=\"%2\" name=\"placeholder%2.png\"/><pic:cNvPicPr/></pic:nvPicPr>"
                       "<pic:blipFill><a:blip r:embed=\"%3\"/><a:srcRect l=\"1000\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
                       "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext %1/></a:xfrm>"
                       "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
                       "</a:graphicData></a:graphic></wp:inline></w:drawing>")
                   .arg(ext)
                   .arg(id)
                   .arg(rid));
}

inline QString Para(const QString &runs)
{
    return "<w:p>" + runs + "</w:p>";
}

inline QString Table(const QStringList &cells)
{
    QString row;
    for (const QString &c : cells)
        row += "<w:tc><w:tcPr><w:tcW w:w=\"3000\" w:type=\"dxa\"/></w:tcPr>" + Para(c) + "</w:tc>";
    // A one-row table: each cell is 3000 twips wide, with one gridCol per cell. Each cell's runs
    // are wrapped in a paragraph, because a cell must hold at least one. Two cells give two
    // gridCols and a table 6000 twips wide.
    return "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid>"
           + QString("<w:gridCol w:w=\"3000\"/>").repeated(cells.size()) + "</w:tblGrid><w:tr>" + row
           + "</w:tr></w:tbl>";
}

// A picture file's bytes: a filled rectangle at the given resolution.
inline QByteArray Image(int width, int height, const char *format, QColor color, int dpi = 96)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    // QImage stores resolution per metre: 96 dpi / 0.0254 = 3779.5, which rounds to 3780.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// rid ties the picture's r:embed to a relationship. part is relative to word/, so it is stored at
// "word/" + part and written as the relationship Target unchanged.
struct Media {
    QString rid;
    QString part;  // "media/image1.png"
    QByteArray bytes;
};

// A .docx package around the body's XML.
inline QByteArray Package(const QString &body, const std::vector<Media> &media = {})
{
    const QString decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
    // The root declares w, r and wp for the body's runs and pictures. The section fixes an A4 page
    // (11906 x 16838 twips) with 1134-twip (2 cm) margins.
    const QString document =
        decl
        + "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
          "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\"><w:body>"
        + body
        + "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1134\" w:right=\"1134\" "
          "w:bottom=\"1134\" w:left=\"1134\" w:header=\"0\" w:footer=\"0\" w:gutter=\"0\"/></w:sectPr>"
          "</w:body></w:document>";
    // One image relationship is added per Media entry. With no media, the rels part holds only the
    // empty Relationships element.
    QString rels = decl + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (const Media &m : media)
        rels += "<Relationship Id=\"" + m.rid
                + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" Target=\""
                + m.part + "\"/>";
    rels += "</Relationships>";
    // Only png has a default content type, so every media part needs a .png name to be typed.
    const QString types =
        decl
        + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
          "<Default Extension=\"png\" ContentType=\"image/png\"/>"
          "<Override PartName=\"/word/document.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
          "</Types>";
    const QString rootRels =
        decl
        + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" "
          "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
          "Target=\"word/document.xml\"/></Relationships>";
    // The four XML parts come first, content types leading, and the media files follow in the
    // order given.
    std::vector<ZipEntry> entries{{"[Content_Types].xml", types.toUtf8()},
                                  {"_rels/.rels", rootRels.toUtf8()},
                                  {"word/document.xml", document.toUtf8()},
                                  {"word/_rels/document.xml.rels", rels.toUtf8()}};
    for (const Media &m : media)
        entries.push_back({"word/" + m.part, m.bytes});
    QString error;
    return WriteZip(entries, &error);
}

// The sample template of the tests: text fields (one bold, one in a table
// cell), two check boxes, two inline pictures (10 x 10 and 20 x 10 pixels).
inline QByteArray SampleTemplate()
{
    const QString bold = "<w:rPr><w:b/></w:rPr>";
    // The Kunde field is bold on every run. Notiz has no label, and Ref1 sits in the second cell
    // of a one-row table.
    const QString body = Para(Text("Seriennummer: ") + TextField("SerienNr"))
                         + Para(Text("Kunde: ") + TextField("Kunde", "     ", bold)) + Para(TextField("Notiz"))
                         + Para(CheckBox("Tauch", false) + Text(" Tauch"))
                         + Para(CheckBox("Rohr", true) + Text(" Rohr"))
                         + Para(Picture(1, "rId10", 914400, 914400) + Picture(2, "rId11", 914400, 457200))
                         + Table({Text("Referenz"), TextField("Ref1")});
    // The extents, 1 x 1 inch and 1 x 0.5 inch, keep the 10 x 10 and 20 x 10 pixel aspects. The
    // rids rId10 and rId11 match the two Picture calls.
    return Package(body, {{"rId10", "media/image1.png", Image(10, 10, "PNG", Qt::blue)},
                          {"rId11", "media/image2.png", Image(20, 10, "PNG", Qt::green)}});
}

// The sample template with `depth` elements nested around its first
// picture's blip.
inline QByteArray DeepTemplate(int depth)
{
    const QByteArray sample = SampleTemplate();
    QString error;
    // Reads the whole sample again on every call and returns an empty array for an absent name.
    auto part = [&](const char *name) {
        const auto entries = ReadZip(sample, &error);
        for (const ZipEntry &e : *entries)
            if (e.name == name)
                return e.data;
        return QByteArray();
    };
    QByteArray xml = part("word/document.xml");
    const qsizetype blip = xml.indexOf("<a:blip ");
    // The closing tags go in first, just past the blip's "/>" (+2), so the blip's offset still
    // holds for the opening insert. Inserting the openers first would shift that offset. With
    // depth 2 this gives "<w:x><w:x><a:blip …/></w:x></w:x>".
    xml.insert(xml.indexOf("/>", blip) + 2, QByteArray("</w:x>").repeated(depth));
    xml.insert(blip, QByteArray("<w:x>").repeated(depth));
    // Only the four XML parts are copied into the new package.
    return WriteZip({{"[Content_Types].xml", part("[Content_Types].xml")},
                     {"_rels/.rels", part("_rels/.rels")},
                     {"word/document.xml", xml},
                     {"word/_rels/document.xml.rels", part("word/_rels/document.xml.rels")}},
                    &error);
}

inline bool Save(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // True only if the file opens and every byte is written.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Returns an empty array both when the package cannot be read and when no part has that name.
inline QByteArray Part(const QByteArray &package, const QString &name)
{
    QString error;
    const auto entries = ReadZip(package, &error);
    if (entries)
        for (const ZipEntry &e : *entries)
            if (e.name == name)
                return e.data;
    return {};
}

}  // namespace docx
