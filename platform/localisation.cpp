// Language file format
// --------------------
// A plain text file, UTF-8 (a byte-order mark is skipped) or, when it is not valid
// UTF-8, Latin-1; lines end in LF or CR LF. Blank lines and lines whose first non-blank
// character is ';' or '#' are comments. Section names in brackets are case-insensitive:
//
//   [Languages]
//   3=Français              language 3 exists and is called "Français"
//   4=Español
//   3|4=Francés             name of language 3 while language 4 is active (optional;
//   1|3=Anglais              1..10 for both numbers)
//   [Texts]
//   IDS_4|3=Communication série     text of a key in language 3
//   [Captions]
//   TMainForm.Button5|3=Démarrer    caption of a control (its registered id) in language 3
//
// The name before '=' is trimmed and split at its last '|'; everything after the first
// '=' up to the line end is the text, blanks included. In a text "\n" stands for a line
// break and "\\" for a backslash; any other backslash stays as it is.
// The languages are 3 up to the highest number declared in [Languages]; numbers above
// 10 are ignored, and so are texts and captions for languages 1 and 2 (those are the
// program's own). A text or caption the file leaves out or empty is shown in English.
#include "platform/localisation.h"

#include "platform/texts_data.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QStatusBar>
#include <QTranslator>
#include <QHash>
#include <QStringDecoder>
#include <QTabWidget>
#include <QWidget>

#include <algorithm>
#include <array>
#include <map>

namespace {

constexpr int kMaxLanguages = 10;

using PerLanguage = std::array<QString, kMaxLanguages + 1>;   // index 1..10

struct FileData {
    int lastLanguage = 2;                 // 2 without a file
    QHash<QString, PerLanguage> texts;    // key -> texts of languages 3..10
    QHash<QString, PerLanguage> captions; // control id -> captions of languages 3..10
    std::array<PerLanguage, kMaxLanguages + 1> names;   // names[language][shown in]
};

std::array<PerLanguage, kMaxLanguages + 1> builtinNames()
{
    std::array<PerLanguage, kMaxLanguages + 1> n;
    n[1][1] = QStringLiteral("English");
    n[1][2] = QStringLiteral("Englisch");
    n[2][1] = QStringLiteral("German");
    n[2][2] = QStringLiteral("Deutsch");
    for (int i = 3; i <= kMaxLanguages; ++i)
        n[i][1] = QStringLiteral("Language %1").arg(i);
    return n;
}

QString decodeFile(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    if (s.startsWith(QChar(0xFEFF)))
        s.remove(0, 1);
    return s;
}

QString unescape(QStringView v)
{
    QString out;
    out.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] == u'\\' && i + 1 < v.size() && (v[i + 1] == u'n' || v[i + 1] == u'\\')) {
            out += v[i + 1] == u'n' ? QChar(u'\n') : QChar(u'\\');
            ++i;
        } else {
            out += v[i];
        }
    }
    return out;
}

// "name|3" -> ("name", 3); no '|' or no number -> language 0.
std::pair<QString, int> splitLanguage(const QString &name)
{
    const qsizetype bar = name.lastIndexOf(u'|');
    if (bar < 0)
        return {name, 0};
    bool ok = false;
    const int lang = name.mid(bar + 1).trimmed().toInt(&ok);
    return {name.left(bar).trimmed(), ok ? lang : 0};
}

FileData parseLanguageFile(const QString &content)
{
    FileData f;
    f.names = builtinNames();
    enum class Section { None, Languages, Texts, Captions } section = Section::None;

    const QStringList lines = content.split(u'\n');
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';') || trimmed.startsWith(u'#'))
            continue;
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            const QString name = trimmed.mid(1, trimmed.size() - 2).trimmed().toLower();
            section = name == u"languages" ? Section::Languages
                    : name == u"texts"     ? Section::Texts
                    : name == u"captions"  ? Section::Captions
                                           : Section::None;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0 || section == Section::None)
            continue;
        const QString name = line.left(eq).trimmed();
        const QString value = unescape(QStringView(line).mid(eq + 1));

        if (section == Section::Languages) {
            const auto [left, shownIn] = splitLanguage(name);
            bool ok = false;
            const int lang = left.toInt(&ok);
            if (!ok || lang < 1 || lang > kMaxLanguages)
                continue;
            if (name.contains(u'|')) {
                if (shownIn >= 1 && shownIn <= kMaxLanguages)
                    f.names[lang][shownIn] = value;
            } else if (lang >= 3) {
                f.lastLanguage = std::max(f.lastLanguage, lang);
                if (!value.isEmpty())
                    f.names[lang][1] = value;
            }
            continue;
        }
        const auto [id, lang] = splitLanguage(name);
        if (id.isEmpty() || lang < 3 || lang > kMaxLanguages)
            continue;
        auto &table = section == Section::Texts ? f.texts : f.captions;
        table[id][lang] = value;
    }
    return f;
}

struct CaptionBinding {
    QPointer<QObject> control;
    QByteArray property;
    QString id;        // control id for the file's captions; empty for a key binding
    QString english;
    QString german;
    QString key;       // set for a caption that is a text key
};

// A page of a QTabWidget has no caption of its own: its tab carries it.
QTabWidget *tabWidgetOf(QObject *page)
{
    auto *w = qobject_cast<QWidget *>(page);
    if (!w || !w->parentWidget())
        return nullptr;
    auto *tabs = qobject_cast<QTabWidget *>(w->parentWidget()->parentWidget());
    return tabs && tabs->indexOf(w) >= 0 ? tabs : nullptr;
}

} // namespace

struct Localisation::Impl {
    QHash<QString, const TextEntry *> table;
    FileData file;
    std::vector<CaptionBinding> captions;

    Impl()
    {
        for (const TextEntry &e : textTable())
            table.insert(QString::fromUtf8(e.key), &e);
        file.names = builtinNames();
    }

    QString captionText(const CaptionBinding &b, int language, const Localisation &loc) const
    {
        if (!b.key.isEmpty())
            return loc.text(b.key, language);
        if (language == 2 && !b.german.isEmpty())
            return b.german;
        if (language >= 3 && language <= kMaxLanguages) {
            const auto it = file.captions.constFind(b.id);
            if (it != file.captions.cend() && !(*it)[language].isEmpty())
                return (*it)[language];
        }
        return b.english;
    }

    void apply(const CaptionBinding &b, int language, const Localisation &loc) const
    {
        QObject *c = b.control.data();
        if (!c)
            return;
        const QString t = captionText(b, language, loc);
        if (QTabWidget *tabs = tabWidgetOf(c);
            tabs && (b.property == "tabText" || c->metaObject()->indexOfProperty(b.property) < 0)) {
            tabs->setTabText(tabs->indexOf(static_cast<QWidget *>(c)), t);
            return;
        }
        c->setProperty(b.property.constData(), t);
    }

    void addBinding(CaptionBinding b, int language, const Localisation &loc)
    {
        // Forget deleted controls, and let a new registration of the same control and
        // property replace the old one.
        std::erase_if(captions, [&](const CaptionBinding &old) {
            return old.control.isNull() || (old.control == b.control && old.property == b.property);
        });
        apply(b, language, loc);
        captions.push_back(std::move(b));
    }
};

Localisation &Localisation::instance()
{
    // Never destroyed: captions may still be registered while the program exits.
    static Localisation *self = new Localisation;
    return *self;
}

Localisation::Localisation() : d(new Impl) {}

Localisation::~Localisation()
{
    delete d;
}

int Localisation::languageCount() const
{
    return std::min(d->file.lastLanguage, kMaxLanguages);
}

namespace {
// Qt's own texts (standard dialog buttons, context menus) in the chosen language:
// German from Qt's translations; English and the language file's languages keep Qt's English.
void LoadQtTranslation(int language)
{
    static QTranslator *qtTexts = nullptr;
    if (!QCoreApplication::instance())
        return;
    if (qtTexts) {
        QCoreApplication::removeTranslator(qtTexts);
        delete qtTexts;
        qtTexts = nullptr;
    }
    if (language != 2)
        return;
    auto *translator = new QTranslator;
    if (translator->load(QLocale(QLocale::German), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
        qtTexts = translator;
    } else {
        delete translator;
    }
}
} // namespace

void Localisation::setLanguage(int index)
{
    if (index < 1 || index > languageCount())
        return;
    m_language = index;
    LoadQtTranslation(index);
    retranslateCaptions();
    emit languageChanged(index);
}

QString Localisation::languageName(int index) const
{
    if (index < 1 || index > kMaxLanguages)
        return QString();
    const PerLanguage &n = d->file.names[index];
    const QString &shown = n[m_language];
    return shown.isEmpty() ? n[1] : shown;
}

QString Localisation::text(const QString &key) const
{
    return text(key, m_language);
}

QString Localisation::text(const QString &key, int language) const
{
    if (language >= 3 && language <= kMaxLanguages) {
        const auto it = d->file.texts.constFind(key);
        if (it != d->file.texts.cend() && !(*it)[language].isEmpty())
            return (*it)[language];
    }
    const TextEntry *e = d->table.value(key, nullptr);
    if (!e)
        return key;
    if (language == 2 && *e->german)
        return QString::fromUtf8(e->german);
    return QString::fromUtf8(e->english);
}

void Localisation::addCaption(QObject *control, const QString &id, const char *property,
                              const QString &english, const QString &german)
{
    if (!control || !property)
        return;
    d->addBinding({control, QByteArray(property), id, english, german, QString()}, m_language, *this);
}

void Localisation::addCaptionKey(QObject *control, const char *property, const QString &key)
{
    if (!control || !property)
        return;
    d->addBinding({control, QByteArray(property), QString(), QString(), QString(), key}, m_language,
                  *this);
}

bool Localisation::loadLanguageFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return false;
    d->file = parseLanguageFile(decodeFile(bytes));

    const int before = m_language;
    if (m_language > languageCount())
        m_language = 1;
    retranslateCaptions();
    if (m_language != before)
        emit languageChanged(m_language);
    return true;
}

void Localisation::reset()
{
    d->file = FileData{};
    d->file.names = builtinNames();
    const int before = m_language;
    if (m_language > 2)
        m_language = 1;
    retranslateCaptions();
    if (m_language != before)
        emit languageChanged(m_language);
}

void Localisation::retranslateCaptions()
{
    std::erase_if(d->captions, [](const CaptionBinding &b) { return b.control.isNull(); });
    // Setting a caption may run code that registers further captions: walk a copy.
    const std::vector<CaptionBinding> live = d->captions;
    for (const CaptionBinding &b : live)
        d->apply(b, m_language, *this);
}

namespace {

// The text a status bar shows and how to build it again, kept by the bar.
class StatusText;
// Each bar's keeper; a keeper leaves the table when its bar takes it down.
// Never destroyed itself, so a bar that goes down late still finds it.
std::map<const QStatusBar *, StatusText *> &statusTexts()
{
    static auto *table = new std::map<const QStatusBar *, StatusText *>;
    return *table;
}

class StatusText : public QObject {
public:
    explicit StatusText(QStatusBar *bar) : QObject(bar), m_bar(bar)
    {
        statusTexts()[bar] = this;
        connect(&Localisation::instance(), &Localisation::languageChanged, this, [this] {
            // A text shown since by other means stays as it is.
            if (m_render && m_bar->currentMessage() == m_shown)
                show();
        });
    }
    ~StatusText() override { statusTexts().erase(m_bar); }
    void set(std::function<QString()> render)
    {
        m_render = std::move(render);
        show();
    }

private:
    void show()
    {
        m_shown = m_render();
        m_bar->showMessage(m_shown);
    }

    QStatusBar *m_bar;
    std::function<QString()> m_render;
    QString m_shown;
};

} // namespace

void ShowStatusText(QStatusBar *bar, std::function<QString()> render)
{
    if (!bar)
        return;
    const auto it = statusTexts().find(bar);
    StatusText *keeper = it != statusTexts().end() ? it->second : new StatusText(bar);
    keeper->set(std::move(render));
}
