// Checks what a person sees of a window: every visible caption fits its control,
// and no visible control lies over another one of the same parent.
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QWidget;

// The faults of the visible controls below `root` (root included), one line each,
// naming the control ("QLabel 'Label12' "text""), what does not fit and by how much.
// Checked: labels, push, tool, radio and check buttons, group box titles, the
// sections of item views' headers and the cells' display texts, overlapping
// siblings, controls that run off their parent, push buttons drawn out into
// bars far wider than their caption, a row's push button far from the row's
// label (an edit stretched between them), header titles the table's visible
// part cuts off, and the titles over a header-less table's columns (a row of
// labels right above it), each within its column.
QStringList LayoutFaults(QWidget *root);

// Shows every page of `tabs` in turn and collects the faults of each, each line
// prefixed with `where` and the page's name. Inner tab widgets of a page are
// gone through as well.
// `shown` sees each page while it is shown (a screenshot), with its place.
using PageShown = std::function<void(QWidget *page, const QString &where)>;
QStringList LayoutFaultsOfPages(class QTabWidget *tabs, const QString &where, const PageShown &shown = {});

// The faults of `root`, then of every page of each tab widget inside it.
QStringList LayoutFaultsWithInnerPages(QWidget *root, const QString &where, const PageShown &shown = {});

// What a window over `page` hides of it: each control (button, field, list,
// text, label with a text or a picture, group title) and each chart a person sees there, on
// the screen, as far as the parents let it show.
struct SeenControl {
    QRect rect;
    QString name;   // see ControlName
    bool chart;     // a chart: hidden in part it still shows the rest; it cannot be pressed
};
std::vector<SeenControl> SeenControls(QWidget *page);

// A control's name for a person: its object name, else its class and caption.
QString ControlName(const QWidget *w);

// Saves a picture of `page`'s window as "<where>.png" in the folder named by
// MT_SCREENSHOT_DIR (scripts/screenshots.sh); nothing when it is not set.
void SaveScreenshot(QWidget *page, const QString &where);
