// A folder that belongs to this run of the program: made on first use, empty,
// private to the process and removed when the program ends. Files written
// there (the fitting charts) cannot come from another run or another user.
#pragma once

#include <QString>

// Its path without a closing separator; empty when no folder could be made.
QString RunFolder();
