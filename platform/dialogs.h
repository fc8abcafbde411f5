// One seam for every modal question the program asks: Qt dialogs in the program,
// a scripted answerer in tests, so no test ever blocks on a modal box.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

class DialogProvider {
public:
    virtual ~DialogProvider() = default;
    virtual void message(QWidget *parent, const QString &text, const QString &caption) = 0;
    // The same for a failure: a box of the error kind.
    virtual void error(QWidget *parent, const QString &text, const QString &caption) = 0;
    // Yes/Cancel question of the information kind; true only on Yes.
    virtual bool question(QWidget *parent, const QString &text, const QString &caption) = 0;
    // The same with the buttons Yes and No; true only on Yes.
    virtual bool questionYesNo(QWidget *parent, const QString &text, const QString &caption) = 0;
    // Returns the typed text; a cancelled box returns the default text.
    virtual QString inputBox(QWidget *parent, const QString &caption, const QString &prompt,
                             const QString &defaultText) = 0;
    // The class library's input query: the typed text on OK, nothing on Cancel.
    virtual std::optional<QString> inputQuery(QWidget *parent, const QString &caption, const QString &prompt,
                                              const QString &text) = 0;
    // Empty when cancelled.
    virtual QString openFile(QWidget *parent, const QString &caption, const QString &dir,
                             const QString &filter) = 0;
    virtual QString saveFile(QWidget *parent, const QString &caption, const QString &dir,
                             const QString &filter, const QString &proposedName) = 0;
    // The serial-port chooser; empty when cancelled.
    virtual QString choosePort(QWidget *parent, const QString &caption, const QString &invalidText,
                               const QString &chooseText, const QString &current) = 0;
};

namespace Dialogs {
void setProvider(std::shared_ptr<DialogProvider> provider);   // nullptr restores the Qt dialogs
DialogProvider &provider();

// While `gate` returns true for a dialog asked for with this parent, the dialog
// does not open and answers as cancelled: the gate has said why where the
// operator looks. nullptr opens every dialog again.
void setGate(std::function<bool(QWidget *parent)> gate);
bool closed(QWidget *parent);

inline void message(const QString &text, const QString &caption = QString(), QWidget *parent = nullptr)
{ if (!closed(parent)) provider().message(parent, text, caption); }
inline void error(const QString &text, const QString &caption = QString(), QWidget *parent = nullptr)
{ if (!closed(parent)) provider().error(parent, text, caption); }
inline bool question(const QString &text, const QString &caption = QString(), QWidget *parent = nullptr)
{ return !closed(parent) && provider().question(parent, text, caption); }
inline bool questionYesNo(const QString &text, const QString &caption = QString(), QWidget *parent = nullptr)
{ return !closed(parent) && provider().questionYesNo(parent, text, caption); }
inline QString inputBox(const QString &caption, const QString &prompt, const QString &defaultText,
                        QWidget *parent = nullptr)
{ return closed(parent) ? defaultText : provider().inputBox(parent, caption, prompt, defaultText); }
inline std::optional<QString> inputQuery(const QString &caption, const QString &prompt, const QString &text,
                                         QWidget *parent = nullptr)
{ return closed(parent) ? std::nullopt : provider().inputQuery(parent, caption, prompt, text); }
inline QString openFile(const QString &caption, const QString &dir, const QString &filter,
                        QWidget *parent = nullptr)
{ return closed(parent) ? QString() : provider().openFile(parent, caption, dir, filter); }
inline QString saveFile(const QString &caption, const QString &dir, const QString &filter,
                        const QString &proposedName = QString(), QWidget *parent = nullptr)
{ return closed(parent) ? QString() : provider().saveFile(parent, caption, dir, filter, proposedName); }
inline QString choosePort(const QString &caption, const QString &invalidText, const QString &chooseText,
                          const QString &current, QWidget *parent = nullptr)
{ return closed(parent) ? QString() : provider().choosePort(parent, caption, invalidText, chooseText, current); }
} // namespace Dialogs

// Test answerer: answers from queues and records everything asked.
class ScriptedDialogs : public DialogProvider {
public:
    struct Entry {
        QString kind;      // "message", "error", "question", "input", "open", "save"
        QString text;      // message text, question text, input prompt, dialog caption
        QString caption;
        QString buttons = {};   // questions: "Yes Cancel" or "Yes No"
    };
    std::deque<bool> questionAnswers;           // default when empty: true (Yes)
    std::deque<std::optional<QString>> inputAnswers;   // nullopt = cancel; default when empty: cancel
    std::deque<QString> fileAnswers;            // default when empty: "" (cancel)
    std::deque<QString> portAnswers;            // default when empty: "" (cancel)
    std::vector<Entry> asked;

    QStringList messages() const;               // texts of the message and error boxes shown
    int count(const QString &kind) const;

    void message(QWidget *, const QString &text, const QString &caption) override;
    void error(QWidget *, const QString &text, const QString &caption) override;
    bool question(QWidget *, const QString &text, const QString &caption) override;
    bool questionYesNo(QWidget *, const QString &text, const QString &caption) override;
    QString inputBox(QWidget *, const QString &caption, const QString &prompt, const QString &def) override;
    std::optional<QString> inputQuery(QWidget *, const QString &caption, const QString &prompt,
                                      const QString &text) override;
    QString openFile(QWidget *, const QString &caption, const QString &, const QString &) override;
    QString saveFile(QWidget *, const QString &caption, const QString &, const QString &,
                     const QString &) override;
    QString choosePort(QWidget *, const QString &caption, const QString &, const QString &,
                       const QString &) override;
};
