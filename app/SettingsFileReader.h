// A device's settings file as its loader reads it: line by line, and with a
// note of every line it could not apply, which "Load" names in one message.
#pragma once

#include <QString>
#include <QStringList>

class QIODevice;

class SettingsFileReader {
public:
    // Longest line a loader takes; a longer one ends the reading.
    static constexpr int MaxLineLength = 254;

    explicit SettingsFileReader(QIODevice &in) : m_in(in) {}

    // The next line without its line end (8-bit text). False at the end of the
    // file, and at a line longer than MaxLineLength: that line and the lines
    // after it are not applied.
    bool next(QString &line);

    // The line just read holds a value its control cannot show; it changes nothing.
    void notShown(const QString &line) { m_notShown << line; }

    // Number (from 1) of the over-long line that ended the reading; 0 when none did.
    int longLine() const { return m_longLine; }
    const QStringList &notShownLines() const { return m_notShown; }

private:
    QIODevice &m_in;
    int m_lineNumber = 0;
    int m_longLine = 0;
    QStringList m_notShown;
};
