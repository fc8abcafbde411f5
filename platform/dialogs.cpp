/*
 * Supplies the Qt-dialog answerer, a process-wide slot holding whichever DialogProvider is in use,
 * the optional gate that Dialogs::closed consults, and the recording ScriptedDialogs. The slot
 * starts with the Qt answerer on first use; setProvider swaps it, and the inline Dialogs calls
 * route every question through closed() before reaching the provider. ScriptedDialogs appends one
 * Entry per question to asked and takes answers from the front of its queues, falling back to a
 * fixed default when a queue is empty.
 */
#include "platform/dialogs.h"
#include "platform/portchooser.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {

QString appTitle(const QString &caption)
{
    // An empty caption titles the box with the application name.
    return caption.isEmpty() ? QApplication::applicationName() : caption;
}

// Converts "Text (*.ext)|*.ext" filters to Qt's "Text (*.ext)".
QString qtFilter(const QString &filter)
{
    if (!filter.contains('|'))
        return filter;
    const QStringList parts = filter.split('|');
    QStringList out;
    // Parts come in name/pattern pairs, and a trailing odd part is dropped: "Text|*.txt;*.csv"
    // becomes "Text (*.txt *.csv)", and several pairs are joined with ";;".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        if (!name.contains('('))
            name += " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
        out << name;
    }
    return out.join(";;");
}

class QtDialogs : public DialogProvider {
public:
    void message(QWidget *parent, const QString &text, const QString &caption) override
    {
        QMessageBox::information(parent, appTitle(caption), text);
    }
    void error(QWidget *parent, const QString &text, const QString &caption) override
    {
        QMessageBox::critical(parent, appTitle(caption), text);
    }
    bool question(QWidget *parent, const QString &text, const QString &caption) override
    {
        // Anything but Yes, including a box closed without a button, yields false.
        return QMessageBox::information(parent, appTitle(caption), text,
                                        QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Yes)
            == QMessageBox::Yes;
    }
    bool questionYesNo(QWidget *parent, const QString &text, const QString &caption) override
    {
        return QMessageBox::information(parent, appTitle(caption), text, QMessageBox::Yes | QMessageBox::No,
                                        QMessageBox::Yes)
            == QMessageBox::Yes;
    }
    QString inputBox(QWidget *parent, const QString &caption, const QString &prompt,
                     const QString &def) override
    {
        bool ok = false;
        const QString s = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, def, &ok);
        // A cancelled box hands back the default, so a caller cannot tell cancel from an unchanged
        // OK.
        return ok ? s : def;
    }
    std::optional<QString> inputQuery(QWidget *parent, const QString &caption, const QString &prompt,
                                      const QString &text) override
    {
        bool ok = false;
        const QString s = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, text, &ok);
        return ok ? std::optional<QString>(s) : std::nullopt;
    }
    QString openFile(QWidget *parent, const QString &caption, const QString &dir,
                     const QString &filter) override
    {
        return QFileDialog::getOpenFileName(parent, caption, dir, qtFilter(filter));
    }
    QString saveFile(QWidget *parent, const QString &caption, const QString &dir,
                     const QString &filter, const QString &proposed) override
    {
        // The proposed name is put in the start path so the dialog opens with it filled in.
        const QString start = proposed.isEmpty() ? dir : dir + "/" + proposed;
        // The files saved here are appended to, so an existing name is no question.
        return QFileDialog::getSaveFileName(parent, caption, start, qtFilter(filter), nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    }
    QString choosePort(QWidget *parent, const QString &caption, const QString &invalidText,
                       const QString &chooseText, const QString &current) override
    {
        PortChooser dlg(parent);
        dlg.setLabels(caption, invalidText, chooseText);
        dlg.setPortName(current);
        // A rejected chooser gives an empty name, the same as a cancelled file dialog.
        return dlg.exec() == QDialog::Accepted ? dlg.portName() : QString();
    }
};

std::shared_ptr<DialogProvider> &current()
{
    // Made on first use; setProvider replaces it, so the reference provider() returns lasts only
    // until then unless another holder keeps that provider alive.
    static std::shared_ptr<DialogProvider> p = std::make_shared<QtDialogs>();
    return p;
}

} // namespace

namespace Dialogs {
void setProvider(std::shared_ptr<DialogProvider> provider)
{
    current() = provider ? std::move(provider) : std::make_shared<QtDialogs>();
}
DialogProvider &provider() { return *current(); }

namespace {
std::function<bool(QWidget *)> &gate()
{
    static std::function<bool(QWidget *)> g;
    return g;
}
} // namespace

void setGate(std::function<bool(QWidget *parent)> g)
{
    gate() = std::move(g);
}

bool closed(QWidget *parent)
{
    // An unset function means no gate, so every dialog opens.
    return gate() && gate()(parent);
}
} // namespace Dialogs

QStringList ScriptedDialogs::messages() const
{
    QStringList out;
    // In the order shown, message and error boxes alike.
    for (const Entry &e : asked)
        if (e.kind == "message" || e.kind == "error")
            out << e.text;
    return out;
}

int ScriptedDialogs::count(const QString &kind) const
{
    int n = 0;
    for (const Entry &e : asked)
        n += e.kind == kind;
    return n;
}

void ScriptedDialogs::message(QWidget *, const QString &text, const QString &caption)
{
    asked.push_back({"message", text, caption});
}

void ScriptedDialogs::error(QWidget *, const QString &text, const QString &caption)
{
    asked.push_back({"error", text, caption});
}

bool ScriptedDialogs::question(QWidget *, const QString &text, const QString &caption)
{
    asked.push_back({"question", text, caption, "Yes Cancel"});
    // An empty queue answers Yes, so an unscripted question goes on as if accepted.
    if (questionAnswers.empty())
        return true;
    const bool a = questionAnswers.front();
    questionAnswers.pop_front();
    return a;
}

bool ScriptedDialogs::questionYesNo(QWidget *parent, const QString &text, const QString &caption)
{
    const bool a = question(parent, text, caption);
    // Relies on question() having just pushed the entry; both kinds take answers from the one
    // questionAnswers queue.
    asked.back().buttons = "Yes No";
    return a;
}

QString ScriptedDialogs::inputBox(QWidget *, const QString &caption, const QString &prompt,
                                  const QString &def)
{
    // The entry's text is the prompt; a queued nullopt and an empty queue both give the default,
    // as a cancelled box does.
    asked.push_back({"input", prompt, caption});
    if (inputAnswers.empty())
        return def;
    const std::optional<QString> a = inputAnswers.front();
    inputAnswers.pop_front();
    return a ? *a : def;
}

std::optional<QString> ScriptedDialogs::inputQuery(QWidget *, const QString &caption, const QString &prompt,
                                                   const QString &)
{
    asked.push_back({"input", prompt, caption});
    // Shares inputAnswers with inputBox, so answers are taken in the order the two are called.
    if (inputAnswers.empty())
        return std::nullopt;
    const std::optional<QString> a = inputAnswers.front();
    inputAnswers.pop_front();
    return a;
}

QString ScriptedDialogs::openFile(QWidget *, const QString &caption, const QString &, const QString &)
{
    // Open and save share fileAnswers; the caption is recorded as both text and caption.
    asked.push_back({"open", caption, caption});
    if (fileAnswers.empty())
        return QString();
    const QString a = fileAnswers.front();
    fileAnswers.pop_front();
    return a;
}

QString ScriptedDialogs::saveFile(QWidget *, const QString &caption, const QString &, const QString &,
                                  const QString &)
{
    asked.push_back({"save", caption, caption});
    if (fileAnswers.empty())
        return QString();
    const QString a = fileAnswers.front();
    fileAnswers.pop_front();
    return a;
}

QString ScriptedDialogs::choosePort(QWidget *, const QString &caption, const QString &, const QString &,
                                    const QString &)
{
    // Recorded under the kind "port", which count("port") finds.
    asked.push_back({"port", caption, caption});
    if (portAnswers.empty())
        return QString();
    const QString a = portAnswers.front();
    portAnswers.pop_front();
    return a;
}
