/*
 * Turns an exception that escapes an event handler or the entry body into a dialog. notify then
 * reports the event as unhandled, and the entry routine returns 0 whatever happened.
 */
#include "app/Application.h"

#include "platform/dialogs.h"

#include <exception>

bool ModbusToolApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        Dialogs::message(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        Dialogs::message(QString());
    }
    // This is reached only after a caught error, so the event counts as not handled.
    return false;
}

int RunEntryRoutine(const std::function<void()> &body)
{
    try {
        body();
    } catch (const std::exception &) {
        // Asked after the message loop has ended: whatever the answer, the program ends.
        Dialogs::question("a program error has occurred, terminate?");
    } catch (...) {
        Dialogs::message(QString());
    }
    return 0;
}
