// A check box kept as an ActiveX control (Forms.CheckBox), as LibreOffice
// writes its own form check boxes into a .docx and Word its control boxes:
// the state lives in the control's compound file, in the persisted value
// "0" or "1" of its "contents" stream.
#pragma once

#include <QByteArray>
#include <QString>

// Forms.CheckBox's class id, as an ActiveX part names it.
inline constexpr const char *kFormsCheckBoxClassId = "{8BD21D40-EC42-11CE-9E0D-00AA006002F3}";

// Sets the persisted value of the check box in `storage` (the control's
// compound file) in place: the file keeps its size. A box holding "0" or
// "1" changes that one byte; one without a value (a three-state box left at
// "don't know") gets one, in room its file has spare. Returns the reason
// when the file is not such a control or cannot take the value; empty on
// success. Every count and chain of the file is checked against its size,
// so a damaged file is refused at once.
QString SetActiveXCheckBoxValue(QByteArray &storage, bool checked);
