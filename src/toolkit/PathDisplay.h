// A read-only one-line display of a path, such as the main window's
// Half-Life and output directory displays. Its text is always the whole
// path. A path too long for the box is drawn with its middle left out
// ("/home/…/common/Half-Life"): both ends stay readable and no letter is cut
// in half at the edge. The tooltip holds the whole path.
#pragma once

#include "toolkit/PathField.h"

namespace vistrel::ui {

class PathDisplay : public PathField {
    Q_OBJECT
public:
    explicit PathDisplay(QWidget* parent = nullptr);

    // What the box draws: the whole text when it fits, else the text with
    // its middle left out.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect textRect() const;
};

} // namespace vistrel::ui
