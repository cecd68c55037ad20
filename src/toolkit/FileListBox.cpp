/*
 * Draws the entries of files_ as fixed-height rows in a scroll area. The scroll bar's value is the
 * index of the top row. Mouse and key handlers change marks, the focused row and the anchor in
 * files_. The box is registered as files_'s observer, and entriesChanged, marksChanged and
 * focusChanged answer its changes by repainting, scrolling and telling accessibility tools. The
 * box keeps its height a whole number of rows and draws its own glyph, elided text and focus
 * frame. Marked files are dragged as their paths under a type of the program's own.
 */
#include "toolkit/FileListBox.h"

#include "core/Errors.h"
#include "toolkit/Accessibility.h"
#include "toolkit/FocusFrame.h"
#include "toolkit/ShownText.h"

#include <QAccessible>
#include <QApplication>
#include <QDrag>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

namespace vistrel::ui {

const char* const FileListBox::kDragMimeType = "application/x-vistrel-file-list";

namespace {

// A glyph column 16 pixels wide plus a 2-pixel gap puts every row's text 18 pixels in.
constexpr int kGlyphWidth = 16;
constexpr int kTextGap = 2;

// Where a row's text goes: beside the glyph, and clear of the focus frame
// at the right end.
QRect textArea(const QRect& row)
{
    // For a row 200 pixels wide the text gets x 18 to 198, so 180 pixels, leaving 2 free at the
    // right for the frame.
    return row.adjusted(kGlyphWidth + kTextGap, 0, -kTextGap, 0);
}

} // namespace

FileListBox::FileListBox(QWidget* parent)
    : FileListBox("*.bmp", kDefaultRowHeight, parent)
{
}

FileListBox::FileListBox(const std::string& mask, int rowHeight, QWidget* parent)
    : QAbstractScrollArea(parent)
    , files_(mask)
    , rowHeight_(std::max(rowHeight, 1))
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setBackgroundRole(QPalette::Base);
    viewport()->setBackgroundRole(QPalette::Base);
    // One step is one row, since every scroll value is a row index.
    verticalScrollBar()->setSingleStep(1);
    files_.setObserver(this);
    // The list is first read when its control exists; a working directory
    // that cannot be listed leaves it empty.
    try {
        files_.reread();
    } catch (const vistrel::Error&) {
    }
}

FileListBox::~FileListBox()
{
    // Cleared first, so files_, which is destroyed after this body, no longer points at the box.
    files_.setObserver(nullptr);
}

void FileListBox::setRowHeight(int height)
{
    rowHeight_ = std::max(height, 1);
    // The height is snapped before the range is set, because the range depends on visibleRows and
    // visibleRows on height.
    snapHeight();
    updateScrollRange();
    viewport()->update();
}

int FileListBox::topRow() const
{
    return verticalScrollBar()->value();
}

int FileListBox::visibleRows() const
{
    // From the box's own height: the viewport is only laid out once the box
    // is shown, and the program sets the focus of lists it has not shown yet.
    return std::max((height() - 2 * frameWidth()) / rowHeight_, 1);
}

int FileListBox::rowAt(const QPoint& viewportPos) const
{
    // A point above the rows or beside the viewport hits no row.
    if (viewportPos.y() < 0 || viewportPos.x() < 0 || viewportPos.x() >= viewport()->width())
        return -1;
    // Example: with top row 5 and 16-pixel rows, y = 37 falls on row 5 + 2 = 7; a point below the
    // last entry gives -1.
    const int row = topRow() + viewportPos.y() / rowHeight_;
    return row < files_.count() ? row : -1;
}

QRect FileListBox::rowRect(int row) const
{
    // A row above the top row gets a negative y, one below the view a y past its height.
    return QRect(0, (row - topRow()) * rowHeight_, viewport()->width(), rowHeight_);
}

void FileListBox::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    const QRect dirty = event->rect();
    // Only the rows that touch the dirty rectangle are drawn.
    const int first = topRow() + std::max(dirty.top(), 0) / rowHeight_;
    // On an empty list last is -1, so the loop draws nothing.
    const int last = std::min(files_.count() - 1, topRow() + dirty.bottom() / rowHeight_);
    const QPalette& pal = palette();
    const QPixmap glyph = fileGlyph();
    for (int row = first; row <= last; ++row) {
        const QRect r = rowRect(row);
        const bool marked = files_.isMarked(row);
        if (marked)
            p.fillRect(r, pal.color(QPalette::Highlight));
        // The 11 x 14 glyph is centred in its column: in a 16-pixel row it sits 2 pixels in and 1
        // down.
        p.drawPixmap(r.left() + (kGlyphWidth - glyph.width()) / 2, r.top() + (r.height() - glyph.height()) / 2,
                     glyph);
        p.setPen(pal.color(marked ? QPalette::HighlightedText : QPalette::Text));
        const QRect textRect = textArea(r);
        // Cut in the middle: the game folder at the start and the counter at
        // the end are what tell one screenshot from the next.
        const QString text = p.fontMetrics().elidedText(shownText(files_.entry(row)), Qt::ElideMiddle,
                                                         textRect.width(), Qt::TextSingleLine);
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        // The frame goes on the model's focused row, and only while the widget has the keyboard
        // focus.
        if (row == files_.focused() && hasFocus())
            drawFocusFrame(p, r, pal.color(marked ? QPalette::HighlightedText : QPalette::Text));
    }
    // An empty list that has the focus shows it where its first entry would be.
    if (files_.focused() < 0 && hasFocus())
        drawFocusFrame(p, rowRect(topRow()), pal.color(QPalette::Text));
}

void FileListBox::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    snapHeight();
    updateScrollRange();
}

void FileListBox::snapHeight()
{
    const int frame = 2 * frameWidth();
    // Example: a height of 170 with a 4-pixel frame holds 10 whole 16-pixel rows, so the box is
    // resized to 164. The resize comes back through resizeEvent, finds the height already snapped,
    // and stops.
    const int rows = std::max((height() - frame) / rowHeight_, 1);
    const int snapped = frame + rows * rowHeight_;
    if (snapped != height())
        resize(width(), snapped);
}

void FileListBox::updateScrollRange()
{
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(visibleRows());
    // The last scroll value shows a full final page: 25 entries with 10 rows visible give a range
    // of 0 to 15, and an empty list gives 0 to 0.
    bar->setRange(0, std::max(files_.count() - visibleRows(), 0));
}

void FileListBox::ensureVisible(int row)
{
    if (row < 0)
        return;
    QScrollBar* bar = verticalScrollBar();
    // Scrolls only as far as needed: with top row 15 and 10 rows visible, focusing row 30 sets the
    // top row to 21.
    if (row < bar->value())
        bar->setValue(row);
    else if (row >= bar->value() + visibleRows())
        bar->setValue(row - visibleRows() + 1);
}

void FileListBox::scrollContentsBy(int, int)
{
    // Painting works from topRow alone, so the pixel offsets are ignored and the whole viewport is
    // drawn again.
    viewport()->update();
}

QString FileListBox::toolTipAt(const QPoint& viewportPos) const
{
    const int row = rowAt(viewportPos);
    if (row < 0)
        return {};
    const QString text = shownText(files_.entry(row));
    // A tooltip appears only when the full name is wider than the row's text area, that is, when
    // the painted text was cut.
    return fontMetrics().horizontalAdvance(text) > textArea(rowRect(row)).width() ? text : QString();
}

bool FileListBox::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QAbstractScrollArea::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString text = toolTipAt(help->pos());
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), text, viewport(), rowRect(rowAt(help->pos())));
    return true;
}

void FileListBox::markAlone(int row)
{
    // Clears every mark and marks only the one row.
    files_.markAll(false);
    files_.mark(row, true);
}

void FileListBox::markRange(int from, int to, bool keepOthers)
{
    if (!keepOthers)
        files_.markAll(false);
    // From and to may come in either order: a range from 7 to 3 marks rows 3 to 7. Both ends are
    // held inside the list.
    const int lo = std::clamp(std::min(from, to), 0, files_.count() - 1);
    const int hi = std::clamp(std::max(from, to), 0, files_.count() - 1);
    for (int i = lo; i <= hi; ++i)
        files_.mark(i, true);
}

void FileListBox::clickEntry(int row, bool toggle)
{
    // A row outside the list is ignored. Otherwise the row is toggled or marked alone, and becomes
    // both the focused row and the anchor for later Shift ranges.
    if (row < 0 || row >= files_.count())
        return;
    if (toggle)
        files_.mark(row, !files_.isMarked(row));
    else
        markAlone(row);
    files_.setFocused(row);
    anchor_ = row;
    emit clicked();
}

void FileListBox::mousePressEvent(QMouseEvent* event)
{
    // Each press clears what the previous one left for a drag or a delayed selection.
    pressRow_ = -1;
    selectOnRelease_ = false;
    swallowRelease_ = false;
    if (event->button() != Qt::LeftButton)
        return;
    const int row = rowAt(event->position().toPoint());
    if (row < 0)
        return;
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    if (shift) {
        // Shift marks from the anchor to the pressed row and keeps the anchor, so further Shift
        // clicks grow or shrink the same range. Ctrl with Shift adds the range to the existing
        // marks.
        markRange(anchor_, row, ctrl);
        files_.setFocused(row);
        emit clicked();
        return;
    }
    if (ctrl) {
        // Ctrl toggles one row and moves the anchor there.
        files_.mark(row, !files_.isMarked(row));
        files_.setFocused(row);
        anchor_ = row;
        emit clicked();
        return;
    }
    // A plain press may start a drag: an entry already marked keeps the
    // selection, so the whole selection can be dragged.
    pressRow_ = row;
    pressPos_ = event->position().toPoint();
    anchor_ = row;
    files_.setFocused(row);
    if (files_.isMarked(row)) {
        // The press on a marked row changes no marks yet: a drag takes the whole selection, and a
        // plain release marks the row alone.
        selectOnRelease_ = true;
        return;
    }
    markAlone(row);
    emit clicked();
}

void FileListBox::mouseMoveEvent(QMouseEvent* event)
{
    if (pressRow_ < 0 || !(event->buttons() & Qt::LeftButton))
        return;
    // The mouse must move at least the platform's drag distance, measured as x plus y, before a
    // drag starts.
    if ((event->position().toPoint() - pressPos_).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before the drag so that the release that ends it does not reduce the selection to
    // one row.
    pressRow_ = -1;
    selectOnRelease_ = false;
    startDrag();
}

void FileListBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int row = pressRow_;
    // The release of a double-click's second press must not undo the selection that the first
    // click made.
    const bool select = selectOnRelease_ && !swallowRelease_;
    pressRow_ = -1;
    selectOnRelease_ = false;
    swallowRelease_ = false;
    if (select && row >= 0 && row < files_.count()) {
        markAlone(row);
        emit clicked();
    }
}

void FileListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The first click of the pair has set the selection; the second one only
    // makes it a double click.
    swallowRelease_ = true;
    selectOnRelease_ = false;
    pressRow_ = -1;
    emit doubleClicked();
}

void FileListBox::startDrag()
{
    auto* mime = new QMimeData;
    QByteArray names;
    // The marked files' full paths go in row order, each ended by a newline.
    for (int i = 0; i < files_.count(); ++i) {
        if (files_.isMarked(i)) {
            names += QByteArray::fromStdString(files_.filePath(i));
            names += '\n';
        }
    }
    // Only our own type: no file manager or other program takes the files.
    mime->setData(QString::fromLatin1(kDragMimeType), names);
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    // exec runs until the drop or its cancelling, and offers only a copy.
    drag->exec(Qt::CopyAction);
}

void FileListBox::keyPressEvent(QKeyEvent* event)
{
    const int count = files_.count();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    // With no focused row, the keys move as if row 0 were focused.
    const int focus = std::max(files_.focused(), 0);
    int target = -1;
    switch (event->key()) {
    case Qt::Key_Up:
        target = focus - 1;
        break;
    case Qt::Key_Down:
        target = focus + 1;
        break;
    case Qt::Key_PageUp:
        // A page keeps one row of the old view in sight: with 10 rows visible, PageDown moves 9.
        target = focus - std::max(visibleRows() - 1, 1);
        break;
    case Qt::Key_PageDown:
        target = focus + std::max(visibleRows() - 1, 1);
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        // End on an empty list gives -1, but the count check below returns before it is used.
        target = count - 1;
        break;
    case Qt::Key_Space:
        if (count == 0)
            return;
        if (ctrl) {
            // Space works on the focused row: Ctrl toggles its mark, a plain Space marks it alone;
            // either way it becomes the anchor.
            files_.mark(focus, !files_.isMarked(focus));
        } else {
            markAlone(focus);
        }
        anchor_ = focus;
        emit clicked();
        return;
    default: {
        // A letter jumps to the next entry that starts with it.
        const QString text = event->text();
        if (count > 0 && text.size() == 1 && text.at(0).isPrint() && !text.at(0).isSpace()
            && !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            const QChar wanted = text.at(0).toCaseFolded();
            for (int step = 1; step <= count; ++step) {
                // The search starts at the row after the focus and wraps around, so the focused
                // row itself is checked last. With the focus on row 8 of 10, rows 9, 0, 1 and so
                // on are tried in turn.
                const int i = (focus + step) % count;
                const QString name = shownText(files_.entry(i));
                if (!name.isEmpty() && name.at(0).toCaseFolded() == wanted) {
                    target = i;
                    break;
                }
            }
            // A letter that starts no entry leaves marks and focus alone.
            if (target < 0)
                return;
            break;
        }
        // Other keys are left to the parent, such as the dialog's buttons.
        event->ignore();
        return;
    }
    }
    if (count == 0)
        return;
    // Clamping ends a move at the list's edge: Up on row 0 stays on row 0.
    target = std::clamp(target, 0, count - 1);
    if (ctrl && !shift) {
        // Ctrl moves the focus alone.
        files_.setFocused(target);
        return;
    }
    if (shift) {
        // Shift extends from the anchor without moving it; a plain move marks the target alone and
        // makes it the new anchor.
        markRange(anchor_, target, ctrl);
    } else {
        markAlone(target);
        anchor_ = target;
    }
    files_.setFocused(target);
    emit clicked();
}

void FileListBox::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
    announceFocus();
}

void FileListBox::announceFocus()
{
    const int row = files_.focused();
    // Nothing is announced without a listener, without the focus, or with no focused row.
    if (!accessibilityListening() || !hasFocus() || row < 0)
        return;
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(row);
    announce(event);
}

void FileListBox::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void FileListBox::entriesChanged()
{
    // A new list invalidates the anchor, a pending press and the scroll position, so all are
    // reset.
    anchor_ = 0;
    pressRow_ = -1;
    selectOnRelease_ = false;
    updateScrollRange();
    verticalScrollBar()->setValue(0);
    viewport()->update();
    marksAnnounced_.clear();
    if (accessibilityListening()) {
        // The marks are recorded as they stand now, so that marksChanged reports only what changes
        // from here.
        marksAnnounced_.assign(static_cast<std::size_t>(files_.count()), false);
        for (int i = 0; i < files_.count(); ++i)
            marksAnnounced_[static_cast<std::size_t>(i)] = files_.isMarked(i);
        QAccessibleEvent event(this, QAccessible::ObjectReorder);
        announce(event);
    }
    emit entriesRead();
}

void FileListBox::marksChanged()
{
    emit marksSet();
    viewport()->update();
    if (!accessibilityListening()) {
        marksAnnounced_.clear();
        return;
    }
    // The model says that marks changed, not which: the entries whose mark
    // is not what was last announced are.
    marksAnnounced_.resize(static_cast<std::size_t>(files_.count()), false);
    std::vector<int> changed;
    for (int i = 0; i < files_.count(); ++i) {
        const bool marked = files_.isMarked(i);
        if (marksAnnounced_[static_cast<std::size_t>(i)] == marked)
            continue;
        marksAnnounced_[static_cast<std::size_t>(i)] = marked;
        changed.push_back(i);
    }
    // A move of the selection is told entry by entry; a whole list marked
    // or cleared at once (an export selects every entry) is one event, or a
    // screen reader flooded with them drops what is said after it.
    if (changed.size() > 2) {
        QAccessibleEvent event(this, QAccessible::SelectionWithin);
        announce(event);
        return;
    }
    for (const int i : changed) {
        QAccessibleEvent event(this, files_.isMarked(i) ? QAccessible::SelectionAdd : QAccessible::SelectionRemove);
        event.setChild(i);
        announce(event);
    }
}

void FileListBox::focusChanged()
{
    ensureVisible(files_.focused());
    viewport()->update();
    announceFocus();
}

QPixmap FileListBox::fileGlyph()
{
    // A sheet of paper with a folded corner, drawn once.
    static const QPixmap glyph = [] {
        // Drawn once into a static pixmap and copied out on every call; its 11 x 14 size fits
        // inside the 16-pixel glyph column.
        QPixmap pix(11, 14);
        pix.fill(Qt::transparent);
        QPainter p(&pix);
        const QPolygon sheet({QPoint(0, 0), QPoint(7, 0), QPoint(10, 3), QPoint(10, 13), QPoint(0, 13)});
        p.setPen(QColor(64, 64, 64));
        p.setBrush(Qt::white);
        p.drawPolygon(sheet);
        p.setBrush(QColor(192, 192, 192));
        p.drawPolygon(QPolygon({QPoint(7, 0), QPoint(7, 3), QPoint(10, 3)}));
        p.setPen(QColor(128, 128, 128));
        for (int y = 5; y <= 11; y += 2)
            p.drawLine(2, y, 8, y);
        return pix;
    }();
    return glyph;
}

} // namespace vistrel::ui
