/*
 * Gives Qt accessible interfaces for the toolkit's self-painted widgets through one factory,
 * interfaceFor, which installAccessibility registers and which Qt asks for any widget it has no
 * interface for yet. The factory chooses by a window property, by an object name, or else by
 * widget class. The file list, the directory tree and the status bar answer through PartsOwner,
 * which hands out Part children made on first request and kept in a Parts registry, so the same
 * index keeps its id. Actions that assistive technology asks for mostly run later, queued on the
 * widget. Events go out through announce, which also feeds an optional spy; announceResult,
 * exposeAsMainWindow and the default-button pair set the properties and widgets that the factory
 * and pressFocusedButton read.
 */
#include "toolkit/Accessibility.h"

#include "toolkit/Bevel.h"
#include "toolkit/ClickLabel.h"
#include "toolkit/DirectoryTree.h"
#include "toolkit/ErrorBox.h"
#include "toolkit/FileListBox.h"
#include "toolkit/FlatPanel.h"
#include "toolkit/Gauge.h"
#include "toolkit/ImageBox.h"
#include "toolkit/IntEdit.h"
#include "toolkit/ShownText.h"
#include "toolkit/SpeedButton.h"
#include "toolkit/StatusBar.h"
#include "toolkit/UpDown.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <map>

namespace vistrel::ui {

namespace {

// The entries of a list, the panels of a status bar: parts of a widget that
// are no widgets of their own. Qt keeps each under an id that assistive
// technology holds on to, so the same part must come back as the same
// interface; the owner's interface keeps them and lets them go with it.
class Parts {
public:
    Parts() = default;
    // Not copyable: the destructor deletes every registered interface, so two copies would delete
    // the same ids twice.
    Parts(const Parts&) = delete;
    Parts& operator=(const Parts&) = delete;
    ~Parts()
    {
        // deleteAccessibleInterface removes each part from Qt's registry and deletes it, so parts
        // go together with the owner's interface.
        for (const auto& [index, id] : ids_)
            QAccessible::deleteAccessibleInterface(id);
    }

    // Returns the part Qt still knows under the stored id. Otherwise it makes and registers a new
    // one and replaces the map entry. For example, index 3 asked for twice yields the same
    // interface; once Qt has dropped that id, the next request makes a new part with a new id.
    QAccessibleInterface* get(int index, const std::function<QAccessibleInterface*()>& make)
    {
        const auto it = ids_.find(index);
        if (it != ids_.end()) {
            if (QAccessibleInterface* known = QAccessible::accessibleInterface(it->second))
                return known;
        }
        QAccessibleInterface* part = make();
        // Registration hands the part to Qt's registry; the id returned is what the destructor
        // later deletes.
        ids_[index] = QAccessible::registerAccessibleInterface(part);
        return part;
    }

private:
    // One id per index ever asked for. Entries stay when the owner shrinks; a part beyond the new
    // count then reports isValid() false.
    std::map<int, QAccessible::Id> ids_;
};

// Runs an action that assistive technology asked for once the request has
// been answered, as a click would come: the action may open a modal window,
// and the screen reader must not wait for it to close.
void later(QObject* context, std::function<void()> action)
{
    // The action runs from the event loop after the current call has returned, and it is delivered
    // to context, so it is dropped if that object is gone by then.
    QMetaObject::invokeMethod(context, std::move(action), Qt::QueuedConnection);
}

// A part at a fixed index of its owner widget; it reads everything it says
// from the owner when asked, so it is never out of date.
class Part : public QAccessibleInterface {
public:
    Part(QWidget* owner, int index)
        : owner_(owner)
        , index_(index)
    {
    }
    int index() const { return index_; }
    QWidget* owner() const { return owner_; }

    // Valid only while the owner widget lives (owner_ turns null when it is destroyed) and the
    // index is below the owner's current count; negative indexes never reach here, because
    // PartsOwner::child rejects them.
    bool isValid() const override { return owner_ != nullptr && index_ < partCount(); }
    // A part has no QObject of its own; everything it reports is read through owner().
    QObject* object() const override { return nullptr; }
    QWindow* window() const override
    {
        // Reports the native window of the owner's top-level widget, or null once the owner is
        // gone.
        return owner_ != nullptr ? owner_->window()->windowHandle() : nullptr;
    }
    // The parent is the owner's own interface, which Qt finds or makes through the factory.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(owner_); }
    // Parts are leaves: they have no children, and no point maps to a child.
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    // Texts cannot be set from outside; they always come from the owner.
    void setText(QAccessible::Text, const QString&) override {}

protected:
    // Each subclass gives the owner's current number of entries, which isValid compares the index
    // with.
    virtual int partCount() const = 0;

private:
    QPointer<QWidget> owner_;
    int index_;
};

// A widget whose children are parts of one kind, one per index below
// childCount(), each made when first asked for.
template <typename Owner, typename PartType>
class PartsOwner : public QAccessibleWidget {
public:
    PartsOwner(Owner* owner, QAccessible::Role role)
        : QAccessibleWidget(owner, role)
    {
    }
    // The cast holds because the constructor only ever receives an Owner.
    Owner* owner() const { return static_cast<Owner*>(widget()); }

    // Checks the index against the subclass's childCount. With 5 entries, index 5 gives null, and
    // index 2 makes PartType(owner, 2) once and returns the same part afterwards.
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        return parts_.get(index, [&] { return new PartType(owner(), index); });
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // dynamic_cast rejects parts of any other kind; the owner check rejects a part of another
        // widget of the same kind, and an invalid part gives -1.
        const auto* part = dynamic_cast<const PartType*>(child);
        return part != nullptr && part->owner() == widget() && part->isValid() ? part->index() : -1;
    }

private:
    // mutable because child() is const yet may make and register parts.
    mutable Parts parts_;
};

// ---- The file list: a list of entries, several of which may be marked.

class FileListEntry : public Part, public QAccessibleActionInterface {
public:
    FileListEntry(FileListBox* list, int row)
        : Part(list, row)
    {
    }
    FileListBox* list() const { return static_cast<FileListBox*>(owner()); }

    QString text(QAccessible::Text t) const override
    {
        // Only the Name is given, and only for a valid entry.
        if (t != QAccessible::Name || !isValid())
            return {};
        // The entry's name goes through shownText before it is read out.
        return shownText(list()->files().entry(index()));
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = list()->rowRect(index());
        // rowRect is in viewport coordinates; Qt expects screen coordinates, hence the mapping.
        return QRect(list()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid())
            return s;
        s.selectable = true;
        s.focusable = true;
        // An entry counts as selected when it is marked, so several entries can be selected at
        // once.
        s.selected = list()->files().isMarked(index());
        // Focused only while the list itself has the keyboard focus and this entry is the list's
        // focused one.
        s.focused = list()->hasFocus() && list()->files().focused() == index();
        // With topRow 10 and visibleRows 8, rows 10 to 17 are on screen; row 18 gives shown 8 and
        // row 9 gives -1, and both are offscreen.
        const int shown = index() - list()->topRow();
        s.offscreen = shown < 0 || shown >= list()->visibleRows() || !list()->isVisible();
        s.invisible = !list()->isVisible();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Only the action interface is offered; every other type gives null.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {toggleAction(), pressAction(), setFocusAction()}; }
    void doAction(const QString& name) override
    {
        // A disabled list, or an entry that no longer exists, ignores every action.
        if (!isValid() || !list()->isEnabled())
            return;
        // As the mouse would: a Ctrl+click toggles one mark, a click marks
        // the entry alone; either reports the click, so the preview follows.
        FileListBox* box = list();
        const int row = index();
        if (name == toggleAction() || name == pressAction()) {
            const bool toggle = name == toggleAction();
            // Captures the widget and the row by value rather than the part, so the queued call
            // does not use the part itself.
            later(box, [box, row, toggle] { box->clickEntry(row, toggle); });
        } else if (name == setFocusAction()) {
            list()->setFocus(Qt::OtherFocusReason);
            list()->files().setFocused(index());
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

protected:
    // Zero once the list is gone, which makes every part invalid.
    int partCount() const override { return list() != nullptr ? list()->files().count() : 0; }
};

class FileListAccessible : public PartsOwner<FileListBox, FileListEntry> {
public:
    explicit FileListAccessible(FileListBox* list)
        : PartsOwner(list, QAccessible::List)
    {
    }
    FileListBox* list() const { return owner(); }

    // One child per file entry, whether or not it is scrolled into view.
    int childCount() const override { return list()->files().count(); }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // rowAt takes viewport-local coordinates; a negative row (no entry under the point) gives
        // null.
        const int row = list()->rowAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
        return row >= 0 ? child(row) : nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        const int focused = list()->files().focused();
        // No focused child unless the list has the focus and some entry is focused (focused() at
        // least 0).
        if (list()->hasFocus() && focused >= 0)
            return child(focused);
        return nullptr;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // Several entries can be marked (Ctrl+click toggles one), so the list reports multi- and
        // extended selection.
        s.multiSelectable = true;
        s.extSelectable = true;
        return s;
    }
};

// ---- The directory tree: the folders above the directory, the directory,
// and the folders in it. Every folder can be opened (moved into); those
// above and the directory itself are the open ones.

class DirectoryEntry : public Part, public QAccessibleActionInterface {
public:
    DirectoryEntry(DirectoryTree* tree, int row)
        : Part(tree, row)
    {
    }
    DirectoryTree* tree() const { return static_cast<DirectoryTree*>(owner()); }

    QString text(QAccessible::Text t) const override
    {
        // An entry whose row no longer exists has no text at all.
        if (!isValid())
            return {};
        const QListWidgetItem* item = tree()->item(index());
        switch (t) {
        case QAccessible::Name:
            return item->text();
        case QAccessible::Description:
            // Qt has no other way to tell the level to a screen reader.
            return QStringLiteral("Level %1, %2").arg(level()).arg(item->toolTip());
        default:
            return {};
        }
    }
    // Tree levels count from 0 and are given out from 1; an invalid entry gives 0.
    int level() const { return isValid() ? tree()->entryLevel(index()) + 1 : 0; }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = tree()->visualItemRect(tree()->item(index()));
        // visualItemRect is in viewport coordinates; it is mapped to the screen as Qt expects.
        return QRect(tree()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::TreeItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid())
            return s;
        s.selectable = true;
        s.focusable = true;
        s.selected = tree()->item(index())->isSelected();
        s.focused = tree()->hasFocus() && tree()->currentRow() == index();
        s.expandable = true;
        // With directoryRow 2, rows 0 to 2 are expanded and row 3 onward are collapsed.
        s.expanded = index() <= tree()->directoryRow();
        s.collapsed = !s.expanded;
        s.invisible = !tree()->isVisible();
        // Offscreen when the tree is hidden or the entry's rectangle lies wholly outside the
        // visible viewport.
        s.offscreen = s.invisible || !tree()->viewport()->rect().intersects(tree()->visualItemRect(tree()->item(index())));
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    void doAction(const QString& name) override
    {
        if (!isValid() || !tree()->isEnabled())
            return;
        if (name == pressAction()) {
            // As Enter or a double click: into that folder.
            const int row = index();
            DirectoryTree* t = tree();
            // Run later and wrapped in guarded, as the forms' handlers are, since it runs from the
            // event loop and not from the screen reader's request.
            later(t, [t, row] { guarded([&] { t->openEntry(row); }); });
        } else if (name == setFocusAction()) {
            // Moving the focus and the current row happens at once.
            tree()->setFocus(Qt::OtherFocusReason);
            tree()->setCurrentRow(index());
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

protected:
    // Zero once the tree is gone, so every part is invalid.
    int partCount() const override { return tree() != nullptr ? tree()->count() : 0; }
};

class DirectoryTreeAccessible : public PartsOwner<DirectoryTree, DirectoryEntry> {
public:
    explicit DirectoryTreeAccessible(DirectoryTree* tree)
        : PartsOwner(tree, QAccessible::Tree)
    {
    }
    DirectoryTree* tree() const { return owner(); }

    int childCount() const override { return tree()->count(); }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // indexAt needs viewport coordinates; a point outside any item gives an invalid index and
        // so null.
        const QModelIndex at = tree()->indexAt(tree()->viewport()->mapFromGlobal(QPoint(x, y)));
        return at.isValid() ? child(at.row()) : nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        // The current row is the focused child only while the tree has the focus.
        return tree()->hasFocus() && tree()->currentRow() >= 0 ? child(tree()->currentRow()) : nullptr;
    }
};

// ---- The gauge: a progress bar from 0 to 100 per cent.

class GaugeAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit GaugeAccessible(Gauge* gauge)
        : QAccessibleWidget(gauge, QAccessible::ProgressBar)
    {
    }
    Gauge* gauge() const { return static_cast<Gauge*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        // The value reads as a percentage; 42 gives "42%".
        if (t == QAccessible::Value)
            return QStringLiteral("%1%").arg(gauge()->percent());
        return QAccessibleWidget::text(t);
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QVariant currentValue() const override { return gauge()->percent(); }
    // The gauge only shows progress; a value set from outside is ignored.
    void setCurrentValue(const QVariant&) override {}
    // The range is fixed at 0 to 100 with steps of 1, matching the percent the gauge reports.
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }
};

// ---- The status bar and its panels.

class StatusPanel : public Part {
public:
    StatusPanel(StatusBar* bar, int index)
        : Part(bar, index)
    {
    }
    StatusBar* bar() const { return static_cast<StatusBar*>(owner()); }

    QString text(QAccessible::Text t) const override
    {
        // The panels' texts are padded with blanks to place them.
        return t == QAccessible::Name && isValid() ? bar()->panelText(index()).trimmed() : QString();
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = bar()->panelRect(index());
        // Panel rectangles are in the bar's own coordinates, so the mapping goes through the bar
        // and not through a viewport.
        return QRect(bar()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        // A panel counts as invisible when it is gone, when the bar is hidden, or when its
        // rectangle has no width, as with a panel squeezed to width 0.
        s.invisible = !isValid() || !bar()->isVisible() || bar()->panelRect(index()).width() <= 0;
        return s;
    }

protected:
    // Zero once the bar is gone, so every panel is invalid.
    int partCount() const override { return bar() != nullptr ? bar()->panelCount() : 0; }
};

class StatusBarAccessible : public PartsOwner<StatusBar, StatusPanel> {
public:
    explicit StatusBarAccessible(StatusBar* bar)
        : PartsOwner(bar, QAccessible::StatusBar)
    {
    }
    StatusBar* bar() const { return owner(); }

    int childCount() const override { return bar()->panelCount(); }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // The point is mapped into bar coordinates, and the first panel whose rectangle contains
        // it wins.
        const QPoint p = bar()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < childCount(); ++i) {
            if (bar()->panelRect(i).contains(p))
                return child(i);
        }
        return nullptr;
    }
};

// ---- The integer field with its arrows: a spin button.

UpDown* upDownOf(const QLineEdit* field)
{
    // A field without a parent widget has no arrows.
    if (field->parentWidget() == nullptr)
        return nullptr;
    // The arrows must be a direct child of the field's parent whose associate is this very field;
    // the first one found is used.
    for (UpDown* arrows : field->parentWidget()->findChildren<UpDown*>(Qt::FindDirectChildrenOnly)) {
        if (arrows->associate() == field)
            return arrows;
    }
    return nullptr;
}

class SpinFieldAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SpinFieldAccessible(IntEdit* field)
        : QAccessibleWidget(field, QAccessible::SpinBox)
    {
    }
    IntEdit* field() const { return static_cast<IntEdit*>(widget()); }
    UpDown* arrows() const { return upDownOf(field()); }

    // Asked for while the form is still being built, before its arrows are
    // attached, so it decides each time.
    QAccessible::Role role() const override
    {
        // For example, a field asked for before its arrows exist reads as plain editable text, and
        // as a spin box afterwards.
        return arrows() != nullptr ? QAccessible::SpinBox : QAccessible::EditableText;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return field()->text();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // Read-only follows the field's own setting, whatever the base class reports.
        s.readOnly = field()->isReadOnly();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Without arrows the field offers no value interface, so it has no numeric value to read.
        if (type == QAccessible::ValueInterface && arrows() != nullptr)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    // The value is the arrows' position, not the text; without arrows it is an empty QVariant.
    QVariant currentValue() const override { return arrows() != nullptr ? arrows()->position() : QVariant(); }
    void setCurrentValue(const QVariant& value) override
    {
        // Ignored on a disabled field; a value that does not convert to an integer becomes 0
        // through toInt.
        if (UpDown* a = arrows(); a != nullptr && field()->isEnabled())
            a->setPosition(value.toInt());
    }
    QVariant maximumValue() const override { return arrows() != nullptr ? arrows()->maximum() : QVariant(); }
    QVariant minimumValue() const override { return arrows() != nullptr ? arrows()->minimum() : QVariant(); }
    QVariant minimumStepSize() const override { return 1; }

    QStringList actionNames() const override
    {
        // Adds stepping up and down to whatever the base class offers.
        return QAccessibleWidget::actionNames() << increaseAction() << decreaseAction();
    }
    void doAction(const QString& name) override
    {
        UpDown* a = arrows();
        if (a != nullptr && field()->isEnabled() && (name == increaseAction() || name == decreaseAction())) {
            // One step per action: position 5 becomes 6 on increase or 4 on decrease.
            a->setPosition(a->position() + (name == increaseAction() ? 1 : -1));
            return;
        }
        // Any other action name is left to the base class.
        QAccessibleWidget::doAction(name);
    }
};

// ---- Labels that act on a click, and the picture buttons of the help.

class ClickableAccessible : public QAccessibleWidget {
public:
    // The link test and the click are passed in as functions, so both read the label's state at
    // the time they are called.
    ClickableAccessible(QLabel* label, std::function<bool()> isLink, std::function<void()> click)
        : QAccessibleWidget(label)
        , isLink_(std::move(isLink))
        , click_(std::move(click))
    {
    }
    QLabel* label() const { return static_cast<QLabel*>(widget()); }

    // The form may make a label a link after Qt first asked for it.
    QAccessible::Role role() const override { return isLink_() ? QAccessible::Link : QAccessible::Button; }

    QString text(QAccessible::Text t) const override
    {
        QString s = QAccessibleWidget::text(t);
        // An accessible name set on the label wins; the label's own trimmed text is the fallback.
        if (t == QAccessible::Name && s.isEmpty())
            s = label()->text().trimmed();
        return s;
    }
    // Press comes first, so it is the default action.
    QStringList actionNames() const override { return QStringList(pressAction()) << QAccessibleWidget::actionNames(); }
    void doAction(const QString& name) override
    {
        if (name == pressAction()) {
            // A disabled label ignores the press, but the action is still taken as handled.
            if (widget()->isEnabled())
                later(widget(), click_);
            return;
        }
        // Other names are left to the base class.
        QAccessibleWidget::doAction(name);
    }

private:
    std::function<bool()> isLink_;
    std::function<void()> click_;
};

class SpeedButtonAccessible : public QAccessibleWidget {
public:
    explicit SpeedButtonAccessible(SpeedButton* button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }
    SpeedButton* button() const { return static_cast<SpeedButton*>(widget()); }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // Always checkable; checked follows the button.
        s.checkable = true;
        s.checked = button()->isChecked();
        // A flag that is down reads as a pressed toggle.
        s.pressed = button()->isDown() || button()->isChecked();
        return s;
    }
    QStringList actionNames() const override
    {
        // Press and toggle are both listed, and both lead to the same click.
        return QStringList{pressAction(), toggleAction()} << QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        // Both are a press, which is what the program listens to: a toggle
        // that only put the button down would leave its command undone.
        if (name == pressAction() || name == toggleAction()) {
            if (button()->isEnabled()) {
                SpeedButton* b = button();
                // The click is queued on the button, so a command that opens a modal window does
                // not hold up the screen reader.
                later(b, [b] { b->click(); });
            }
            return;
        }
        QAccessibleWidget::doAction(name);
    }
};

// ---- Widgets that only show something.

class PanelTextAccessible : public QAccessibleWidget {
public:
    explicit PanelTextAccessible(FlatPanel* panel)
        : QAccessibleWidget(panel, QAccessible::StaticText)
    {
    }
    QString text(QAccessible::Text t) const override
    {
        QString s = QAccessibleWidget::text(t);
        // An accessible name set on the panel wins; its own trimmed text is the fallback.
        if (t == QAccessible::Name && s.isEmpty())
            s = static_cast<FlatPanel*>(widget())->text().trimmed();
        return s;
    }
};

// Set by exposeAsMainWindow and read by interfaceFor.
constexpr const char* kMainWindowProperty = "vistrelMainWindow";
// Set by keepDefaultButton and read by pressFocusedButton.
constexpr const char* kKeptDefaultProperty = "vistrelKeptDefault";
// The object name of the result note made in announceResult, which interfaceFor recognises.
const QLatin1String kResultNoteName("vistrelResultNote");

// The class name is not used. The tests run in order and the first match wins; qobject_cast also
// matches subclasses. Null lets Qt's own interfaces answer for every other widget.
QAccessibleInterface* interfaceFor(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr)
        return nullptr;
    // Only a top-level window marked by exposeAsMainWindow becomes a Window; other windows keep
    // Qt's own role.
    if (widget->isWindow() && widget->property(kMainWindowProperty).toBool())
        return new QAccessibleWidget(widget, QAccessible::Window);
    // The result note reads as a notification, so a screen reader speaks it when it shows.
    if (widget->objectName() == kResultNoteName)
        return new QAccessibleWidget(widget, QAccessible::Notification);
    if (auto* list = qobject_cast<FileListBox*>(widget))
        return new FileListAccessible(list);
    if (auto* tree = qobject_cast<DirectoryTree*>(widget))
        return new DirectoryTreeAccessible(tree);
    if (auto* gauge = qobject_cast<Gauge*>(widget))
        return new GaugeAccessible(gauge);
    if (auto* bar = qobject_cast<StatusBar*>(widget))
        return new StatusBarAccessible(bar);
    if (auto* field = qobject_cast<IntEdit*>(widget))
        return new SpinFieldAccessible(field);
    // The arrows are only a grouping; their values are reached through the field's spin-button
    // interface.
    if (auto* arrows = qobject_cast<UpDown*>(widget))
        return new QAccessibleWidget(arrows, QAccessible::Grouping);
    if (auto* label = qobject_cast<ClickLabel*>(widget))
        return new ClickableAccessible(
            label, [label] { return label->isLink(); }, [label] { label->click(); });
    if (auto* button = qobject_cast<SpeedButton*>(widget))
        return new SpeedButtonAccessible(button);
    if (auto* panel = qobject_cast<FlatPanel*>(widget))
        return new PanelTextAccessible(panel);
    if (auto* picture = qobject_cast<ImageBox*>(widget))
        return new QAccessibleWidget(picture, QAccessible::Graphic);
    if (auto* bevel = qobject_cast<Bevel*>(widget))
        return new QAccessibleWidget(bevel, QAccessible::Separator);
    return nullptr;
}

} // namespace

namespace {
std::function<void(QAccessibleEvent*)>& spy()
{
    // A function-local static, made on first use and empty until setAccessibilitySpy assigns it.
    static std::function<void(QAccessibleEvent*)> f;
    return f;
}
} // namespace

bool accessibilityListening()
{
    // True when either a spy is set or Qt's accessibility bridge is active.
    return spy() || QAccessible::isActive();
}

void announce(QAccessibleEvent& event)
{
    // Qt receives the event only while its bridge is active; the spy receives the same event in
    // any case.
    if (QAccessible::isActive())
        QAccessible::updateAccessibility(&event);
    if (spy())
        spy()(&event);
}

void setAccessibilitySpy(std::function<void(QAccessibleEvent*)> f)
{
    // Replaces any earlier spy; there is only one.
    spy() = std::move(f);
}

void announceResult(QWidget* window, const QString& text)
{
    // Nothing is said for a null window or empty text, for a hidden or minimised window, or when
    // nobody is listening.
    if (window == nullptr || text.isEmpty() || !window->isVisible() || window->isMinimized()
        || !accessibilityListening())
        return;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // Newer Qt sends a proper announcement event through the same path as the widgets' events.
    QAccessibleAnnouncementEvent event(window, text);
    announce(event);
#else
    // Qt before 6.8 has no announcement. A screen reader speaks a
    // notification that shows, wherever the focus is; an empty one, hidden
    // again before the next, says each result as it comes.
    auto* note = window->findChild<QWidget*>(kResultNoteName, Qt::FindDirectChildrenOnly);
    // The note is made once per window, as a direct child found again by its object name, and it
    // stays afterwards.
    if (note == nullptr) {
        note = new QWidget(window);
        note->setObjectName(kResultNoteName);
        note->setFocusPolicy(Qt::NoFocus);
        note->setAttribute(Qt::WA_TransparentForMouseEvents);
        // No size, no focus and transparent to the mouse, so it never takes input and shows
        // nothing on screen.
        note->setGeometry(0, 0, 0, 0);
    }
    // Hiding it first makes the following show a change each time, even when the note is already
    // shown.
    note->hide();
    note->setAccessibleName(text);
    // The show is the event a screen reader hears (object:state-changed:showing).
    note->show();
    // This event reaches only the spy; through the bridge a screen reader hears the show itself.
    QAccessibleEvent event(note, QAccessible::Alert);
    if (spy())
        spy()(&event);
#endif
}

void exposeAsMainWindow(QWidget* window)
{
    // The factory reads this property the next time Qt asks for the window's interface.
    window->setProperty(kMainWindowProperty, true);
    // A view made before (newer Qt makes one as soon as a window is named)
    // keeps its role for good: it goes, and the next look makes a frame.
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(window);
    // An interface that is already a Window stays; any other is deleted, so Qt asks the factory
    // again.
    if (view != nullptr && view->role() != QAccessible::Window)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(view));
}

void keepDefaultButton(QWidget* window)
{
    // Marks the window so that pressFocusedButton acts for it.
    window->setProperty(kKeptDefaultProperty, true);
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        // findChildren also finds buttons inside child windows; only buttons of this very window
        // lose auto-default.
        if (button->window() == window)
            button->setAutoDefault(false);
    }
}

bool pressFocusedButton(QWidget* window, int key)
{
    // Anything but Return or Enter, or a window not marked by keepDefaultButton, returns false and
    // is left to the usual key handling.
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) || !window->property(kKeptDefaultProperty).toBool())
        return false;
    auto* button = qobject_cast<QPushButton*>(window->focusWidget());
    // A button of another window, or the default button itself, is left to the usual key handling.
    if (button == nullptr || button->window() != window || button->isDefault())
        return false;
    // A disabled button is not clicked, but the key still counts as handled, so it does not press
    // the default instead.
    if (button->isEnabled())
        button->click();
    return true;
}

void installAccessibility()
{
    // Qt ignores a factory it already has.
    QAccessible::installFactory(interfaceFor);
}

} // namespace vistrel::ui
