/*
 * Parses settings text into a two-level hash keyed by case-folded section and key names.
 * loadFromData walks the decoded text line by line, and find folds its arguments the same way, so
 * every read ignores letter case. The first occurrence of a section or key wins. Integers are
 * parsed by readInteger's own digit loop, and floats by ParseNumber.
 */
#include "platform/core/inifile.h"

#include "platform/core/number_text.h"

#include <QFile>
#include <QStringDecoder>


namespace {

QString FoldName(QStringView name)
{
    // "  Gain " and "GAIN" both become "gain".
    return name.trimmed().toString().toCaseFolded();
}

// Old files are Latin-1, files edited with newer tools often UTF-8: take
// UTF-8 only when the bytes really are UTF-8.
QString DecodeText(QByteArrayView data)
{
    const QByteArrayView bom("\xEF\xBB\xBF");
    const bool hasBom = data.startsWith(bom);
    // The BOM is dropped before either decoding, so the Latin-1 fallback does not show it as text
    // either.
    const QByteArrayView body = hasBom ? data.sliced(bom.size()) : data;
    // Stateless, so hasError covers this whole buffer. One invalid sequence, such as a lone
    // Latin-1 umlaut byte, makes the whole file decode as Latin-1.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(body);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(body);
}

QStringView StripQuotes(QStringView value)
{
    // Only a matching pair is removed: 'a' gives a, while 'a" and a lone quote stay as they are.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'')
        && value.back() == value.front())
        return value.sliced(1, value.size() - 2);
    return value;
}

}  // namespace

bool IniFile::load(const QString& path)
{
    sections_.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    loadFromData(file.readAll());
    return true;
}

void IniFile::loadFromData(const QByteArray& data)
{
    sections_.clear();
    const QString text = DecodeText(data);

    Values* current = nullptr;  // null before the first section and in repeated ones
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype end = pos;
        // A line ends at CR or LF. A CR directly followed by LF is consumed as one end, and any
        // other order only adds an empty line, which is skipped.
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        const QStringView line = QStringView(text).sliced(pos, end - pos).trimmed();
        pos = end;
        if (pos < text.size() && text[pos] == u'\r')
            ++pos;
        if (pos < text.size() && text[pos] == u'\n')
            ++pos;

        if (line.isEmpty() || line.front() == u';')
            continue;

        if (line.front() == u'[') {
            const qsizetype close = line.indexOf(u']');
            // A "[name" line with no ']' is ignored and leaves the current section in place, so
            // the keys after it go to the previous section.
            if (close < 0)
                continue;
            const QString name = FoldName(line.sliced(1, close - 1));
            // A repeated section sets current to null, which drops its keys until a new section
            // starts.
            current = sections_.contains(name) ? nullptr : &sections_[name];
            continue;
        }

        const qsizetype eq = line.indexOf(u'=');
        if (!current || eq < 0)
            continue;
        // The key is the text before the first '='; further '=' characters stay in the value.
        const QString key = FoldName(line.first(eq));
        // Empty keys are skipped, and of two equal keys the first is kept.
        if (key.isEmpty() || current->contains(key))
            continue;
        current->insert(key, StripQuotes(line.sliced(eq + 1).trimmed()).toString());
    }
}

const QString* IniFile::find(const QString& section, const QString& key) const
{
    const auto s = sections_.constFind(FoldName(section));
    if (s == sections_.constEnd())
        return nullptr;
    const auto v = s->constFind(FoldName(key));
    // The pointer points into the hash and stays valid until the next load.
    return v == s->constEnd() ? nullptr : &*v;
}

bool IniFile::sectionExists(const QString& section) const
{
    return sections_.contains(FoldName(section));
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    return find(section, key) != nullptr;
}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& defaultValue) const
{
    const QString* value = find(section, key);
    return value ? *value : defaultValue;
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const
{
    const QString* value = find(section, key);
    if (!value)
        return defaultValue;

    // For example, "-12 mm" gives -12 and "+7" gives 7, while "mm" or a bare "-" has no digits and
    // gives the default.
    qsizetype i = 0;
    bool negative = false;
    if (i < value->size() && (value->at(i) == u'-' || value->at(i) == u'+'))
        negative = value->at(i++) == u'-';
    const qsizetype firstDigit = i;
    quint32 number = 0;  // wraps like the Windows conversion does
    while (i < value->size() && value->at(i) >= u'0' && value->at(i) <= u'9')
        number = number * 10 + quint32(value->at(i++).unicode() - u'0');
    if (i == firstDigit)
        return defaultValue;
    // The negation is unsigned, so the conversion is modular: "4294967295" gives -1.
    return static_cast<int>(negative ? 0u - number : number);
}

double IniFile::readFloat(const QString& section, const QString& key, double defaultValue) const
{
    const QString* value = find(section, key);
    if (!value)
        return defaultValue;
    // A value that is not a number gives the default, just as a missing key does.
    return parseFloat(*value).value_or(defaultValue);
}

std::optional<double> IniFile::parseFloat(QStringView text)
{
    return ParseNumber(text.toString());
}
