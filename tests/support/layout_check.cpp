/*
 * Walks a widget tree and reports, one text line each, captions that do not fit their controls,
 * siblings that overlap or run off their parent, stretched push buttons, row buttons far from
 * their label and titles that miss a header-less table's columns. LayoutFaults first lets pending
 * events settle. Check then recurses through the visible widgets, hands each to a checker chosen
 * by its class, and runs CheckSiblings on it as a parent. The page functions select each tab in
 * turn so its page is shown and laid out, reach nested tab widgets once through OuterTabs, and
 * restore the selected tab afterwards.
 */
#include "support/layout_check.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabBar>
#include <QTextEdit>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include <algorithm>
#include <climits>

namespace {

// Turns a caption with mnemonics into the text drawn. "&&" is parked on a private-use character so
// that removing single '&' spares it. For example "Save && &Close" becomes "Save & Close".
QString Shown(QString text)
{
    text.replace("&&", QChar(0xE000));
    text.remove('&');
    text.replace(QChar(0xE000), "&");
    return text;
}

// Width of the widest line, so a caption of several lines is measured by its longest line rather
// than its joined text.
int TextWidth(const QFontMetrics &fm, const QString &text)
{
    int w = 0;
    for (const QString &line : text.split('\n'))
        w = std::max(w, fm.horizontalAdvance(line));
    return w;
}

// Keeps fault lines readable: newlines become spaces, and a text longer than 40 characters is cut
// to 37 plus "..." (40 in all).
QString Short(QString text)
{
    text.replace('\n', ' ');
    return text.size() > 40 ? text.left(37) + "..." : text;
}

// Gives lines such as `QLabel 'Label12' "Name": needs 80 px of width, has 60`; `what` names the
// dimension.
QString Fault(const QWidget *w, const QString &text, int need, int have, const char *what = "width")
{
    return QString("%1 \"%2\": needs %3 px of %4, has %5").arg(ControlName(w), Short(text)).arg(need).arg(what).arg(have);
}

// The first Qt class a widget's class derives from.
QString QtClassOf(const QObject *o)
{
    // Climbs the meta-object chain past classes whose name does not start with 'Q'. Gives an empty
    // string when no class on the chain does.
    const QMetaObject *m = o->metaObject();
    while (m && !QString(m->className()).startsWith('Q'))
        m = m->superClass();
    return m ? QString(m->className()) : QString();
}

// Containers whose children a layout or the code places: composite controls of
// Qt lay their own parts over each other on purpose.
bool PlacesItsChildren(const QWidget *parent)
{
    // Children named "qt_..." are Qt's own parts. Only the four plain containers count, so combo
    // boxes, spin boxes and the like are left to place their parts as they do.
    if (parent->objectName().startsWith("qt_"))
        return false;
    static const QStringList plain = {"QWidget", "QFrame", "QGroupBox", "QDialog"};
    return plain.contains(QtClassOf(parent));
}

// A panel without text behind a control (the red mark behind a combo box).
bool IsBackdropOf(const QWidget *back, const QWidget *front)
{
    // The back widget must enclose the front one entirely. A label counts only when it has no
    // text, a plain widget or frame only when it holds no child widgets.
    if (!back->geometry().contains(front->geometry()))
        return false;
    const QString cls = QtClassOf(back);
    if (cls == "QLabel")
        return static_cast<const QLabel *>(back)->text().isEmpty();
    return (cls == "QWidget" || cls == "QFrame") && back->findChildren<QWidget *>().isEmpty();
}

void CheckLabel(const QLabel *l, QStringList &out)
{
    // Labels without text, and labels showing a pixmap, have no caption to measure.
    if (l->text().isEmpty() || !l->pixmap().isNull())
        return;
    if (l->wordWrap()) {
        // A wrapping label cannot be too narrow; it is too low when its text at its current width
        // needs more height than it has.
        const int need = l->heightForWidth(l->width());
        if (need > l->height())
            out << Fault(l, l->text(), need, l->height(), "height");
        return;
    }
    const QSize hint = l->sizeHint();
    // A single-line label is measured by its size hint's width. Its height gets 1 px of slack
    // before the font's height counts as a fault.
    if (hint.width() > l->width())
        out << Fault(l, l->text(), hint.width(), l->width());
    else if (l->fontMetrics().height() > l->height() + 1)
        out << Fault(l, l->text(), l->fontMetrics().height(), l->height(), "height");
}

// Buttons alone in their row: a row of buttons, each as wide as the row allows.
bool InARowOfButtons(const QWidget *w)
{
    // Any other visible, non-window sibling that shares part of w's vertical span and is not a
    // push button makes this false. The row test is "top at or above w's bottom and bottom at or
    // below w's top".
    for (const QObject *o : w->parentWidget()->children())
        if (auto *s = qobject_cast<const QWidget *>(o); s && s != w && !s->isWindow() && s->isVisible()
                                                         && s->y() <= w->geometry().bottom() && s->geometry().bottom() >= w->y()
                                                         && !qobject_cast<const QPushButton *>(s))
            return false;
    return true;
}

void CheckPushButton(const QPushButton *b, QStringList &out)
{
    // The shown text is measured, while the option below keeps the raw text so the style sees the
    // mnemonic as the button does.
    const QString text = Shown(b->text());
    if (text.isEmpty())
        return;
    // Builds the style option the button paints with, including the default-button and flat
    // features, so subElementRect gives the room the style leaves for the caption and not the
    // whole button.
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    if (b->autoDefault() || b->isDefault())
        opt.features |= QStyleOptionButton::AutoDefaultButton;
    if (b->isFlat())
        opt.features |= QStyleOptionButton::Flat;
    const QRect contents = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
    int need = TextWidth(b->fontMetrics(), text);
    // An icon adds its width plus 4 px of spacing to what the caption needs.
    if (!b->icon().isNull())
        need += b->iconSize().width() + 4;
    if (need > contents.width())
        out << Fault(b, text, need, contents.width());
    // A button drawn out into a bar is no longer seen as the button of its
    // neighbours; buttons alone in their row may share its width.
    if (b->width() > 250 && b->width() > 4 * b->sizeHint().width() && !InARowOfButtons(b))
        out << QString("%1 \"%2\": stretched to %3 px for a caption of %4 px")
                   .arg(ControlName(b), Short(text))
                   .arg(b->width())
                   .arg(b->sizeHint().width());
}

// Tool, radio and check buttons include their indicator and spacing in their size hint, so the
// hint's width is compared with the button's width.
void CheckSizedByHint(const QAbstractButton *b, QStringList &out)
{
    const QString text = Shown(b->text());
    if (text.isEmpty())
        return;
    // An icon-only tool button with an icon draws no text, so its caption cannot be cut.
    if (auto *tool = qobject_cast<const QToolButton *>(b); tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly
                                                            && !tool->icon().isNull())
        return;
    const QSize hint = b->sizeHint();
    if (hint.width() > b->width())
        out << Fault(b, text, hint.width(), b->width());
}

void CheckGroupBox(const QGroupBox *g, QStringList &out)
{
    if (g->title().isEmpty())
        return;
    // The option mirrors the group box (frame, title, check box, flat) so subControlRect places
    // the title where the style draws it.
    QStyleOptionGroupBox opt;
    opt.initFrom(g);
    opt.text = g->title();
    opt.lineWidth = 1;
    opt.midLineWidth = 0;
    opt.textAlignment = g->alignment();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (g->isCheckable())
        opt.subControls |= QStyle::SC_GroupBoxCheckBox;
    if (g->isFlat())
        opt.features |= QStyleOptionFrame::Flat;
    const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
    // The title is at fault when it starts left of the box or ends past its right edge; its width
    // and the box's width are reported.
    if (label.right() > g->rect().right() || label.left() < 0)
        out << Fault(g, g->title(), label.width(), g->width());
}

void CheckTable(const QTableView *view, QStringList &out)
{
    const QAbstractItemModel *model = view->model();
    if (!model)
        return;
    // PM_HeaderMargin is applied on both sides of a header title, so the need below adds it twice.
    const int margin = view->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, view);
    const QHeaderView *headers[2] = {view->horizontalHeader(), view->verticalHeader()};
    for (const QHeaderView *h : headers) {
        if (!h->isVisible())
            continue;
        const QFontMetrics fm(h->font());
        for (int i = 0; i < h->count(); ++i) {
            if (h->isSectionHidden(i) || h->sectionSize(i) == 0)
                continue;
            const QString text = model->headerData(i, h->orientation(), Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            const int need = TextWidth(fm, text) + 2 * margin;
            // A horizontal header gives each title its section's width; a vertical header gives
            // every row title the header's whole width.
            const int have = h->orientation() == Qt::Horizontal ? h->sectionSize(i) : h->width();
            if (need > have)
                out << QString("header section %1 of %2").arg(i).arg(Fault(view, text, need, have));
            // A title the table's visible part cuts off reads as a stump ("Ti").
            const int at = h->sectionViewportPosition(i);
            // Part of the section inside the view. For a horizontal header at 250 px with width
            // 100 and a viewport 300 wide: min(350, 300) - 250 = 50 px seen.
            const int seen = std::min(at + have, h->orientation() == Qt::Horizontal ? h->viewport()->width() : have)
                             - std::max(at, 0);
            // Only a title that fits its section but not its visible part is reported here; a
            // title too wide for its section was already reported, and a section entirely out of
            // view (seen <= 0) is left alone.
            if (h->orientation() == Qt::Horizontal && need <= have && seen > 0 && need > seen)
                out << QString("header section %1 of %2, cut off by the table's visible part")
                           .arg(i)
                           .arg(Fault(view, text, need, seen));
            // Each line of a title needs one font height; the header's height (horizontal) or the
            // section's height (vertical) gets 1 px of slack.
            const int lines = int(text.count('\n')) + 1;
            const int high = h->orientation() == Qt::Horizontal ? h->height() : h->sectionSize(i);
            if (lines * fm.height() > high + 1)
                out << QString("header section %1 of %2").arg(i).arg(Fault(view, text, lines * fm.height(), high, "height"));
        }
    }
    // Cell text is given the focus frame's margin plus 1 px on each side.
    const int textMargin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    // At most 200 rows are checked, which bounds the time a large model takes.
    const int rows = std::min(model->rowCount(view->rootIndex()), 200);
    for (int r = 0; r < rows; ++r) {
        if (view->isRowHidden(r))
            continue;
        for (int c = 0; c < model->columnCount(view->rootIndex()); ++c) {
            if (view->isColumnHidden(c))
                continue;
            const QModelIndex index = model->index(r, c, view->rootIndex());
            // A cell covered by an index widget is not measured here: the widget is a child of the
            // view and Check reaches it on its own.
            if (view->indexWidget(index))
                continue;
            const QString text = index.data(Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            QFont font = view->font();
            // A font given by the model for this cell replaces the view's font in the measurement.
            if (const QVariant f = index.data(Qt::FontRole); f.isValid())
                font = f.value<QFont>();
            const int need = TextWidth(QFontMetrics(font), text) + 2 * textMargin;
            const int have = view->visualRect(index).width();
            if (need > have)
                out << QString("cell %1,%2 of %3").arg(r).arg(c).arg(Fault(view, text, need, have));
        }
    }
}

// A row of two or more labels right above a table's cells is the row of its
// column titles: each title's text stands within one column.
void CheckColumnTitles(const QTableView *view, QStringList &out)
{
    // A visible horizontal header holds the titles itself. Without a model there are no columns to
    // compare against.
    if (view->horizontalHeader()->isVisible() || !view->model())
        return;
    const QWidget *cells = view->viewport();
    // The cell area in screen coordinates, so labels anywhere in the window can be compared with
    // it.
    const QRect area(cells->mapToGlobal(QPoint(0, 0)), cells->size());
    struct Title {
        const QLabel *label;
        QRect text;   // on the screen
    };
    std::vector<Title> row;
    for (const QLabel *l : view->window()->findChildren<QLabel *>()) {
        if (!l->isVisible() || l->text().isEmpty() || l->wordWrap())
            continue;
        const QRect frame(l->mapToGlobal(QPoint(0, 0)), l->size());
        // A candidate's bottom edge lies between 30 px above the cells' top and 1 px below it.
        if (frame.bottom() < area.top() - 30 || frame.bottom() > area.top() + 1)
            continue;
        // Where the label draws its text.
        const QRect contents = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        const int width = TextWidth(l->fontMetrics(), Shown(l->text()));
        // Where the text starts follows the alignment: left plus indent, right edge minus the
        // text's width, or centred in the contents.
        int left = contents.left() + l->indent();
        if (l->alignment() & Qt::AlignRight)
            left = contents.right() + 1 - width;
        else if (l->alignment() & Qt::AlignHCenter)
            left = contents.left() + (contents.width() - width) / 2;
        const QRect text(l->mapToGlobal(QPoint(left, 0)), QSize(width, l->height()));
        // Only labels whose text is centred over the cells horizontally belong to the row.
        if (text.center().x() >= area.left() && text.center().x() <= area.right())
            row.push_back({l, text});
    }
    // Only the line nearest the cells: a caption above the titles is no title.
    int lowest = INT_MIN;
    // Finds the lowest bottom edge among the candidates; labels more than 4 px above it are
    // dropped as captions.
    for (const Title &t : row)
        lowest = std::max(lowest, t.label->mapToGlobal(QPoint(0, t.label->height())).y());
    std::erase_if(row, [&](const Title &t) { return t.label->mapToGlobal(QPoint(0, t.label->height())).y() < lowest - 4; });
    // A single label over a table is not taken for a row of titles.
    if (row.size() < 2)
        return;
    for (const Title &t : row) {
        // columnAt takes a viewport x, so the text's centre is taken relative to the cells' left
        // edge; -1 means past the last column.
        const int column = view->columnAt(t.text.center().x() - area.left());
        if (column < 0) {
            out << QString("%1 \"%2\" stands over no column of %3").arg(ControlName(t.label), Short(t.label->text()),
                                                                        ControlName(view));
            continue;
        }
        // Screen coordinates of the column's first and last pixel. The left bound allows the
        // frame's width because the grid's frame lies under the first title.
        const int left = area.left() + view->columnViewportPosition(column);
        const int right = left + view->columnWidth(column) - 1;
        // The grid's frame lies under the first column's title.
        if (t.text.left() < left - view->frameWidth() || t.text.right() > right)
            out << QString("%1 \"%2\" is not over its column %3 of %4: text %5..%6, column %7..%8")
                       .arg(ControlName(t.label), Short(t.label->text()))
                       .arg(column)
                       .arg(ControlName(view))
                       .arg(t.text.left() - area.left())
                       .arg(t.text.right() - area.left())
                       .arg(left - area.left())
                       .arg(right - area.left());
    }
}

// Where a label's text ends, on its parent.
int TextRight(const QLabel *l)
{
    // The result is in the parent's coordinates. Right-aligned text ends at the label's right
    // edge, centred text at the middle plus half its width, and other text after the margins,
    // indent and its own width.
    const int width = TextWidth(l->fontMetrics(), Shown(l->text()));
    if (l->alignment() & Qt::AlignRight)
        return l->geometry().right();
    if (l->alignment() & Qt::AlignHCenter)
        return l->x() + (l->width() + width) / 2;
    return l->x() + l->contentsMargins().left() + l->margin() + l->indent() + width;
}

// A row read from its label to its push button (label, edit, unit, "write"):
// a button far from the label's text is no longer seen as that row's.
void CheckRowButtons(const std::vector<const QWidget *> &shown, QStringList &out)
{
    // For example, a label's text ending at x = 120 and a button at x = 600 give a gap of 480 px,
    // which is over this limit.
    constexpr int kFar = 400;
    for (const QWidget *w : shown) {
        auto *button = qobject_cast<const QPushButton *>(w);
        if (!button)
            continue;
        // A widget is on the button's line when its vertical middle falls within the button's
        // height.
        auto onTheLine = [&](const QWidget *o) {
            const int middle = o->geometry().center().y();
            return middle >= button->y() && middle <= button->geometry().bottom();
        };
        // Another button between ends the row: a further column of the page.
        auto buttonBetween = [&](const QWidget *l) {
            return std::any_of(shown.begin(), shown.end(), [&](const QWidget *o) {
                return o != button && qobject_cast<const QAbstractButton *>(o) && onTheLine(o)
                       && o->x() > l->geometry().right() && o->x() < button->x();
            });
        };
        // The leftmost suitable label on the line wins. Labels that reach the button's left edge,
        // or have another button between them and it, are skipped.
        const QLabel *label = nullptr;
        for (const QWidget *o : shown) {
            auto *l = qobject_cast<const QLabel *>(o);
            if (!l || l->text().isEmpty() || l->wordWrap() || !onTheLine(l) || l->geometry().right() >= button->x()
                || buttonBetween(l))
                continue;
            // The row's label is the first one of the row, its caption (not the unit).
            if (!label || l->x() < label->x())
                label = l;
        }
        if (!label)
            continue;
        // The distance is measured from where the label's text ends, not from the label's own
        // right edge.
        const int gap = button->x() - TextRight(label);
        if (gap > kFar)
            out << QString("%1 \"%2\" stands %3 px from its row's label %4 \"%5\"")
                       .arg(ControlName(button), Short(Shown(button->text())))
                       .arg(gap)
                       .arg(ControlName(label), Short(label->text()));
    }
}

void CheckSiblings(const QWidget *parent, QStringList &out)
{
    if (!PlacesItsChildren(parent))
        return;
    std::vector<const QWidget *> shown;
    for (const QObject *o : parent->children()) {
        auto *w = qobject_cast<const QWidget *>(o);
        // Windows, hidden widgets, Qt's internal "qt_" parts and widgets of empty size take no
        // place among their siblings.
        if (!w || w->isWindow() || !w->isVisible() || w->objectName().startsWith("qt_") || w->size().isEmpty())
            continue;
        shown.push_back(w);
        // A child is reported when its geometry is not wholly inside the parent's rectangle.
        if (!parent->rect().contains(w->geometry()))
            out << QString("%1 runs off %2: %3,%4 %5x%6 in %7x%8")
                       .arg(ControlName(w), ControlName(parent))
                       .arg(w->x())
                       .arg(w->y())
                       .arg(w->width())
                       .arg(w->height())
                       .arg(parent->width())
                       .arg(parent->height());
    }
    CheckRowButtons(shown, out);
    // Every pair is compared once, so n children give n(n-1)/2 tests. A backdrop enclosing the
    // other widget is allowed.
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) {
            const QWidget *a = shown[i], *b = shown[j];
            if (!a->geometry().intersects(b->geometry()) || IsBackdropOf(a, b) || IsBackdropOf(b, a))
                continue;
            out << QString("%1 overlaps %2").arg(ControlName(a), ControlName(b));
        }
}

void Check(const QWidget *w, QStringList &out)
{
    // A hidden widget ends the walk there, so nothing below it is checked either.
    if (!w->isVisible())
        return;
    // QPushButton is tested before the QAbstractButton branch, so push buttons get their own check
    // and never the size-hint one.
    if (auto *l = qobject_cast<const QLabel *>(w))
        CheckLabel(l, out);
    else if (auto *p = qobject_cast<const QPushButton *>(w))
        CheckPushButton(p, out);
    else if (auto *b = qobject_cast<const QAbstractButton *>(w);
             b && (qobject_cast<const QToolButton *>(w) || qobject_cast<const QRadioButton *>(w)
                   || qobject_cast<const QCheckBox *>(w)))
        CheckSizedByHint(b, out);
    else if (auto *g = qobject_cast<const QGroupBox *>(w))
        CheckGroupBox(g, out);
    else if (auto *t = qobject_cast<const QTableView *>(w)) {
        CheckTable(t, out);
        CheckColumnTitles(t, out);
    }
    // Runs for every visible widget, and CheckSiblings itself returns early unless the widget is a
    // plain container.
    CheckSiblings(w, out);
    for (const QObject *o : w->children())
        if (auto *child = qobject_cast<const QWidget *>(o); child && !child->isWindow())
            Check(child, out);
}

// The tab widget whose page holds `w`, or none below w's window.
const QTabWidget *OuterTabs(const QWidget *w)
{
    // Climbs the parents up to the window and returns the nearest tab widget.
    for (const QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (auto *t = qobject_cast<const QTabWidget *>(p))
            return t;
    return nullptr;
}

// A second round handles what the first round posted, such as layout requests raised while
// handling earlier events, so geometries are final before they are measured.
void Settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

// The class name, followed by the object name in quotes when it is set, as in QLabel 'Label12'.
QString ControlName(const QWidget *w)
{
    QString name = w->metaObject()->className();
    if (!w->objectName().isEmpty())
        return name + " '" + w->objectName() + "'";
    return name;
}

QStringList LayoutFaults(QWidget *root)
{
    Settle();
    QStringList out;
    Check(root, out);
    return out;
}

// Root's own check covers each tab widget's current page. The tab widgets with no tab widget above
// them are then gone through page by page; nested ones are reached from within
// LayoutFaultsOfPages.
QStringList LayoutFaultsWithInnerPages(QWidget *root, const QString &where, const PageShown &shown)
{
    QStringList out;
    for (const QString &f : LayoutFaults(root))
        out << where + ": " + f;
    if (shown)
        shown(root, where);
    for (QTabWidget *inner : root->findChildren<QTabWidget *>())
        if (inner->isVisible() && OuterTabs(inner) == nullptr)
            out << LayoutFaultsOfPages(inner, where, shown);
    // The current page of a tab widget is checked both from root and as a page, so repeated lines
    // are dropped.
    out.removeDuplicates();
    return out;
}

QStringList LayoutFaultsOfPages(QTabWidget *tabs, const QString &where, const PageShown &shown)
{
    QStringList out;
    // The tab selected on entry; it is selected again after the loop.
    const int was = tabs->currentIndex();
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        QWidget *page = tabs->widget(i);
        const QString name = page->objectName().isEmpty() ? tabs->tabText(i) : page->objectName();
        // For example "Main / TabSheet5 ("Data")", naming the page by its object name or, if it
        // has none, by its tab text.
        const QString here = where + " / " + name + " (\"" + tabs->tabText(i) + "\")";
        // Selecting a tab shows its page through posted events, so they are handled before the
        // page is checked.
        Settle();
        if (!page->isVisible()) {
            out << here + ": the page is not shown";
            continue;
        }
        for (const QString &f : LayoutFaults(page))
            out << here + ": " + f;
        if (shown)
            shown(page, here);
        // Only tab widgets whose nearest tab ancestor is this one, so a tab widget nested deeper
        // is gone through once, from its own parent's page.
        for (QTabWidget *inner : page->findChildren<QTabWidget *>())
            if (inner->isVisible() && OuterTabs(inner) == tabs)
                out << LayoutFaultsOfPages(inner, here, shown);
    }
    tabs->setCurrentIndex(was);
    out.removeDuplicates();
    return out;
}

// Looks at direct children only. Containers that are no control are descended into, so the list
// holds the controls and group titles at any depth.
std::vector<SeenControl> SeenControls(QWidget *page)
{
    std::vector<SeenControl> seen;
    for (QWidget *w : page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!w->isVisible() || w->isWindow())
            continue;
        const bool chart = qobject_cast<QGraphicsView *>(w);
        auto *label = qobject_cast<QLabel *>(w);
        const bool control = chart || (label && (!label->text().isEmpty() || !label->pixmap().isNull()))
                             || qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w)
                             || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w)
                             || qobject_cast<QAbstractItemView *>(w) || qobject_cast<QPlainTextEdit *>(w)
                             || qobject_cast<QTextEdit *>(w) || qobject_cast<QProgressBar *>(w)
                             || qobject_cast<QAbstractSlider *>(w) || qobject_cast<QTabBar *>(w);
        if (!control) {
            // A group's title reads as a label.
            if (auto *box = qobject_cast<QGroupBox *>(w); box && !box->title().isEmpty()) {
                // A group box's title is taken as a strip one font-height tall along its top, cut
                // down to what of the box is visible.
                const QRect title = w->visibleRegion().boundingRect() & QRect(0, 0, box->width(), box->fontMetrics().height());
                if (!title.isEmpty())
                    seen.push_back({QRect(w->mapToGlobal(title.topLeft()), title.size()), ControlName(w), false});
            }
            const std::vector<SeenControl> inner = SeenControls(w);
            seen.insert(seen.end(), inner.begin(), inner.end());
            continue;
        }
        // Its own parts (a list's headers, a field's buttons) lie within it.
        const QRect shown = w->visibleRegion().boundingRect();
        if (!shown.isEmpty())
            seen.push_back({QRect(w->mapToGlobal(shown.topLeft()), shown.size()), ControlName(w), chart});
    }
    return seen;
}

void SaveScreenshot(QWidget *page, const QString &where)
{
    // No screenshots are taken unless MT_SCREENSHOT_DIR is set.
    const QString folder = qEnvironmentVariable("MT_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QString name = where;
    // Each run of characters other than letters, digits, '_' and '-' becomes one '_'; "Main /
    // TabSheet5 ("Data")" gives "Main_TabSheet5_Data_".
    name.replace(QRegularExpression("[^A-Za-z0-9_-]+"), "_");
    QDir().mkpath(folder);
    // The whole window is grabbed, not only the page, and the folder is created first if it does
    // not exist.
    page->window()->grab().save(QDir(folder).filePath(name + ".png"));
}
