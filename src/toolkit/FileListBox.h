// A list of the files of one directory that match a mask, over a FileList
// that the box owns and watches: whatever changes the model through files()
// shows at once.
//
// Several entries can be marked: a click marks one alone, Ctrl+click toggles
// one, Shift+click marks a range, the arrow keys move the focus and the
// selection. Only changes made by the user emit clicked(); the program's own
// (markAll, reading the list) do not. The list is a drag source whose data no
// window takes, so a drag ends without effect. Its height snaps to whole rows.
// An entry wider than the box, as "cstrike/de_dust20000.bmp" often is in a
// narrow list, is cut in its middle ("cstrike/de…20000.bmp"), so that the
// counter that tells shots apart still shows, and shows whole as the tooltip
// of its row and to assistive technology.
#pragma once

#include "core/FileList.h"
#include "core/FileListObserver.h"

#include <QAbstractScrollArea>
#include <QPixmap>
#include <QPoint>
#include <QString>

#include <string>
#include <vector>

namespace vistrel::ui {

class FileListBox : public QAbstractScrollArea, private vistrel::FileListObserver {
    Q_OBJECT
public:
    static constexpr int kDefaultRowHeight = 16;
    // The data a drag carries; no window of ours accepts it.
    static const char* const kDragMimeType;

    // Lists the working directory with the mask "*.bmp".
    explicit FileListBox(QWidget* parent = nullptr);
    FileListBox(const std::string& mask, int rowHeight, QWidget* parent = nullptr);
    ~FileListBox() override;

    vistrel::FileList& files() { return files_; }
    const vistrel::FileList& files() const { return files_; }

    // Reads the list again with the new mask; throws what FileList::setMask throws.
    void setMask(const std::string& mask) { files_.setMask(mask); }
    int rowHeight() const { return rowHeight_; }
    // Also snaps the box's height to whole rows of the new height.
    void setRowHeight(int height);

    // The entry under a point of the viewport, or -1.
    int rowAt(const QPoint& viewportPos) const;
    // The tooltip at a point of the viewport: the whole entry when it is
    // wider than its row shows, else "".
    QString toolTipAt(const QPoint& viewportPos) const;
    // An entry's rectangle in viewport coordinates.
    QRect rowRect(int row) const;
    int topRow() const;
    int visibleRows() const;

    // What a click on an entry does (toggle: a Ctrl+click), for assistive
    // technology acting for the user; reports clicked().
    void clickEntry(int row, bool toggle);

signals:
    // The user changed the selection or the focus with the mouse or the keyboard.
    void clicked();
    void doubleClicked();
    // The list was read again, by anyone: its entries may be new.
    void entriesRead();
    // Marks changed, by the user or by a command.
    void marksSet();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    void entriesChanged() override;
    void marksChanged() override;
    void focusChanged() override;

    void updateScrollRange();
    void snapHeight();
    void ensureVisible(int row);
    void markAlone(int row);
    void markRange(int from, int to, bool keepOthers);
    void startDrag();
    static QPixmap fileGlyph();
    // Tells assistive technology which entry has the focus, while the list has it.
    void announceFocus();

    vistrel::FileList files_;
    int rowHeight_ = kDefaultRowHeight;
    int anchor_ = 0;
    // A plain press on an entry: where, and whether it was already marked
    // (its selection then changes on release, unless a drag started).
    int pressRow_ = -1;
    QPoint pressPos_;
    bool selectOnRelease_ = false;
    bool swallowRelease_ = false;
    // The marks as assistive technology last heard of them; kept only while
    // it listens.
    std::vector<bool> marksAnnounced_;
};

} // namespace vistrel::ui
