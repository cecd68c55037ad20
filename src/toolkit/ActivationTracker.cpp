#include "toolkit/ActivationTracker.h"

#include <QGuiApplication>

namespace vistrel::ui {

namespace {

bool isPopup(const QWindow* window)
{
    const Qt::WindowType type = window->type();
    return type == Qt::Popup || type == Qt::ToolTip;
}

} // namespace

bool isBlockedByModal(const QWindow* window)
{
    const QWindow* modal = QGuiApplication::modalWindow();
    if (modal == nullptr || window == nullptr)
        return false;
    for (const QWindow* w = window; w != nullptr; w = w->transientParent() ? w->transientParent() : w->parent()) {
        if (w == modal)
            return false;
    }
    return true;
}

ActivationTracker::ActivationTracker(QObject* parent)
    : QObject(parent)
{
}

void ActivationTracker::focusWindowChanged(QWindow* window)
{
    if (window == nullptr) {
        active_ = nullptr;
        return;
    }
    // A window behind an open modal window cannot really take the focus; a
    // report that it did is stale.
    if (isPopup(window) || !window->isVisible() || isBlockedByModal(window))
        return;
    step(active_, lastModal_, window);
}

void ActivationTracker::broughtForward(QWindow* window)
{
    if (window == nullptr || isPopup(window))
        return;
    // Our program takes the focus itself here, so the step comes from the
    // window of ours that had it last, even if another program has it now.
    step(last_, lastModal_, window);
}

void ActivationTracker::broughtBack(QWindow* window)
{
    if (window == nullptr || isPopup(window))
        return;
    active_ = window;
    last_ = window;
    lastModal_ = window->modality() != Qt::NonModal;
    emit activated(window);
}

void ActivationTracker::step(QWindow* from, bool fromModal, QWindow* to)
{
    const bool activation = from != nullptr && from != to && !(fromModal && !from->isVisible());
    // The new state is in place before the activation step runs: that step may
    // open a modal dialog whose own steps arrive while this one is running.
    active_ = to;
    last_ = to;
    lastModal_ = to->modality() != Qt::NonModal;
    if (activation)
        emit activated(to);
}

} // namespace vistrel::ui
