// Our localisation layer: texts looked up by key ("IDS_56") and control captions,
// in English (1), German (2) and up to eight more languages from a language file.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QStatusBar;
class QWidget;

class Localisation : public QObject {
    Q_OBJECT
public:
    static Localisation &instance();

    // 1 English, 2 German, 3..10 from the language file.
    int language() const { return m_language; }
    // Switches and retranslates every registered caption; emits languageChanged
    // also when the language was already active. An index outside 1..languageCount()
    // is ignored.
    void setLanguage(int index);
    // 2 without a language file, else 2 + its languages (at most 10 in all).
    int languageCount() const;
    // Name of language `index` (1-based) in the active language ("English", "German",
    // "Language 3".. or what the file calls it).
    QString languageName(int index) const;

    // Text of a key in the active language; English when that language has none;
    // the key itself when the key is unknown.
    QString text(const QString &key) const;
    QString text(const QString &key, int language) const;

    // Control captions. `id` names the control ("TMainForm.Button5"); `property` is the
    // Qt property to set ("text", "title", "windowTitle", "toolTip"; for a QTabWidget page
    // use setTabText through the id). The English text is the one given here.
    void addCaption(QObject *control, const QString &id, const char *property,
                    const QString &english, const QString &german = QString());
    // Same, but the caption is a text key.
    void addCaptionKey(QObject *control, const char *property, const QString &key);

    // Loads languages 3..10 from our own language file; false when it can't be read.
    bool loadLanguageFile(const QString &path);

    // Clears everything the language file added (tests).
    void reset();

signals:
    void languageChanged(int index);

private:
    Localisation();
    ~Localisation() override;
    void retranslateCaptions();

    int m_language = 1;
    struct Impl;
    Impl *d;
};

// Short form used everywhere: the text of a key in the active language.
inline QString T(const QString &key) { return Localisation::instance().text(key); }

// Shows in `bar` the text `render` builds from text keys (values it needs are
// captured when it is shown) and builds it again in the new language after a
// switch, as long as the bar still shows that text.
void ShowStatusText(QStatusBar *bar, std::function<QString()> render);
inline void ShowStatusKey(QStatusBar *bar, const QString &key)
{
    ShowStatusText(bar, [key] { return T(key); });
}
