/*
 * Shows one directory as a flat list drawn like a tree. "/" comes first, then one row for each
 * component of the path down to the current directory, then that directory's subfolders one level
 * deeper. Each row keeps its full path and its depth in item data, and EntryDelegate reads the
 * depth to indent the row. setDirectory and reread list the folders before fill rebuilds the rows,
 * so a listing that throws changes nothing. Enter and double-click reach openEntry under guarded,
 * which shows such a failure in the error box.
 */
#include "toolkit/DirectoryTree.h"

#include "core/Errors.h"
#include "core/FileNameSort.h"
#include "core/Paths.h"
#include "toolkit/ErrorBox.h"
#include "toolkit/FocusFrame.h"
#include "toolkit/ShownText.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vistrel::ui {

namespace {

// Item data roles: the entry's full path as raw bytes, and its depth below "/".
constexpr int PathRole = Qt::UserRole;
constexpr int LevelRole = Qt::UserRole + 1;
// Pixels of indentation per level: a folder at level 3 starts 24 pixels in.
constexpr int Indent = 8;

std::string workingDirectory()
{
    // The error_code form cannot throw; a failure gives "/", so callers always get an absolute
    // path.
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    return ec ? std::string("/") : cwd.string();
}

std::string normalized(const std::string& path)
{
    // Resolves "." and ".." by text alone, without following links, then strips trailing slashes:
    // "a/../b/" taken from /usr becomes "/usr/b", while "/" stays "/".
    std::filesystem::path p(path);
    if (p.is_relative())
        p = std::filesystem::path(workingDirectory()) / p;
    std::string text = p.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// The folders inside a directory, in the order of a file list. Throws
// InOutError when it cannot be listed.
std::vector<std::string> subdirectories(const std::string& directory)
{
    // The deleter closes the directory on every return, including the throw for a folder that
    // cannot be listed.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.c_str()), &::closedir);
    if (!dir) {
        // errno is saved before building the message, which may change it.
        const int err = errno;
        throw InOutError("The directory " + directory + " cannot be entered: " + std::strerror(err));
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        bool isDir = entry->d_type == DT_DIR;
        // d_type is only a hint: a link, or a file system that reports no type, is checked with
        // fstatat. Flag 0 follows links, so a link to a folder counts as a folder and a broken
        // link does not.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st {};
            isDir = ::fstatat(::dirfd(dir.get()), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        if (isDir)
            names.push_back(name);
    }
    // Sorted with the program's file-name comparison, so the folders come in the same order as in
    // the file list.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return compareFileNames(a, b) < 0; });
    return names;
}

// Indents each entry by its level and gives every row the tree's height.
class EntryDelegate : public QStyledItemDelegate {
public:
    explicit EntryDelegate(DirectoryTree* tree)
        : QStyledItemDelegate(tree)
        , tree_(tree)
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem indented(option);
        // Only the rectangle is shifted, so the style draws the icon and text of a level-2 entry
        // 16 pixels in, and the focus frame below follows the same rectangle.
        indented.rect.setLeft(option.rect.left() + Indent * index.data(LevelRole).toInt());
        QStyledItemDelegate::paint(painter, indented, index);
        // The style's own frame on the selected entry hardly shows.
        if (option.state & QStyle::State_HasFocus) {
            const bool selected = option.state & QStyle::State_Selected;
            drawFocusFrame(*painter, indented.rect,
                           option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        }
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The width grows by the indent so that a deep entry's size covers its shifted text; the
        // height is the tree's, whatever the font would ask for.
        size.setWidth(size.width() + Indent * index.data(LevelRole).toInt());
        size.setHeight(tree_->itemHeight());
        return size;
    }

private:
    DirectoryTree* tree_;
};

} // namespace

DirectoryTree::DirectoryTree(QWidget* parent)
    : QListWidget(parent)
{
    setItemDelegate(new EntryDelegate(this));
    // The view takes one item's size for every row, which matches because the delegate gives each
    // row the same height.
    setUniformItemSizes(true);
    setIconSize(QSize(14, 14));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Deep folders are cut at the right edge rather than scrolled to.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideRight);
    directory_ = normalized(workingDirectory());
    // A working directory that cannot be listed still shows where it is.
    std::vector<std::string> names;
    try {
        names = subdirectories(directory_);
    } catch (const InOutError&) {
    }
    // With an empty list only the path rows are shown, and the last of them is still the current
    // row.
    fill(names);
}

void DirectoryTree::setItemHeight(int height)
{
    itemHeight_ = height;
    // Lays the rows out again so that the delegate's new height takes effect at once.
    doItemsLayout();
}

void DirectoryTree::setDirectory(const std::string& path)
{
    if (path.empty())
        return;
    const std::string target = normalized(path);
    // Comparing normalized forms makes "/usr/" and "/usr/./" the same directory as "/usr", so
    // neither lists again nor emits changed().
    if (target == directory_)
        return;
    // Listed first, so that a failure leaves everything as it was.
    const std::vector<std::string> names = subdirectories(target);
    directory_ = target;
    fill(names);
    emit changed();
}

void DirectoryTree::reread()
{
    // The argument is listed before fill clears anything, so a throw leaves the old rows in place.
    fill(subdirectories(directory_));
}

void DirectoryTree::fill(const std::vector<std::string>& names)
{
    clear();
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon drive = style()->standardIcon(QStyle::SP_DriveHDIcon);

    auto add = [&](const std::string& path, const QString& text, const QIcon& icon, int level) {
        auto* item = new QListWidgetItem(icon, text, this);
        item->setData(PathRole, QByteArray::fromStdString(path));
        item->setData(LevelRole, level);
        item->setToolTip(shownText(path));
    };

    // The root row is at level 0 and is always the first row.
    add("/", QStringLiteral("/"), drive, 0);
    int level = 0;
    std::string path;
    std::size_t start = 1;
    // Walks the components between slashes: for "/usr/share" it adds "/usr" at level 1 and
    // "/usr/share" at level 2. For "/" the loop does not run and the root row becomes the
    // directory row.
    while (start < directory_.size()) {
        auto end = directory_.find('/', start);
        if (end == std::string::npos)
            end = directory_.size();
        const std::string name = directory_.substr(start, end - start);
        path += "/" + name;
        ++level;
        add(path, shownText(name), open, level);
        start = end + 1;
    }
    // The last row added so far is the directory itself, which becomes the current row.
    const int current = count() - 1;
    directoryRow_ = current;
    for (const std::string& name : names)
        add(joinPath(directory_, name), shownText(name), closed, level + 1);
    setCurrentRow(current);
    // Centring keeps the parents above and the first subfolders below in view for a deep path.
    scrollToItem(item(current), QAbstractItemView::PositionAtCenter);
}

std::string DirectoryTree::entryPath(int row) const
{
    const QListWidgetItem* entry = item(row);
    // An out-of-range row gives an empty path, which openEntry treats as nothing to open.
    return entry != nullptr ? entry->data(PathRole).toByteArray().toStdString() : std::string();
}

int DirectoryTree::entryLevel(int row) const
{
    const QListWidgetItem* entry = item(row);
    return entry != nullptr ? entry->data(LevelRole).toInt() : 0;
}

void DirectoryTree::openEntry(int row)
{
    const std::string path = entryPath(row);
    if (!path.empty())
        setDirectory(path);
}

void DirectoryTree::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The row is read before the lambda runs; a throw from setDirectory is caught by guarded
        // and shown, and the tree stays where it was.
        const int row = currentRow();
        guarded([&] { openEntry(row); });
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void DirectoryTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Only a left double-click on an entry opens it; other double-clicks go to the list's default
    // handling.
    if (index.isValid() && event->button() == Qt::LeftButton) {
        guarded([&] { openEntry(index.row()); });
        event->accept();
        return;
    }
    QListWidget::mouseDoubleClickEvent(event);
}

} // namespace vistrel::ui
