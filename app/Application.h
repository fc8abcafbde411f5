// The program's application object and the last resort of its entry routine.
#pragma once

#include <QApplication>
#include <functional>

// Every event passes notify(): an error that escapes a handler shows its
// message and the program carries on.
class ModbusToolApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override;
};

// Runs the entry routine's body. An error that escapes it asks "a program error
// has occurred, terminate?" (the program ends either way); any other thrown
// object shows an empty message. Returns the exit code, 0.
int RunEntryRoutine(const std::function<void()> &body);
