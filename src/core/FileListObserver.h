// What a view of a FileList hears about. Each call comes after the change.
#pragma once

namespace vistrel {

class FileListObserver {
public:
    virtual ~FileListObserver() = default;
    // The list was read: entries, marks and focus may all be new.
    virtual void entriesChanged() = 0;
    virtual void marksChanged() = 0;
    virtual void focusChanged() = 0;
};

} // namespace vistrel
