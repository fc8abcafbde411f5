// Reader for the Windows-style settings files of the production programs.
// Follows the rules of the Windows profile functions, which other programs
// use to write and read these files:
//  - "[section]" lines and "key=value" lines; section and key names compare
//    without regard to letter case, blanks around names and values are dropped;
//  - values are taken as they stand: a backslash is an ordinary character and
//    "; ..." after a value is part of it; one pair of enclosing quotes (' or ")
//    is removed;
//  - lines whose first non-blank character is ';' are comments;
//  - of two equal keys the first counts, of two equal sections the first;
//  - a missing file, section or key gives the caller's default.
// The file may be UTF-8 (with or without BOM) or 8-bit Latin-1, with CR LF or
// LF line ends.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringView>

#include <optional>

class IniFile {
public:
    IniFile() = default;
    explicit IniFile(const QString& path) { load(path); }

    // Replaces the contents with the file's; false when it cannot be read,
    // which leaves the reader empty (every read gives its default).
    bool load(const QString& path);
    void loadFromData(const QByteArray& data);

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;

    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue = QString()) const;
    // The leading whole number of the value ("12 mm" gives 12); the default
    // when the key is missing or the value does not start with a number.
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    // The whole value as a number, with ',' or '.' as decimal separator; the
    // default when missing or not a number.
    double readFloat(const QString& section, const QString& key, double defaultValue) const;

    // Number conversion of readFloat for texts from elsewhere: optional sign,
    // digits with one ',' or '.', optional exponent, blanks around allowed.
    static std::optional<double> parseFloat(QStringView text);

private:
    using Values = QHash<QString, QString>;  // case-folded key -> value
    const QString* find(const QString& section, const QString& key) const;

    QHash<QString, Values> sections_;  // case-folded section name -> values
};
