// A Word template (.docx) with named legacy form fields, filled in memory.
// Only the parts that change are parsed and written again (pugixml keeps
// their XML as Word and LibreOffice expect it); every other part of the
// package is copied byte for byte, and the template file is never written.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace pugi {
class xml_node;
}

// One thing to put into a template, as the documents list them.
struct DocumentStep {
    enum class Kind { Text, CheckBox, Picture };
    Kind kind = Kind::Text;
    QString field;        // Text, CheckBox: the form field's name
    QString text;         // Text
    bool checked = false; // CheckBox
    int picture = 0;      // Picture: 1-based number of the inline picture it replaces
    QString file;         // Picture: the picture file
    double percent = 100; // Picture: of the picture's natural size

    static DocumentStep Text(const QString &field, const QString &text);
    static DocumentStep CheckBox(const QString &field, bool checked);
    static DocumentStep Picture(int n, const QString &file, double percent);
};

class DocxTemplate {
public:
    // Reads the template into memory. A file that is no .docx package or
    // lacks its main document leaves the template failed.
    explicit DocxTemplate(const QString &path);
    ~DocxTemplate();
    DocxTemplate(const DocxTemplate &) = delete;
    DocxTemplate &operator=(const DocxTemplate &) = delete;

    // The first failure is kept and every later step does nothing, so a
    // caller fills everything and asks once.
    bool ok() const { return error_.isEmpty(); }
    QString error() const { return error_; }

    // The result of the text field of that name (case does not matter, as
    // in Word). Characters XML cannot hold are dropped; a tab stays a tab,
    // a line end becomes a line break.
    void setText(const QString &field, const QString &text);
    // Every legacy check-box field of that name (else the one its bookmark
    // names) and every ActiveX check box (Forms.CheckBox) of that name: a
    // box copied in the template keeps the name and gets the state too. A
    // box whose control part was filled for another name gets a copy of its
    // own.
    void setCheckBox(const QString &field, bool checked);
    // Inline picture n (1-based, in document order) becomes the picture
    // file at `percent` of its natural size.
    void replacePicture(int n, const QString &pictureFile, double percent);
    void apply(const DocumentStep &step);

    // Every text form field becomes its result (the runs between its
    // separator and its end), for a document that is only printed: it looks
    // the same and the office loads it faster. Fields that hold other fields
    // stay as they are; check boxes stay fields.
    void flattenTextFields();

    // The filled package; empty when a step failed.
    QByteArray package();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    QString error_;
    void fail(const QString &why);
    void setControlCheckBox(pugi::xml_node control, const QString &field, bool checked);
};

// Which boxes are filled as the check box `field`, and how a box that is
// not found becomes one in LibreOffice: said after "field missing".
QString CheckBoxRemedy(const QString &field);

// The characters of a field text that a document's XML can hold.
QString XmlSafeText(const QString &text);
